# shellcheck shell=bash
# Shared by scripts/test.sh: reads what ctest and GoogleTest wrote for one build.

# test_runner BUILD_DIR: how the build's tests run, as its configuration decided.
test_runner() {
    sed -n 's/^VELTRUM_TEST_RUNNER:INTERNAL=//p' "$1/CMakeCache.txt"
}

# test_results CTEST_OUTPUT: one line per finished test, "passed|skipped|failed NAME".
test_results() {
    awk '
    /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
        line = $0
        sub(/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /, "", line)
        status = line ~ / Passed +[0-9.]+ sec$/ ? "passed" \
            : line ~ /\*\*\*Skipped +[0-9.]+ sec$/ ? "skipped" : "failed"
        sub(/ +\.* *(\*\*\*|Passed).*$/, "", line)
        sub(/  # .*$/, "", line) # the parameter note GoogleTest adds to a parameterised test
        print status, line
    }' "$1"
}

# print_skips BUILD_DIR: each reason GoogleTest gave for a skip, with the tests it skipped.
print_skips() {
    local log="$1/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || return 0
    awk '
    reasonNext { reason = $0 ~ /^\[  SKIPPED \]/ || $0 == "" ? "(no reason given)" : $0; reasonNext = 0 }
    /: Skipped$/ { reasonNext = 1 }
    /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
        name = $0
        sub(/^\[  SKIPPED \] /, "", name)
        sub(/ \([0-9]+ ms\)$/, "", name)
        if (!(reason in count))
            order[++reasons] = reason
        names[reason] = names[reason] "\n      " name
        count[reason]++
    }
    END {
        for (i = 1; i <= reasons; i++)
            printf "   %d skipped: %s%s\n", count[order[i]], order[i], names[order[i]]
    }' "$log"
}
