#!/usr/bin/env bash
# Installs the build into a fresh prefix, then configures, builds and runs the project beside this
# script against that prefix alone: find_package(copyhmm) finds the installed package, and the
# program loads the installed library.
#
#   consumer_test.sh BUILD_DIR VERSION [CMAKE_ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$1
version=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in include/copyhmm.h lib*/cmake/copyhmm/copyhmmConfig.cmake \
         lib*/cmake/copyhmm/copyhmmConfigVersion.cmake lib*/cmake/copyhmm/copyhmmTargets.cmake; do
  compgen -G "$prefix/$f" >/dev/null || { echo "not installed: $f"; exit 1; }
done
if ! cmake -S "$here" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$prefix" \
     -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCOPYHMM_EXPECTED_VERSION="$version" "$@" \
     >"$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log"
  exit 1
fi
found=$(sed -n 's/^copyhmm_DIR:PATH=//p' "$scratch/build/CMakeCache.txt")
case "$found" in
  "$prefix"/*) ;;
  *) echo "find_package(copyhmm) found $found, not the installed package"; exit 1 ;;
esac
cmake --build "$scratch/build" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }
program="$scratch/build/consumer"
library=$(env -u LD_LIBRARY_PATH ldd "$program" | awk '/libcopyhmm/ {print $3}')
case "$library" in
  "$prefix"/*) ;;
  *) echo "the consumer loads $library, not the installed library"; exit 1 ;;
esac
env -u LD_LIBRARY_PATH "$program"
