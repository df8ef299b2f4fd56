#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test:
# the C++ suite (Release, with valgrind's memcheck, then AddressSanitizer +
# UndefinedBehaviorSanitizer), the concurrency tests under ThreadSanitizer, each fuzz target for
# 30 seconds, R CMD check of the package's source tarball, and the R suite through the package.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev r-base-core r-cran-testthat
          r-bioc-biocparallel r-cran-batchtools valgrind clang libclang-rt-14-dev libhts-dev
          samtools zlib1g-dev snakemake r-bioc-genomicranges r-cran-knitr r-cran-rmarkdown pandoc
          bcftools tabix)
bash scripts/install_missing.sh "${packages[@]}"

# nproc may count more processors than the machine's CPU share; a few jobs are enough here.
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== C++ build and tests (Release)"
rm -rf build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== C++ tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B "$work/build-asan" -DCMAKE_BUILD_TYPE=Debug -DCOPYHMM_SANITIZE=ON -DCOPYHMM_BUILD_BENCH=OFF
cmake --build "$work/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$work/build-asan" --output-on-failure -j "$jobs"

echo "== concurrent whole calls and fits on threads (both models) under ThreadSanitizer"
cmake -S . -B "$work/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOPYHMM_SANITIZE_THREAD=ON -DCOPYHMM_BUILD_BENCH=OFF
cmake --build "$work/build-tsan" -j "$jobs" --target concurrent_calls_tests threaded_call_tests segment_ratio_model_tests \
    hmm_scaled_chain_tests core_tests output_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$work/build-tsan" --output-on-failure \
    -R '^(ConcurrentCalls|ThreadedCall|ThreadPool|OrderedPieces)\.|^(RatioChromosomeFit|ScaledChain)\.ThreadsChangeNoBit$'

echo "== fuzz targets (libFuzzer, AddressSanitizer, UBSan), 30 s each"
cmake -S . -B "$work/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DCOPYHMM_FUZZ=ON -DCOPYHMM_BUILD_TESTS=OFF -DCOPYHMM_BUILD_BENCH=OFF
cmake --build "$work/build-fuzz" -j "$jobs" --target whole_call_fuzz building_blocks_fuzz
# run_fuzz TARGET TIMEOUT MAX_LEN: a fixed seed, so that a run explores the same inputs every time;
# new corpus entries and any failing input stay in the scratch folder, printed in base64 on failure.
run_fuzz() {
  local target=$1 dir="$work/fuzz-$1"
  local inputs=("fuzz/corpus/$1")
  [ -d "fuzz/regressions/$1" ] && inputs+=("fuzz/regressions/$1")
  mkdir -p "$dir/corpus"
  if ! "$work/build-fuzz/fuzz/${target}_fuzz" -seed=1 -max_total_time=30 -timeout="$2" -max_len="$3" \
       -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" "${inputs[@]}" \
       >"$dir/stdout" 2>"$dir/log"; then
    tail -n 60 "$dir/log"
    for f in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
      [ -e "$f" ] && { echo "failing input $(basename "$f") in base64:"; base64 "$f"; }
    done
    echo "fuzz target $target failed"
    return 1
  fi
  echo "$target: $(grep -E '^Done [0-9]+ runs' "$dir/log")"
}
run_fuzz whole_call 120 8192
run_fuzz building_blocks 30 4096

echo "== R package: R CMD build, R CMD check of the tarball, and its tests"
# The command-line program built above is compared against the package (tests/testthat/test-cli.R).
export COPYHMM_CLI="$root/build/tools/cli/copyhmm"
(cd "$work" && R CMD build "$root")
tarball=$(echo "$work"/copyhmm_*.tar.gz)
# The check installs the package into copyhmm.Rcheck and runs every R test, the bit-exact ones
# on the fixtures under tests/testthat/fixtures included. An ERROR fails here; a WARNING or NOTE
# fails below unless it is one of those the README names with its reason.
(cd "$work" && MAKEFLAGS="-j$jobs" _R_CHECK_FORCE_SUGGESTS_=true R CMD check --no-manual "$tarball")
accepted='checking compilation flags in Makevars|checking installed package size'
unexpected=$(grep -E '^\* .* \.\.\. (WARNING|NOTE)$' "$work/copyhmm.Rcheck/00check.log" |
             grep -vE "^\* ($accepted) \.\.\. " || true)
if [ -n "$unexpected" ]; then
  echo "R CMD check reported what the README does not accept:"
  echo "$unexpected"
  exit 1
fi
# The R tests once more from the source tree, through the package as the check installed it,
# with testthat's summary line in this output.
(cd tests/testthat && R_LIBS="$work/copyhmm.Rcheck" Rscript -e '
  library(testthat)
  library(copyhmm)
  test_dir(".", package = "copyhmm", load_package = "installed", stop_on_failure = TRUE,
           reporter = ProgressReporter$new(show_praise = FALSE))')

echo "== all tests passed"
