#!/usr/bin/env bash
# Builds the program alone (the veltrum target of the x86-64 release build) and runs the main
# job: veltrum -B, the full default measurement in batch mode, at the console level that shows
# every measurement (-LPERF), writing its report, result table, summary table and signal file to
# build/x64/run. Ends with the clocks per element of every function and length as a grid, and
# where the files are.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
ensure_packages
configure_build x64 -DCMAKE_BUILD_TYPE=Release
cmake --build build/x64 --target veltrum
out=$PWD/build/x64/run
mkdir -p "$out"
# The directory in the key's own word: a word of its own that begins with / would be a key.
build/x64/app/veltrum -B -LPERF -o -r -u -g "-l$out"
echo
echo "Clocks per element (per bit for the _1u functions, per byte for the others):"
awk -v file="$out/veltrum.csv" -f scripts/lib/result_table.awk -f scripts/lib/clocks_grid.awk
echo "The main job's files are in $out: veltrum.txt, veltrum.csv, veltrum_sum.csv, veltrum.end"
