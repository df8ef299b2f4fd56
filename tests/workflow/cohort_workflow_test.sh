#!/usr/bin/env bash
# The cohort workflow end to end on three tumour/normal pairs made here from SAM text, one of
# them against two pooled normals: the cohort's .seg file with the three IDs, its PNG and each
# sample's, every rule's benchmark file, the pooled counts, a clean --lint, sample sheets
# refused with their reasons, a rerun with nothing to do, a replaced BAM rerunning its sample
# alone, the Slurm profile's submission line (through a stand-in sbatch that runs each job
# here), and the README's conversion of two bedGraph files into a window table.
#
#   bash cohort_workflow_test.sh SOURCE_DIR PROGRAM
#
# Exits 77 (skipped) when snakemake is not installed. The copyhmm R package, which draws the
# PNG, is built from SOURCE_DIR into a scratch library.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if ! command -v snakemake >/dev/null; then
    echo "snakemake is not installed: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

(cd "$work" && R CMD build --no-build-vignettes "$source_dir" >build.log 2>&1) ||
    { cat "$work/build.log"; fail "R CMD build"; }
mkdir "$work/rlib"
MAKEFLAGS=-j2 R CMD INSTALL -l "$work/rlib" "$work"/copyhmm_*.tar.gz >"$work/install.log" 2>&1 ||
    { tail -30 "$work/install.log"; fail "R CMD INSTALL"; }

# SAM text on standard output: chr1 of 3 Mb and chr2 of 1 Mb, reads evenly spread at about 60
# per 20 kb window, scaled by factor over [from, to) of chr1.
reads() {  # seed factor from to
    awk -v seed="$1" -v factor="$2" -v from="$3" -v to="$4" 'BEGIN {
        srand(seed)
        print "@HD\tVN:1.6\tSO:coordinate"
        print "@SQ\tSN:chr1\tLN:3000000"; print "@SQ\tSN:chr2\tLN:1000000"
        split("chr1 chr2", name, " "); len[1] = 3000000; len[2] = 1000000; id = 0
        for (c = 1; c <= 2; ++c)
            for (pos = 1; pos < len[c] - 100; pos += int(200 + 250 * rand())) {
                keep = (c == 1 && pos >= from && pos < to) ? factor : 1
                for (k = keep; k > 0; --k)
                    if (k >= 1 || rand() < k)
                        printf "r%d\t0\t%s\t%d\t60\t50M\t*\t0\t0\t*\t*\n", id++, name[c], pos
            }
    }'
}
mkdir "$work/bam"
make_bam() { reads "${@:2}" | samtools sort -o "$work/bam/$1.bam" - 2>/dev/null; }
make_bam P1_tumour 1 1.5 1000000 2000000
make_bam P1_normal 2 1 0 0
make_bam P2_tumour 3 0.5 2000000 3000000
make_bam P2_normal 4 1 0 0
make_bam P3_tumour 5 1.5 0 1000000
make_bam P3_normal_a 6 1 0 0
make_bam P3_normal_b 7 1 0 0

cd "$work"
printf 'sample\ttumour\tnormal\n' >sheet.tsv
printf 'P1\tbam/P1_tumour.bam\tbam/P1_normal.bam\n' >>sheet.tsv
printf 'P2\tbam/P2_tumour.bam\tbam/P2_normal.bam\n' >>sheet.tsv
printf 'P3\tbam/P3_tumour.bam\tbam/P3_normal_a.bam,bam/P3_normal_b.bam\n' >>sheet.tsv
settings=(samples=sheet.tsv outdir=results copyhmm="$program" r_library="$work/rlib"
          bin_size=20000 segment_threads=2 count_threads=1)
run() { snakemake -s "$source_dir/workflow/Snakefile" --config "${settings[@]}" "$@"; }

run --cores 2 >run1.log 2>&1 || { tail -60 run1.log; cat results/*/logs/* results/logs/* 2>/dev/null; fail "first run"; }

header=$'ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean'
[ "$(head -n 1 results/cohort.seg)" = "$header" ] || fail "cohort.seg does not start with the .seg header"
[ "$(grep -c '^ID' results/cohort.seg)" = 1 ] || fail "cohort.seg has more than one header"
ids=$(tail -n +2 results/cohort.seg | cut -f 1 | uniq | tr '\n' ' ')
[ "$ids" = "P1 P2 P3 " ] || fail "cohort.seg holds the IDs '$ids', not P1 P2 P3"
for s in P1 P2 P3; do
    cmp -s <(tail -n +2 "results/$s/$s.segments.seg") <(grep "^$s"$'\t' results/cohort.seg) ||
        fail "cohort.seg does not hold the segments of $s as its own .seg file has them"
done
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ]; }
is_png results/cohort.png || fail "cohort.png is not a PNG file"
for s in P1 P2 P3; do
    is_png "results/$s/$s.png" || fail "$s.png is not a PNG file"
    for rule in count segment plot; do
        head -n 1 "results/$s/benchmarks/$rule.tsv" 2>/dev/null | grep -q $'^s\th:m:s\tmax_rss' ||
            fail "no benchmark of $s's $rule"
    done
done
for rule in cohort_seg cohort_plot; do
    head -n 1 "results/benchmarks/$rule.tsv" 2>/dev/null | grep -q $'^s\th:m:s\tmax_rss' ||
        fail "no benchmark of $rule"
done
# The per-sample plot is the R package's plot of the tables the program wrote.
R_LIBS="$work/rlib" Rscript -e 'a <- commandArgs(TRUE)
    copyhmm::segmentation_png(copyhmm::read_segmentation(a[1]), a[2])' results/P3/P3 P3_in_r.png
cmp -s P3_in_r.png results/P3/P3.png || fail "P3.png is not plot() of P3's tables"

run --lint >lint.log 2>&1 || { cat lint.log; fail "snakemake --lint reports lints"; }

# P3's control column is the sum of its two normals counted alone.
for n in a b; do
    "$program" count --sample bam/P3_tumour.bam --control "bam/P3_normal_$n.bam" --bin-size 20000 \
        -o "single_$n.tsv" --quiet
done
paste single_a.tsv single_b.tsv | awk -F'\t' 'NR > 1 { print $1 "\t" $2 "\t" $3 "\t" $4 "\t" $5 + $10 }' \
    >expected_pool.tsv
cmp -s expected_pool.tsv <(tail -n +2 results/P3/P3.counts.tsv) || fail "P3's normals were not pooled"

# Sample sheets the workflow refuses before it runs anything, each with the reason.
refused_sheet() {  # name, expected message, then the sheet's lines
    local name=$1 message=$2
    shift 2
    printf '%s\n' "$@" >"$name.tsv"
    if snakemake -s "$source_dir/workflow/Snakefile" --config samples="$name.tsv" outdir=refused \
           -n >"$name.log" 2>&1; then
        fail "sheet $name was accepted"
    fi
    grep -qF "$message" "$name.log" || { cat "$name.log"; fail "sheet $name: no '$message'"; }
    [ ! -e refused ] || fail "sheet $name: outputs were made"
}
tab=$'\t'
refused_sheet no_header "the header must be the three tab-separated columns sample, tumour, normal" \
    "P1${tab}bam/P1_tumour.bam${tab}bam/P1_normal.bam"
refused_sheet twice "sample 'P1' is named twice" "sample${tab}tumour${tab}normal" \
    "P1${tab}bam/P1_tumour.bam${tab}bam/P1_normal.bam" "P1${tab}bam/P2_tumour.bam${tab}bam/P2_normal.bam"
refused_sheet slash "sample name 'a/b' must start with a letter or digit" "sample${tab}tumour${tab}normal" \
    "a/b${tab}bam/P1_tumour.bam${tab}bam/P1_normal.bam"
refused_sheet empty_normal "a tumour BAM and at least one normal BAM are needed" \
    "sample${tab}tumour${tab}normal" "P1${tab}bam/P1_tumour.bam${tab}bam/P1_normal.bam,"
refused_sheet two_fields "line 2: expected 3 tab-separated fields, found 2" \
    "sample${tab}tumour${tab}normal" "P1${tab}bam/P1_tumour.bam"
refused_sheet no_rows "lists no sample" "sample${tab}tumour${tab}normal"
# Settings refused at the dry run, before any job, naming the key.
refused_setting() {  # setting, expected message
    if snakemake -s "$source_dir/workflow/Snakefile" --config samples=sheet.tsv outdir=refused "$1" \
           -n >setting.log 2>&1; then
        fail "setting $1 was accepted"
    fi
    grep -qF "$2" setting.log || { cat setting.log; fail "setting $1: no '$2'"; }
    [ ! -e refused ] || fail "setting $1: outputs were made"
}
refused_setting bin_size=abc "'abc' is not of type 'integer'"
refused_setting model=foo "'foo' is not one of ['ratio', 'specified']"
refused_setting segment_thread=3 "'segment_thread' was unexpected"
# Names that would collide with the workflow's own outputs, or exceed the file system's limit.
for own in cohort.seg cohort.png logs benchmarks; do
    refused_sheet "own_$own" "sample name '$own' is a name the workflow gives its own outputs" \
        "sample${tab}tumour${tab}normal" "$own${tab}bam/P1_tumour.bam${tab}bam/P1_normal.bam"
done
long=$(printf 'L%.0s' $(seq 245))
refused_sheet long_name "line 2: sample name 'LLLLLLLLLLLLLLLLLLLL...' has 245 bytes" \
    "sample${tab}tumour${tab}normal" "$long${tab}bam/P1_tumour.bam${tab}bam/P1_normal.bam"
# A byte-order mark before the header is read as no part of it.
printf '\xef\xbb\xbfsample\ttumour\tnormal\nP1\tbam/P1_tumour.bam\tbam/P1_normal.bam\n' >bom.tsv
snakemake -s "$source_dir/workflow/Snakefile" --config samples=bom.tsv outdir=bom -n >bom.log 2>&1 ||
    { cat bom.log; fail "a sheet with a byte-order mark was refused"; }

# Nothing changed, nothing to do.
run --cores 2 -n >rerun.log 2>&1 || { cat rerun.log; fail "dry rerun"; }
grep -q "Nothing to be done" rerun.log || { cat rerun.log; fail "a rerun with nothing changed has work to do"; }

# Another tumour BAM (other reads; snakemake compares the contents of small files, not only
# their times) reruns that sample and the cohort's views, and nothing else.
make_bam P2_tumour 8 0.5 2000000 3000000
run --cores 2 -n --quiet >changed.log 2>&1 || { cat changed.log; fail "dry run after a change"; }
for rule in "count *1" "segment *1" "plot *1" "cohort_seg *1" "cohort_plot *1"; do
    grep -Eq "^$rule\b" changed.log || { cat changed.log; fail "after replacing P2's tumour: not '$rule'"; }
done

# The Slurm profile: a stand-in sbatch records its arguments and runs the job script at once.
mkdir bin
cat >bin/sbatch <<'SBATCH'
#!/usr/bin/env bash
echo "$*" >>"$SBATCH_RECORD"
bash "${@: -1}" >/dev/null 2>&1
echo $((RANDOM + 1000))
SBATCH
chmod +x bin/sbatch
export SBATCH_RECORD=$work/sbatch.txt
PATH=$work/bin:$PATH run --profile "$source_dir/workflow/profiles/slurm" >slurm.log 2>&1 ||
    { tail -40 slurm.log; fail "run through the Slurm profile"; }
[ "$(wc -l <sbatch.txt)" = 5 ] || { cat sbatch.txt; fail "expected 5 jobs submitted (P2's count, segment and plot, the cohort's two)"; }
grep -Eq -- "--job-name=copyhmm-segment --cpus-per-task=2 --mem=[0-9]+M --time=[0-9]+ " sbatch.txt ||
    { cat sbatch.txt; fail "the segment job was not submitted with its threads, memory and time"; }
run --cores 2 -n >rerun2.log 2>&1
grep -q "Nothing to be done" rerun2.log || { cat rerun2.log; fail "the profile's run left work to do"; }
# A BAM replaced by other contents with an older date (cp -p keeps the copy's old time): its
# sample is counted again, and nothing else.
reads 9 1.5 1000000 2000000 | samtools sort -o older.bam - 2>/dev/null
touch -d '2001-01-01' older.bam
cp -p older.bam bam/P1_tumour.bam
run --cores 2 -n --quiet >older.log 2>&1 || { cat older.log; fail "dry run after an older BAM"; }
for rule in "count *1" "segment *1" "plot *1" "cohort_seg *1" "cohort_plot *1"; do
    grep -Eq "^$rule\b" older.log || { cat older.log; fail "after an older-dated P1 tumour: not '$rule'"; }
done

# The README's one-line conversion of two bedGraph files of the same bins (a track line each)
# gives the window table that count wrote; bins that differ are refused.
convert=$(grep -m 1 '^    paste sample.bedGraph control.bedGraph' "$source_dir/README.md") ||
    fail "README.md has no bedGraph conversion"
mkdir bedgraph
bedgraphs() {  # counts table, sample file, control file
    { echo 'track type=bedGraph name=counts'
      awk -F'\t' 'NR > 1 { print $1 "\t" $2 "\t" $3 "\t" $4 }' "$1"; } >"$2"
    { echo 'track type=bedGraph name=counts'
      awk -F'\t' 'NR > 1 { print $1 " " $2 " " $3 " " $5 }' "$1"; } >"$3"
}
bedgraphs results/P1/P1.counts.tsv bedgraph/sample.bedGraph bedgraph/control.bedGraph
(cd bedgraph && bash -c "$convert") || fail "the bedGraph conversion failed"
cmp -s bedgraph/counts.tsv results/P1/P1.counts.tsv ||
    fail "the bedGraph conversion does not give the window table"
sed -i '5d' bedgraph/control.bedGraph
if (cd bedgraph && bash -c "$convert" 2>err.txt); then fail "bedGraph files of other bins were converted"; fi
grep -q "bins differ" bedgraph/err.txt || fail "the bedGraph conversion did not say the bins differ"
# A reference from the config: the counts carry gc and n_fraction; the normals pooled by median.
awk 'BEGIN { srand(11); split("A C G T", b, " ")
             for (c = 1; c <= 2; ++c) { print ">chr" c; n = c == 1 ? 3000000 : 1000000
                 for (i = 0; i < n; i += 60) { s = ""; for (j = 0; j < 60 && i + j < n; ++j) s = s b[int(rand() * 4) + 1]; print s } } }' >ref.fa
samtools faidx ref.fa
printf 'sample\ttumour\tnormal\nP3\tbam/P3_tumour.bam\tbam/P3_normal_a.bam,bam/P3_normal_b.bam\n' >one.tsv
snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --config samples=one.tsv outdir=withref \
    copyhmm="$program" bin_size=20000 count_threads=1 reference=ref.fa pool=median \
    -- withref/P3/P3.counts.tsv >withref.log 2>&1 || { tail -40 withref.log; fail "a run with a reference"; }
[ "$(head -n 1 withref/P3/P3.counts.tsv)" = $'chrom\tstart\tend\tsample\tcontrol\tgc\tn_fraction' ] ||
    fail "the counts of a run with a reference lack gc and n_fraction"
refused_setting pool=mean "'mean' is not one of ['sum', 'median']"
echo "cohort workflow: all checks passed"
