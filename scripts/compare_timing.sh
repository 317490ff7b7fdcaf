#!/usr/bin/env bash
# Builds the x86-64 release build, then, one after the other, measures the nine stand-in CRCs
# with the timing tool's auto method (tools/crc_timing) and with the benchmark program
# (zepora/bench), and prints a Markdown table of clocks per element: the median of five runs of
# each, per bit for the bit-input forms and per byte for the others.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
ensure_packages
configure_and_build x64 -DCMAKE_BUILD_TYPE=Release >/dev/null

runs=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((i = 0; i < runs; i++)); do
    build/x64/tools/crc_timing >>"$work/tool.txt"
done
build/x64/zepora/bench/zepora_bench --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv \
    >"$work/bench.csv" 2>"$work/bench.err" || {
    cat "$work/bench.err" >&2
    exit 1
}

model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "Processor: $model, $(nproc) processors"
echo

awk -v tool="$work/tool.txt" -v bench="$work/bench.csv" '
function median(list,    n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) {
            t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
# Keeps values in the order they first come: list[1] to list["n"], each value once.
function addOnce(list, value) {
    if (("seen", value) in list)
        return
    list["seen", value] = 1
    list[++list["n"]] = value
}
BEGIN {
    # The tool: function length clocks/call clocks/element ...; its functions and lengths, in
    # its order, are the rows and columns of the table.
    while ((getline line < tool) > 0) {
        if (line ~ /^#/)
            continue
        split(line, f, " ")
        addOnce(functions, f[1])
        addOnce(lengths, f[2])
        kq[f[1], f[2]] = kq[f[1], f[2]] " " f[4]
    }
    # The benchmark: "function/variant/length_median",...,cycles/byte; failed rows are skipped.
    FS = ","
    while ((getline line < bench) > 0) {
        n = split(line, c, ",")
        if (c[1] !~ /_median"$/ || c[9] != "")
            continue
        name = c[1]
        gsub(/"/, "", name)
        sub(/_median$/, "", name)
        split(name, part, "/")
        addOnce(variants, part[2])
        # The library names its bit-input forms _1u.
        perElement = part[1] ~ /_1u$/ ? c[n] / 8 : c[n]
        gb[part[1], part[2], part[3]] = perElement
    }
    nfn = functions["n"]
    nlen = lengths["n"]
    nvar = variants["n"]
    header = "| function | measured by |"
    rule = "|---|---|"
    for (l = 1; l <= nlen; l++) {
        header = header " " lengths[l] " |"
        rule = rule "---:|"
    }
    print header
    print rule
    for (i = 1; i <= nfn; i++) {
        fn = functions[i]
        row = "| `" fn "` | kqTool auto |"
        for (l = 1; l <= nlen; l++)
            row = row sprintf(" %.3f |", median(kq[fn, lengths[l]]))
        print row
        for (v = 1; v <= nvar; v++) {
            row = "| `" fn "` | benchmark `" variants[v] "` |"
            for (l = 1; l <= nlen; l++) {
                key = fn SUBSEP variants[v] SUBSEP lengths[l]
                row = row (key in gb ? sprintf(" %.3f |", gb[key]) : " - |")
            }
            print row
        }
    }
}'
