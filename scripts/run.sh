#!/usr/bin/env bash
# Builds the x86-64 release build and runs the harness's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
ensure_packages
configure_and_build x64 -DCMAKE_BUILD_TYPE=Release
# The veltrum program is not built yet; until it stands this names what is.
echo "Built: the framework core and timing engine (build/x64), the Zepora stand-in and" \
    "the CRC measuring program build/x64/tools/crc_timing; the veltrum program is not built yet."
