#!/usr/bin/env bash
# Benchmark (not a test) on the simulated tumour/normal BAM files of shared/realistic-bams
# (three tumours, each library with a GC bias of its own; P3 a male tumour against two pooled
# female normals): reads simulated, aligned with bwa, counted by 'copyhmm count --reference',
# segmented by 'copyhmm segment' (of each BUILD given), scored against truth.tsv (windows whose
# copy number is right, segments), beside DNAcopy on log2 ratios less a robust loess on GC.
#
#   bash bench/realistic_bams.sh SIMULATOR_DIR [BUILD_DIR ...]
#
# SIMULATOR_DIR holds simulate.py (shared/realistic-bams); the builds default to build. Needs
# python3, wgsim, bwa, samtools and r-bioc-dnacopy (and runs CNVkit where it is installed);
# about a minute on 4 cores. Settings
# (environment): BINS (window sizes, default "2000 10000"), WORK (kept folder, default a
# temporary one).
set -euo pipefail
cd "$(dirname "$0")/.."
sim_dir=$1
shift
builds=("${@:-build}")
bins=${BINS:-2000 10000}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
here=$(pwd)

# A kept WORK folder keeps its reads, index and BAM files: the reads are simulated once.
[ -f "$work/sim/truth.tsv" ] || (cd "$work" && python3 "$sim_dir/simulate.py" sim >/dev/null)
[ -f "$work/sim/ref.fa.fai" ] || (bwa index "$work/sim/ref.fa" 2>/dev/null && samtools faidx "$work/sim/ref.fa")
for s in P1_T P1_N P2_T P2_N P3_T PoN_1 PoN_2; do
  [ -f "$work/$s.bam" ] && continue
  bwa mem -t 4 -R "@RG\tID:$s\tSM:$s" "$work/sim/ref.fa" "$work/sim/${s}_1.fq" "$work/sim/${s}_2.fq" 2>/dev/null |
    samtools sort -o "$work/$s.bam" - 2>/dev/null
  samtools index "$work/$s.bam"
done

program=${builds[0]}/tools/cli/copyhmm
for bin in $bins; do
  rm -f "$work"/P?_"$bin".tsv
  for p in P1 P2; do
    "$program" count --sample "$work/${p}_T.bam" --control "$work/${p}_N.bam" --bin-size "$bin" \
      --reference "$work/sim/ref.fa" -o "$work/${p}_$bin.tsv" 2>/dev/null
  done
  "$program" count --sample "$work/P3_T.bam" --control "$work/PoN_1.bam" --control "$work/PoN_2.bam" \
    --pool median --bin-size "$bin" --reference "$work/sim/ref.fa" -o "$work/P3_$bin.tsv" 2>/dev/null
done

# CNVkit's own pipeline (its GC correction and segmentation) on the same BAM files, where it is
# installed: `cnvkit batch` in WGS mode with bins of the window size.
if command -v cnvkit >/dev/null; then
  for bin in $bins; do
    for p in P1 P2 P3; do
      out="$work/cnvkit/${p}_$bin"
      [ -f "$out/${p}_T.cns" ] && continue
      normals=("$work/${p}_N.bam")
      [ "$p" = P3 ] && normals=("$work/PoN_1.bam" "$work/PoN_2.bam")
      mkdir -p "$out"
      # In its own folder: it writes the genome's accessible regions where it runs.
      (cd "$out" && cnvkit batch "$work/${p}_T.bam" --normal "${normals[@]}" --method wgs \
        --fasta "$work/sim/ref.fa" --target-avg-size "$bin" --output-dir "$out" \
        --output-reference "$out/reference.cnn" -p 4 >/dev/null 2>&1) || rm -rf "$out"
    done
  done
fi

for b in "${!builds[@]}"; do
  for bin in $bins; do
    for p in P1 P2 P3; do
      rm -f "$work/out$b.${p}_$bin".*
      "${builds[$b]}/tools/cli/copyhmm" segment "$work/${p}_$bin.tsv" -o "$work/out$b.${p}_$bin" --quiet 2>/dev/null
    done
  done
done
Rscript "$here/bench/lib/score_realistic.R" "$work" "${#builds[@]}" $bins
