#!/usr/bin/env bash
# Builds the three builds (x86-64, i386, x86-64 under ASan and UBSan) and runs every test, then
# builds the parsers' fuzz programs with clang and runs each for a fixed number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
ensure_packages

echo "== format check"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror

jobs=$(nproc)
run_build() {
    local name=$1
    shift
    echo "== $name: build"
    configure_and_build "$name" "$@"
    echo "== $name: test"
    (cd "build/$name" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

run_build x64 -DCMAKE_BUILD_TYPE=Release
run_build i386 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake
run_build asan -DCMAKE_BUILD_TYPE=Debug -DVELTRUM_SANITIZE=ON
run_build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRUM_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "== all builds passed"
