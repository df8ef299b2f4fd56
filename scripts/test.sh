#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test:
# the C++ suite (Release, then AddressSanitizer + UndefinedBehaviorSanitizer) and the R suite
# through the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev r-base-core r-cran-testthat
          r-bioc-biocparallel valgrind clang libclang-rt-14-dev libhts-dev samtools)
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

echo "== R package and its tests"
mkdir -p "$work/rlib"
R CMD INSTALL --clean -l "$work/rlib" .
# The command-line program built above is compared against the package (tests/testthat/test-cli.R).
(cd tests/testthat && COPYHMM_CLI="$root/build/tools/cli/copyhmm" R_LIBS="$work/rlib" Rscript -e '
  library(testthat)
  library(copyhmm)
  test_dir(".", package = "copyhmm", load_package = "installed", stop_on_failure = TRUE,
           reporter = ProgressReporter$new(show_praise = FALSE))')

echo "== all tests passed"
