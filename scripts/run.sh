#!/usr/bin/env bash
# Builds the x86-64 release build and runs the harness's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
ensure_packages
configure_and_build x64 -DCMAKE_BUILD_TYPE=Release
echo "Built: the framework library (text class, word splitter, list template)."
