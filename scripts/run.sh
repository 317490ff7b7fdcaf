#!/usr/bin/env bash
# Builds the x86-64 release build and runs the main job: veltrum -B, the full default
# measurement in batch mode, its report on the console.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
ensure_packages
configure_and_build x64 -DCMAKE_BUILD_TYPE=Release
build/x64/app/veltrum -B
echo "Ran build/x64/app/veltrum -B: the full default measurement of the nine stand-in CRCs and" \
    "the processor report, in batch mode (no console input)."
