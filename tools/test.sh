#!/usr/bin/env bash
# Builds everything and runs every test: a release build with warnings as errors, the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, the reader's tests built
# with ThreadSanitizer, and a short fuzz run.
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

# A race in the reader's parallel parse and merge, or in the edge analysis's threads, would
# change no single result that other tests see every time: ThreadSanitizer reports it. The
# reader's and the edge analysis's tests alone (the libraries and two test programs to
# build), without the one whose 5 MiB lines take most of the time there.
step "thread sanitizer build (the reader's and the edge analysis's tests)"
cmake -S "$root" -B "$root/build/test-thread" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSANITIZE_THREAD=ON -DBUILD_BENCHMARKS=OFF -DBUILD_APP=OFF -DBUILD_CLI=OFF >/dev/null
cmake --build "$root/build/test-thread" --target model_tests edge_tests -j"$jobs"
TSAN_OPTIONS="halt_on_error=1:${TSAN_OPTIONS:-}" ctest --test-dir "$root/build/test-thread" \
    --output-on-failure -j"$jobs" -R '^(ObjReader|FaceReferences|EdgeAnalysis)\.' \
    -E 'LongUnusedLinesAreSkipped'

if [[ -f "$root/fuzz/run.sh" ]]; then
    step "short fuzz run"
    "$root/fuzz/run.sh" "${FUZZ_SECONDS:-60}"
fi
echo
echo "All tests passed."
