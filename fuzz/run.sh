#!/usr/bin/env bash
# Builds the libFuzzer target with clang in build/fuzz and fuzzes the OBJ and MTL readers
# for SECONDS (default 60) on a copy of the seed corpus; the committed corpus is never
# written to. Crash, leak and timeout inputs land in build/fuzz/artifacts/.
# Exits non-zero when the fuzzer finds anything. Installs nothing (see tools/install-deps.sh).
# Usage: fuzz/run.sh [SECONDS]   Environment: FUZZ_JOBS (parallel workers, default 1),
#        JOBS (parallel builds, default 4).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build="$root/build/fuzz"

# Every library the target links carries the coverage instrumentation and the sanitizers;
# only the fuzz executable itself links libFuzzer's main (fuzz/CMakeLists.txt).
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
    >/dev/null
cmake --build "$build" --target fuzz_obj_read -j"${JOBS:-4}"

work="$build/run-corpus"
artifacts="$build/artifacts"
rm -rf "$work" "$artifacts"
mkdir -p "$work" "$artifacts"
cp "$root"/fuzz/corpus/* "$work"/

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
parallel=()
if [[ ${FUZZ_JOBS:-1} -gt 1 ]]; then
    parallel=(-fork="$FUZZ_JOBS")
fi
status=0
# A hang is anything over 1 s on an input of at most 64 KiB.
"$build/fuzz/fuzz_obj_read" -max_len=65536 -timeout=1 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -dict="$root/fuzz/obj.dict" -print_final_stats=1 \
    "${parallel[@]}" -artifact_prefix="$artifacts/" "$work" \
    >"$build/fuzz.log" 2>&1 || status=$?
tail -n 25 "$build/fuzz.log"

findings=$(find "$artifacts" -type f | wc -l)
if [[ $status -ne 0 || $findings -ne 0 ]]; then
    echo "fuzz: FAILED (exit status $status, $findings finding(s) in $artifacts; log $build/fuzz.log)" >&2
    exit 1
fi
echo "fuzz: no finding in ${seconds} s"
