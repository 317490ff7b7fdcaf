#!/usr/bin/env bash
# Builds the x86-64 release build and runs the measurement the tree can make today. The veltrum
# program is not built yet; until it stands, the timing tool's measurement of the stand-in's CRCs
# (tools/crc_timing) runs in its place.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
ensure_packages
configure_and_build x64 -DCMAKE_BUILD_TYPE=Release
echo "The veltrum program is not built yet. Until it stands, this runs the measurement the tree" \
    "can make today: the nine stand-in CRCs timed by the timing tool's auto method" \
    "(build/x64/tools/crc_timing), in clocks per call and per element."
build/x64/tools/crc_timing
