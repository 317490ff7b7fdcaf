#!/usr/bin/env bash
# Measures the measuring: builds the x86-64 release build, then in one sitting and strictly
# alternating runs, RUNS times each, the harness's full default run (veltrum -B, its CSV table),
# the benchmark program over the same nine CRCs and six lengths (only the implementation the
# library picks, with repetitions) and the floor probe (tools/floor_probe: a chain of dependent
# adds read with the same tick-counter pair). Prints a Markdown table per function and length:
# the harness's median clocks per element, the benchmark's minimum and mean, their ratios, each
# tool's max/min over the runs, the floor's spread, the targets met, and each tool's wall time.
# Not part of CI: it takes several minutes and its figures depend on the machine.
#
#   RUNS=5 REPETITIONS=3 scripts/compare_timing.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
ensure_packages
configure_and_build x64 -DCMAKE_BUILD_TYPE=Release >/dev/null

runs=${RUNS:-5}
repetitions=${REPETITIONS:-3}
bin=build/x64
work=$(mktemp -d)
# KEEP_WORK=1 keeps the runs' files for a second look.
trap '[ -n "${KEEP_WORK:-}" ] && echo "Run files kept in $work" || rm -rf "$work"' EXIT

# The implementation the library picks: the first, fastest first, the processor can run.
picked=""
for variant in vclmul clmul table; do
    if "$bin/zepora/bench/zepora_bench" --benchmark_filter="^zepsCRC16_8u/$variant/32\$" \
        --benchmark_min_time=0.001 --benchmark_format=csv 2>/dev/null |
        awk -F, 'NR > 1 && $1 ~ /zepsCRC16_8u/ && $9 == "" { ok = 1 } END { exit !ok }'; then
        picked=$variant
        break
    fi
done
[ -n "$picked" ] || { echo "The benchmark runs no implementation here" >&2; exit 1; }

# wall_time FILE COMMAND...: runs the command and appends its wall time in seconds to FILE.
wall_time() {
    local file=$1
    shift
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.2f\n", $2 - $1 }' >>"$file"
}

load_before=$(uptime)
for ((i = 1; i <= runs; i++)); do
    wall_time "$work/veltrum.time" "$bin/app/veltrum" -B "-l$work" "-rveltrum_$i" >/dev/null
    wall_time "$work/bench.time" "$bin/zepora/bench/zepora_bench" \
        --benchmark_filter="/$picked/" --benchmark_repetitions="$repetitions" \
        --benchmark_format=csv >"$work/bench_$i.csv" 2>/dev/null
    wall_time "$work/floor.time" "$bin/tools/floor_probe" >"$work/floor_$i.txt"
done
load_after=$(uptime)

model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC'); processor: $model, $(nproc) processors"
echo "Load before: ${load_before##*load average: }; after: ${load_after##*load average: }"
echo "Command: RUNS=$runs REPETITIONS=$repetitions scripts/compare_timing.sh" \
    "(the benchmark's implementation: $picked)"
echo

awk -v work="$work" -v runs="$runs" -f scripts/lib/result_table.awk \
    -f scripts/lib/compare_timing.awk
