#!/usr/bin/env bash
# Time and peak memory of whole calls as the series grows: one call per T on a synthetic series
# of S states, from a Release build made in build-scale/.
#
#   bash bench/scale.sh [S] [T...]      defaults: S 5, T 1000 10000 100000 1000000
set -euo pipefail
cd "$(dirname "$0")/.."
S=${1:-5}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000 1000000)

cmake -S . -B build-scale -DCMAKE_BUILD_TYPE=Release -DCOPYHMM_BUILD_TESTS=OFF >/dev/null
cmake --build build-scale -j 2 --target copyhmm_scale_call >/dev/null

echo "T S n_iter seconds peak_rss_mib"
for T in "${sizes[@]}"; do
  build-scale/copyhmm_scale_call "$T" "$S" | tail -n 1
done
