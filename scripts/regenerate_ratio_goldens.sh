#!/usr/bin/env bash
# Rewrites the ratio model's golden files, tests/cpp/fixtures/ratio/*.golden, from this tree's
# build, then checks them. Only on purpose: when a change of the ratio model's results is meant,
# from a build whose results are known to be right, with the reason in the commit message
# (tests/cpp/fixtures/README.md).
#
#   bash scripts/regenerate_ratio_goldens.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs" --target ratio_golden_tests
# The baseline variants of libm's exp, log and pow, as ctest runs the bit-exact tests.
export GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA
COPYHMM_WRITE_GOLDENS=1 "$build/tests/cpp/ratio_golden_tests"
"$build/tests/cpp/ratio_golden_tests"
git status --short tests/cpp/fixtures/ratio
