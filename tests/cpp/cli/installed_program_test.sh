#!/usr/bin/env bash
# 'cmake --install' puts a working copyhmm program under a fresh prefix: it runs from there
# (the library's code is linked into it, so it loads no copy of the library from the build
# tree), and answers --version and --help.
set -euo pipefail
build_dir=$1
expected_version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
program="$prefix/bin/copyhmm"
[ -x "$program" ] || { echo "not installed: $program"; exit 1; }
version=$(env -u LD_LIBRARY_PATH "$program" --version)
[ "$version" = "copyhmm $expected_version" ] || { echo "unexpected version: $version"; exit 1; }
library=$(ldd "$program" | awk '/libcopyhmm/ {print $3}')
case "$library" in
  "" | "$prefix"/*) ;;
  *) echo "the installed program loads $library, outside its prefix"; exit 1 ;;
esac
"$program" segment --help | grep -q 'PREFIX.segments.seg'
[ -f "$prefix/include/copyhmm_segment.h" ] || { echo "header not installed"; exit 1; }
echo "installed and working under $prefix"
