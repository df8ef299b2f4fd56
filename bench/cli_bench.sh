#!/usr/bin/env bash
# Benchmark of the copyhmm program (not a test): 'count' on generated BAM files of a few million
# reads (reads per second, peak memory) and 'segment' on a genome-sized window table.
#
#   bash bench/cli_bench.sh [BUILD_DIR]
#
# Settings (environment): READS (reads per BAM file, default 2000000), COUNT_BIN (default
# 10000), SEGMENT_BIN (default 2000000: window size of the table that 'segment' runs on, chosen
# so that the run fits in minutes; smaller bins mean more windows and more time).
# The generated genome has the 23 chromosome lengths of a human genome (3.1 Gb); the sample has
# one chromosome gained and half of another lost. Reads are 100 bases with sequence and
# qualities drawn from a small pool, so they compress better than real reads: the BAM sizes
# are printed to judge by. Needs samtools and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/tools/cli/copyhmm
reads=${READS:-2000000}
count_bin=${COUNT_BIN:-10000}
segment_bin=${SEGMENT_BIN:-2000000}
[ -x "$program" ] || { echo "build the program first: $program"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lengths="248956422 242193529 198295559 190214555 181538259 170805979 159345973 145138636"
lengths+=" 138394717 133797422 135086622 133275309 114364328 107043718 101991189 90338345"
lengths+=" 83257441 80373285 58617616 64444167 46709983 50818468 156040895"

# SAM on standard output: reads spread evenly over 100 kb blocks, about 3% duplicates and 3%
# with mapping quality 0 (both filtered), ordered by coordinate.
generate() {  # gain (1 for the sample), chromosome lengths
    local gain=$1 lengths=$2
    awk -v reads="$reads" -v gain="$gain" -v lengths="$lengths" 'BEGIN {
        n = split(lengths, len, " "); total = 0
        for (c = 1; c <= n; ++c) total += len[c]
        srand(gain + 1); split("A C G T", base, " ")
        for (p = 0; p < 97; ++p) {
            seq[p] = ""; qual[p] = ""
            for (j = 0; j < 100; ++j) {
                seq[p] = seq[p] base[int(rand() * 4) + 1]
                qual[p] = qual[p] sprintf("%c", 53 + int(rand() * 20))
            }
        }
        print "@HD\tVN:1.6\tSO:coordinate"
        for (c = 1; c <= n; ++c) printf "@SQ\tSN:chr%d\tLN:%d\n", c, len[c]
        density = reads / total; id = 0; block = 100000
        for (c = 1; c <= n; ++c) {
            for (b = 0; b < len[c]; b += block) {
                span = (b + block <= len[c]) ? block : len[c] - b
                factor = 1
                if (gain && c == 3) factor = 1.5
                if (gain && c == 5 && b < len[c] / 2) factor = 0.5
                k = int(density * factor * span + 0.5)
                for (i = 0; i < k; ++i) {
                    pos = b + int(i * span / k) + 1
                    flag = (id % 31 == 7) ? 1024 : 0
                    mapq = (id % 33 == 5) ? 0 : 60
                    printf "r%d\t%d\tchr%d\t%d\t%d\t100M\t*\t0\t0\t%s\t%s\n", id, flag, c, pos,
                           mapq, seq[id % 97], qual[id % 89 % 97]
                    ++id
                }
            }
        }
    }'
}

measure() {  # label, then the command; prints wall seconds and peak resident memory
    local label=$1; shift
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr"; exit 1; }
    read -r wall rss <"$work/time"
    echo "$label: $wall s, peak memory $((rss / 1024)) MiB"
}

echo "== generating BAM files of $reads reads each"
# Whole genome at low depth (a few million reads over 3.1 Gb, as in low-pass sequencing), and
# one 20 Mb chromosome at the depth of a capture panel (the same reads over 20 Mb).
dense_length=20000000
for pair in "tumour 1 $lengths" "normal 0 $lengths" "dense_tumour 1 $dense_length" \
            "dense_normal 0 $dense_length"; do
    read -r name gain chrom_lengths <<<"$pair"
    generate "$gain" "$chrom_lengths" | samtools view -b -@ 2 -o "$work/$name.bam" -
done
for name in tumour normal dense_tumour dense_normal; do
    cp "$work/$name.bam" "$work/${name}_indexed.bam"
    samtools index "$work/${name}_indexed.bam"
done
ls -l "$work"/{tumour,normal,dense_tumour,dense_normal}.bam | awk '{print "  " $9 ": " $5 " bytes"}'
declare -A records
for name in tumour normal dense_tumour dense_normal; do
    records[$name]=$(samtools view -c "$work/$name.bam")
    records[${name}_indexed]=${records[$name]}
done
# Targets of 2 kb every 150 kb, as for a capture panel: 1.3% of the sequence.
targets() {
    awk -v lengths="$1" 'BEGIN { n = split(lengths, len, " ")
        for (c = 1; c <= n; ++c) for (s = 50000; s + 2000 <= len[c]; s += 150000)
            printf "chr%d\t%d\t%d\n", c, s, s + 2000 }'
}
targets "$lengths" >"$work/targets.bed"
targets "$dense_length" >"$work/dense_targets.bed"

echo "== count, bin size $count_bin (reads/s: records of both files over the wall time)"
for mode in "whole genome, 1 thread|tumour normal 1|" \
            "whole genome, --threads 2|tumour normal 2|" \
            "whole genome, $(wc -l <"$work/targets.bed") targets, no index|tumour normal 1|targets" \
            "whole genome, $(wc -l <"$work/targets.bed") targets, index|tumour_indexed normal_indexed 1|targets" \
            "20 Mb at depth, $(wc -l <"$work/dense_targets.bed") targets, no index|dense_tumour dense_normal 1|dense_targets" \
            "20 Mb at depth, $(wc -l <"$work/dense_targets.bed") targets, index|dense_tumour_indexed dense_normal_indexed 1|dense_targets"; do
    IFS='|' read -r label files regions <<<"$mode"
    read -r s c t <<<"$files"
    extra=()
    [ -n "$regions" ] && extra=(--regions "$work/$regions.bed")
    measure "count ($label)" "$program" count --sample "$work/$s.bam" --control "$work/$c.bam" \
        --bin-size "$count_bin" --threads "$t" "${extra[@]}" -o "$work/counts.tsv" --quiet
    awk -v n="$((records[$s] + records[$c]))" -v t="$wall" -v w="$(($(wc -l <"$work/counts.tsv") - 1))" \
        'BEGIN { printf "  %.2f million reads/s, %d windows written\n", n / t / 1e6, w }'
done

echo "== segment, bin size $segment_bin"
"$program" count --sample "$work/tumour.bam" --control "$work/normal.bam" \
    --bin-size "$segment_bin" -o "$work/genome.tsv" --quiet
windows=$(($(wc -l <"$work/genome.tsv") - 1))
echo "  $windows windows on 23 chromosomes"
for t in 1 2; do
    measure "segment (--threads $t)" "$program" segment "$work/genome.tsv" --threads "$t" \
        -o "$work/seg$t" --quiet
    awk -v n="$windows" -v t="$wall" 'BEGIN { printf "  %.1f windows/s\n", n / t }'
done
cmp -s "$work/seg1.windows.tsv" "$work/seg2.windows.tsv" && echo "  1 and 2 threads: identical results"
echo "  segments found: $(($(wc -l <"$work/seg1.segments.seg") - 1))"
