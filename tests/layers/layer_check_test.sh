#!/usr/bin/env bash
# The layer check (scripts/lib/layers.awk) over a tiny tree of a low and a high layer: each case
# is one include line in a low file and what the check must print for it (nothing where it
# accepts the include). Usage: layer_check_test.sh REPOSITORY. Prints each failing case.
set -euo pipefail
layers_awk=$(cd "$1" && pwd)/scripts/lib/layers.awk # the cases run inside the fixture

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/docs" "$fixture/low" "$fixture/high"
cat >"$fixture/docs/components.md" <<'EOF'
# Components

## Index

| layer | what it holds |
|---|---|
| `low` | the low layer |
| `high` | the high layer |

### `low/`

| file | layer | what it holds |
|---|---|---|
| `low.cpp`, `low2.h` | low | a low file and a header of its own layer |

### `high/`

| file | layer | what it holds |
|---|---|---|
| `high.h` | high | a header of the layer above |
EOF
echo '#include "low2.h"' >"$fixture/high/high.h" # a high file may include a lower one
: >"$fixture/low/low2.h"

above='low/low.cpp: includes high.h, a header of the high layer, above its own low layer'
# Pairs: the include line in low/low.cpp, then the check's whole output.
cases=(
    '#include "high.h"' "$above"
    '#include <high.h>' "$above"
    '#include <../high/high.h>' "$above"
    '#include <./high.h>' "$above"
    '#  include <high/high.h> // spaced' "$above"
    '#include "nowhere.h"' 'low/low.cpp: includes nowhere.h, which the index does not know'
    '#include <string>' ''
    '#include <sys/stat.h>' ''
    '#include <low2.h>' ''
    '#include "../low/low2.h"' ''
)

failed=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    include=${cases[i]} expected=${cases[i + 1]}
    echo "$include" >"$fixture/low/low.cpp"
    status=0
    output=$(cd "$fixture" && awk -f "$layers_awk" docs/components.md \
        high/high.h low/low.cpp low/low2.h) || status=$?
    # The check exits 1 exactly when it prints a fault.
    if [[ $output != "$expected" || $status -ne $((${#expected} > 0)) ]]; then
        printf 'FAILED %s\n  expected: %s\n  got (exit %d): %s\n' \
            "$include" "${expected:-nothing}" "$status" "${output:-nothing}"
        failed=1
    fi
done
exit "$failed"
