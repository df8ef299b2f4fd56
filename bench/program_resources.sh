#!/usr/bin/env bash
# Benchmark of the copyhmm program (not a test), and the figures behind the workflow's resource
# requests (config/config.yaml): 'count' on generated BAM files (reads per second, seconds per
# GiB of BAM, peak memory; whole genome, targets with and without an index, one and two pooled
# normals), 'segment' on one chromosome of T windows for both models (peak memory and time per
# window: a chromosome is the unit of work, so its size sets the memory of one thread), and
# 'segment' on a genome-sized table on 1 and 2 threads (windows per second, identical results).
#
#   bash bench/program_resources.sh [BUILD_DIR]
#
# Settings (environment): READS (reads per BAM file, default 2000000), COUNT_BIN (default
# 10000), SIZES (windows of the one-chromosome tables, default "5000 20000 80000"),
# SEGMENT_BIN (default 2000000: window size of the genome table, chosen so that the run fits
# in minutes; smaller bins mean more windows and more time). Takes about a minute.
# The generated genome has the 23 chromosome lengths of a human genome (3.1 Gb); the sample has
# one chromosome gained and half of another lost. Reads are 100 bases with sequence and
# qualities drawn from a small pool, so they compress better than real reads (time per GiB
# errs high): the BAM sizes are printed to judge by. Needs samtools and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/tools/cli/copyhmm
reads=${READS:-2000000}
count_bin=${COUNT_BIN:-10000}
sizes=${SIZES:-5000 20000 80000}
segment_bin=${SEGMENT_BIN:-2000000}
[ -x "$program" ] || { echo "build the program first: $program"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lengths="248956422 242193529 198295559 190214555 181538259 170805979 159345973 145138636"
lengths+=" 138394717 133797422 135086622 133275309 114364328 107043718 101991189 90338345"
lengths+=" 83257441 80373285 58617616 64444167 46709983 50818468 156040895"

# SAM on standard output: reads spread evenly over 100 kb blocks, about 3% duplicates and 3%
# with mapping quality 0 (both filtered), ordered by coordinate. The seed draws the pool of
# sequences; gain 1 makes the sample's changes.
generate() {  # gain, seed, chromosome lengths
    local gain=$1 seed=$2 lengths=$3
    awk -v reads="$reads" -v gain="$gain" -v seed="$seed" -v lengths="$lengths" 'BEGIN {
        n = split(lengths, len, " "); total = 0
        for (c = 1; c <= n; ++c) total += len[c]
        srand(seed); split("A C G T", base, " ")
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

# A window table of one chromosome: normal level with a gained and a lost stretch, counts
# around 100 spread by a fixed pseudo-random sequence.
chromosome_table() {  # windows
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

# Targets of 2 kb every 150 kb, as for a capture panel: 1.3% of the sequence.
targets() {
    awk -v lengths="$1" 'BEGIN { n = split(lengths, len, " ")
        for (c = 1; c <= n; ++c) for (s = 50000; s + 2000 <= len[c]; s += 150000)
            printf "chr%d\t%d\t%d\n", c, s, s + 2000 }'
}

make_bams() {
    echo "== generating BAM files of $reads reads each"
    # Whole genome at low depth (a few million reads over 3.1 Gb, as in low-pass sequencing), a
    # second normal to pool, and one 20 Mb chromosome at the depth of a capture panel (the same
    # reads over 20 Mb).
    local dense_length=20000000 pair name gain seed chrom_lengths
    for pair in "tumour 1 2 $lengths" "normal 0 1 $lengths" "normal2 0 3 $lengths" \
                "dense_tumour 1 2 $dense_length" "dense_normal 0 1 $dense_length"; do
        read -r name gain seed chrom_lengths <<<"$pair"
        generate "$gain" "$seed" "$chrom_lengths" | samtools view -b -@ 2 -o "$work/$name.bam" -
    done
    for name in tumour normal dense_tumour dense_normal; do
        cp "$work/$name.bam" "$work/${name}_indexed.bam"
        samtools index "$work/${name}_indexed.bam"
    done
    ls -l "$work"/{tumour,normal,normal2,dense_tumour,dense_normal}.bam |
        awk '{print "  " $9 ": " $5 " bytes"}'
    targets "$lengths" >"$work/targets.bed"
    targets "$dense_length" >"$work/dense_targets.bed"
}

count_runs() {
    echo "== count, bin size $count_bin (reads/s: records of the files over the wall time;" \
         "s per GiB: of all the BAM files read)"
    local n_targets n_dense mode label files threads regions
    n_targets=$(wc -l <"$work/targets.bed")
    n_dense=$(wc -l <"$work/dense_targets.bed")
    for mode in "whole genome, 1 thread|tumour normal|1|" \
                "whole genome, --threads 2|tumour normal|2|" \
                "whole genome, two normals pooled|tumour normal normal2|1|" \
                "whole genome, $n_targets targets, no index|tumour normal|1|targets" \
                "whole genome, $n_targets targets, index|tumour_indexed normal_indexed|1|targets" \
                "20 Mb at depth, $n_dense targets, no index|dense_tumour dense_normal|1|dense_targets" \
                "20 Mb at depth, $n_dense targets, index|dense_tumour_indexed dense_normal_indexed|1|dense_targets"; do
        IFS='|' read -r label files threads regions <<<"$mode"
        count_one "$label" "$threads" "$regions" $files
    done
}

count_one() {  # label, threads, regions (or ""), sample then controls
    local label=$1 threads=$2 regions=$3 sample=$4; shift 4
    local args=(--sample "$work/$sample.bam") records=0 bytes=0 name
    for name in "$@"; do args+=(--control "$work/$name.bam"); done
    [ -n "$regions" ] && args+=(--regions "$work/$regions.bed")
    for name in "$sample" "$@"; do
        records=$((records + $(samtools view -c "$work/$name.bam")))
        bytes=$((bytes + $(stat -c %s "$work/$name.bam")))
    done
    measure "$program" count "${args[@]}" --bin-size "$count_bin" --threads "$threads" \
        -o "$work/counts.tsv" --quiet
    awk -v l="$label" -v n="$records" -v b="$bytes" -v w="$wall" -v r="$rss" \
        -v windows="$(($(wc -l <"$work/counts.tsv") - 1))" 'BEGIN {
        printf "count (%s): %.2f s, %.2f million reads/s, %.1f s per GiB of BAM, peak %.1f MiB, %d windows\n",
               l, w, n / w / 1e6, w / (b / 2^30), r / 1024, windows }'
}

segment_chromosome_runs() {
    echo "== segment: one chromosome of T windows, 1 thread"
    printf '%-10s %8s %10s %10s %14s %14s\n' model T seconds MiB "ms/window" "KiB/window"
    local t model
    for t in $sizes; do
        chromosome_table "$t" >"$work/t$t.tsv"
        for model in ratio specified; do
            measure "$program" segment "$work/t$t.tsv" --model "$model" -o "$work/out" --quiet
            awk -v m="$model" -v t="$t" -v w="$wall" -v r="$rss" 'BEGIN {
                printf "%-10s %8d %10.2f %10.1f %14.3f %14.2f\n", m, t, w, r / 1024, 1000 * w / t, r / t }'
        done
    done
}

segment_genome_runs() {
    echo "== segment: the genome's BAM files counted in bins of $segment_bin"
    "$program" count --sample "$work/tumour.bam" --control "$work/normal.bam" \
        --bin-size "$segment_bin" -o "$work/genome.tsv" --quiet
    local windows t
    windows=$(($(wc -l <"$work/genome.tsv") - 1))
    echo "  $windows windows on 23 chromosomes"
    for t in 1 2; do
        measure "$program" segment "$work/genome.tsv" --threads "$t" -o "$work/seg$t" --quiet
        awk -v t="$t" -v n="$windows" -v w="$wall" -v r="$rss" 'BEGIN {
            printf "segment (--threads %d): %.2f s, %.1f windows/s, peak %.1f MiB\n", t, w, n / w, r / 1024 }'
    done
    if cmp -s "$work/seg1.windows.tsv" "$work/seg2.windows.tsv"; then
        echo "  1 and 2 threads: identical results"
    else
        echo "  1 and 2 threads: the windows tables DIFFER"
    fi
    echo "  segments found: $(($(wc -l <"$work/seg1.segments.seg") - 1))"
}

make_bams
count_runs
segment_chromosome_runs
segment_genome_runs
