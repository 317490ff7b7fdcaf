#!/usr/bin/env bash
# Checks the layers against the index of docs/components.md (scripts/lib/layers.awk): no source
# file of the production folders includes a header of a layer above its own or a stand-in header
# that is not public, and the index names every such file and no other. Prints each fault.
set -euo pipefail
cd "$(dirname "$0")/../.."

production_folders=(vnkit/kqframe/src vnkit/zpframe/src sources/zepe/perf app tools
    zepora/include zepora/src zepora/bench)

mapfile -t files < <(find "${production_folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) |
    LC_ALL=C sort)
awk -f scripts/lib/layers.awk docs/components.md "${files[@]}"
