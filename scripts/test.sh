#!/usr/bin/env bash
# The format, layer and clang-tidy checks, then four builds, each with warnings as errors and all
# its tests: x86-64, i386, x86-64 under ASan and UBSan, and the parsers' fuzz programs (clang). A
# step that fails does not stop the ones after it. Prints per build how its tests ran and what
# was skipped and why, then a table and the totals; exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
source scripts/lib/setup.sh
source scripts/lib/test_report.sh
ensure_packages || exit 1

jobs=${VELTRUM_JOBS:-$(nproc)} # VELTRUM_JOBS=2 tries a two-core machine's pace
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
table=()
failures=()
total_passed=0 total_failed=0 total_skipped=0

# record STEP TESTS PASSED FAILED SKIPPED SECONDS HOW
record() {
    table+=("$(printf '%-7s %6s %7s %7s %8s %6ss  %s' "$@")")
    total_passed=$((total_passed + $3))
    total_failed=$((total_failed + $4))
    total_skipped=$((total_skipped + $5))
}

format_check() {
    local start=$SECONDS
    echo "== format check"
    if git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror; then
        record format 1 1 0 0 $((SECONDS - start)) "clang-format"
    else
        failures+=("format: clang-format --dry-run --Werror")
        record format 1 0 1 0 $((SECONDS - start)) "clang-format"
    fi
}

# docs/components.md's index gives each source file its layer; scripts/lib/layer_check.sh
# names every include of a header above a file's own layer and every file the index misses.
layer_check() {
    local start=$SECONDS
    echo "== layer check"
    if scripts/lib/layer_check.sh; then
        record layers 1 1 0 0 $((SECONDS - start)) "layer_check.sh"
    else
        failures+=("layers: scripts/lib/layer_check.sh")
        record layers 1 0 1 0 $((SECONDS - start)) "layer_check.sh"
    fi
}

# The x86-64 build's compile commands serve the checks of .clang-tidy over the production code;
# configuring is enough, and the x86-64 test build below finds the configuration as it needs it.
tidy_check() {
    local start=$SECONDS
    echo "== clang-tidy"
    if configure_build x64 -DVELTRUM_WERROR=ON "${x64_options[@]}" &&
        run-clang-tidy -p build/x64 -j "$jobs" -quiet "^$PWD/(vnkit|sources|app|zepora/src)/"; then
        record tidy 1 1 0 0 $((SECONDS - start)) "clang-tidy"
    else
        failures+=("tidy: clang-tidy over the production code")
        record tidy 1 0 1 0 $((SECONDS - start)) "clang-tidy"
    fi
}

# test_build NAME [cmake options...]: a build that does not configure or compile counts as one
# failure, and so does a test run that ends in error without a failed test.
test_build() {
    local name=$1
    shift
    local start=$SECONDS
    echo "== $name: build"
    if ! configure_and_build "$name" -DVELTRUM_WERROR=ON "$@"; then
        failures+=("$name: the build failed")
        record "$name" - 0 1 0 $((SECONDS - start)) "not run"
        return
    fi
    local how
    how=$(test_runner "build/$name")
    echo "== $name: test, $how"
    local output="build/$name/ctest_output.txt"
    (cd "build/$name" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 300) |
        tee "$output"
    local ctest_status=${PIPESTATUS[0]}
    local results passed skipped failed
    results=$(test_results "$output")
    passed=$(grep -c '^passed ' <<<"$results")
    skipped=$(grep -c '^skipped ' <<<"$results")
    failed=$(grep -c '^failed ' <<<"$results")
    while read -r _ test; do
        failures+=("$name: $test")
    done < <(grep '^failed ' <<<"$results")
    if [ "$ctest_status" -ne 0 ] && [ "$failed" -eq 0 ]; then
        failures+=("$name: ctest ended in error (status $ctest_status)")
        failed=1
    fi
    echo "== $name: $passed passed, $failed failed, $skipped skipped; tests ran $how"
    print_skips "build/$name"
    record "$name" $((passed + skipped + failed)) "$passed" "$failed" "$skipped" \
        $((SECONDS - start)) "$how"
}

x64_options=(-DCMAKE_BUILD_TYPE=Release)
format_check
layer_check
tidy_check
test_build x64 "${x64_options[@]}"
test_build i386 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake
test_build asan -DCMAKE_BUILD_TYPE=Debug -DVELTRUM_SANITIZE=ON
test_build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRUM_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

echo
echo "== summary"
printf '%-7s %6s %7s %7s %8s %7s  %s\n' step tests passed failed skipped time "how the tests ran"
printf '%s\n' "${table[@]}"
if [ ${#failures[@]} -gt 0 ]; then
    echo
    echo "Failed:"
    printf '  %s\n' "${failures[@]}"
fi
echo
echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
[ "$total_failed" -eq 0 ]
