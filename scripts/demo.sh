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

packages=(r-base-core make g++)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "missing packages; run as root:"
    echo "  apt-get update && apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

mkdir -p "$outdir/rlib"
R CMD INSTALL --preclean --clean -l "$outdir/rlib" . > "$outdir/install.log" 2>&1 ||
  { cat "$outdir/install.log"; exit 1; }
R_LIBS="$outdir/rlib" Rscript scripts/example.R "$outdir" 2
