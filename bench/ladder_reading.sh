#!/usr/bin/env bash
# Benchmark (not a test) of the genome-wide reading of the ratio model's ladder, the planning
# step of 'segment' that fits the mixtures (most of a run on a genome whose control is
# unmatched or pooled, where the ladder is read a second time with the runs' dispersion fitted).
# Times 'segment' on each table on 1 and THREADS threads under GNU time, the median of REPS
# runs; given a second program (BASE, e.g. an earlier build), times it too, run for run in
# turn, and compares every output and trace log of the two byte for byte.
#
#   bash bench/ladder_reading.sh PROGRAM [BASE] -- TABLE...
#
# Settings (environment): THREADS (default 8), REPS (default 3). Needs GNU time and cmp.
# A table of an unmatched control: bench/panel_of_normals.R writes them.
set -euo pipefail
program=$1; shift
base=""
if [ "${1:-}" != "--" ]; then base=$1; shift; fi
[ "${1:-}" = "--" ] || { echo "usage: $0 PROGRAM [BASE] -- TABLE..." >&2; exit 2; }
shift
threads=${THREADS:-8}; reps=${REPS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds of one run of program $1 on table $2 with $3 threads, outputs into directory $4.
run() {
    mkdir -p "$4"
    /usr/bin/time -f %e -o "$work/time" "$1" segment "$2" --threads "$3" --quiet \
        --trace-log "$4/out.trace" -o "$4/out" 2>/dev/null
    cat "$work/time"
}
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "processors $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"
for table in "$@"; do
    for t in 1 "$threads"; do
        : >"$work/a"; : >"$work/b"
        for r in $(seq "$reps"); do
            run "$program" "$table" "$t" "$work/a_out" >>"$work/a"
            [ -n "$base" ] && run "$base" "$table" "$t" "$work/b_out" >>"$work/b"
        done
        line="$(basename "$table") threads $t: $(median <"$work/a") s"
        if [ -n "$base" ]; then
            same=identical
            for f in "$work"/a_out/*; do
                cmp -s "$f" "$work/b_out/$(basename "$f")" || same="DIFFER: $(basename "$f")"
            done
            line="$line, base $(median <"$work/b") s, outputs and trace $same"
        fi
        echo "$line"
    done
done
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
