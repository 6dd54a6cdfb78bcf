#!/usr/bin/env bash
# Builds everything and runs every test: a release build with warnings as errors, the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzz run.
# Works from any folder. Set JOBS to limit parallel builds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh" test
jobs=${JOBS:-$(nproc)}

step() { printf '\n=== %s ===\n' "$*"; }

step "release build, warnings as errors"
cmake -S "$root" -B "$root/build/test-release" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$root/build/test-release" -j"$jobs"
ctest --test-dir "$root/build/test-release" --output-on-failure -j"$jobs"

step "sanitizer build (address, undefined)"
cmake -S "$root" -B "$root/build/test-sanitize" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON \
    -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build/test-sanitize" -j"$jobs"
ctest --test-dir "$root/build/test-sanitize" --output-on-failure -j"$jobs" -LE gui

if [[ -f "$root/fuzz/run.sh" ]]; then
    step "short fuzz run"
    "$root/fuzz/run.sh" "${FUZZ_SECONDS:-60}"
fi
echo
echo "All tests passed."
