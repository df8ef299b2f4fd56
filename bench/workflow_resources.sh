#!/usr/bin/env bash
# Benchmark of the figures behind the workflow's resource requests (not a test): peak memory
# and wall time per window of 'copyhmm segment', on one chromosome of T windows (a chromosome
# is the unit of work, so its size sets the memory of one thread), for both models; and the
# count rate of 'copyhmm count' with one and with two pooled normals (reads of 100 bases drawn
# from a small pool, so they compress better than real reads: time per GiB errs high).
#
#   bash bench/workflow_resources.sh [BUILD_DIR]
#
# Settings (environment): SIZES (windows per table, default "5000 20000 80000"), READS (reads
# per BAM file for count, default 1000000). Needs samtools and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/tools/cli/copyhmm
sizes=${SIZES:-5000 20000 80000}
reads=${READS:-1000000}
[ -x "$program" ] || { echo "build the program first: $program"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A window table of one chromosome: normal level with a gained and a lost stretch, counts
# around 100 spread by a fixed pseudo-random sequence.
table() {  # windows
    awk -v n="$1" 'BEGIN { srand(7); print "chrom\tstart\tend\tsample\tcontrol"
        for (i = 0; i < n; ++i) {
            f = (i > n / 4 && i < n / 2) ? 1.5 : (i > 3 * n / 4 ? 0.5 : 1)
            c = int(100 + 20 * (rand() - 0.5)); s = int(c * f * (1 + 0.2 * (rand() - 0.5)))
            printf "chr1\t%d\t%d\t%d\t%d\n", i * 10000, (i + 1) * 10000, s, c } }'
}

measure() {  # the command; sets wall (s) and rss (KiB)
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr"; exit 1; }
    read -r wall rss <"$work/time"
}

echo "== segment: one chromosome of T windows, 1 thread"
printf '%-10s %8s %10s %10s %14s %14s\n' model T seconds MiB "ms/window" "KiB/window"
for t in $sizes; do
    table "$t" >"$work/t$t.tsv"
    for model in ratio specified; do
        measure "$program" segment "$work/t$t.tsv" --model "$model" -o "$work/out" --quiet
        awk -v m="$model" -v t="$t" -v w="$wall" -v r="$rss" 'BEGIN {
            printf "%-10s %8d %10.2f %10.1f %14.3f %14.2f\n", m, t, w, r / 1024, 1000 * w / t, r / t }'
    done
done

echo "== count: $reads reads per BAM file over 100 Mb, bin size 10000"
for name in tumour normal1 normal2; do
    awk -v reads="$reads" -v seed="${#name}" 'BEGIN { len = 100000000; srand(seed)
        split("A C G T", base, " ")
        for (p = 0; p < 97; ++p) {  # a pool of 100-base reads and qualities
            seq[p] = ""; qual[p] = ""
            for (j = 0; j < 100; ++j) {
                seq[p] = seq[p] base[int(rand() * 4) + 1]
                qual[p] = qual[p] sprintf("%c", 53 + int(rand() * 20))
            }
        }
        print "@HD\tVN:1.6\tSO:coordinate"; printf "@SQ\tSN:chr1\tLN:%d\n", len
        for (i = 0; i < reads; ++i)
            printf "r%d\t0\tchr1\t%d\t60\t100M\t*\t0\t0\t%s\t%s\n", i, int(i * (len - 200) / reads) + 1,
                   seq[i % 97], qual[i % 89] }' |
        samtools view -b -o "$work/$name.bam" -
done
for controls in "normal1" "normal1 normal2"; do
    args=()
    for c in $controls; do args+=(--control "$work/$c.bam"); done
    n=$(( reads * (1 + $(wc -w <<<"$controls")) ))
    bytes=$(stat -c %s "$work/tumour.bam")
    for c in $controls; do bytes=$((bytes + $(stat -c %s "$work/$c.bam"))); done
    measure "$program" count --sample "$work/tumour.bam" "${args[@]}" --bin-size 10000 \
        -o "$work/counts.tsv" --quiet
    awk -v c="$controls" -v n="$n" -v b="$bytes" -v w="$wall" -v r="$rss" 'BEGIN {
        printf "controls %-16s %6.2f s, %.2f million reads/s, %.1f s per GiB of BAM, peak %.1f MiB\n",
               c, w, n / w / 1e6, w / (b / 2^30), r / 1024 }'
done
