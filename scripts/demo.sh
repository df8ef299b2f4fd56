#!/usr/bin/env bash
# The demo: installs what is missing, installs the package and segments the bundled example
# genome, writing the segment table, an IGV .seg file, the windows table and a PNG plot.
#
#   bash scripts/demo.sh [OUTDIR]
#
# OUTDIR defaults to ./copyhmm-example. The package goes into OUTDIR/rlib.
set -euo pipefail
cd "$(dirname "$0")/.."
outdir=${1:-copyhmm-example}

packages=(r-base-core make g++ zlib1g-dev)
bash scripts/install_missing.sh "${packages[@]}"

mkdir -p "$outdir/rlib"
R CMD INSTALL --preclean --clean -l "$outdir/rlib" . > "$outdir/install.log" 2>&1 ||
  { cat "$outdir/install.log"; exit 1; }
R_LIBS="$outdir/rlib" Rscript scripts/example.R "$outdir" 2
