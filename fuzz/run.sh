#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and fuzzes for SECONDS in all
# (default 60): three quarters to fuzz_obj_read (the OBJ and MTL readers and everything a
# loaded model offers), one quarter to fuzz_numbers (the number conversions against atof and
# stoi). Each runs on a copy of its seed corpus; the committed corpora are never written to.
# Crash, leak and timeout inputs land in build/fuzz/artifacts/. Exits non-zero when the
# fuzzer finds anything. Installs nothing (tools/install-deps.sh test brings clang).
# Usage: fuzz/run.sh [SECONDS]   Environment: FUZZ_JOBS (parallel workers per target,
#        default 1), JOBS (parallel builds, default 4).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build="$root/build/fuzz"

# Every library the targets link carries the coverage instrumentation and the sanitizers;
# only the fuzz executables themselves link libFuzzer's main (fuzz/CMakeLists.txt).
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
    >/dev/null
cmake --build "$build" --target fuzz_obj_read fuzz_numbers -j"${JOBS:-4}" >/dev/null

artifacts="$build/artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
parallel=()
if [[ ${FUZZ_JOBS:-1} -gt 1 ]]; then
    parallel=(-fork="$FUZZ_JOBS")
fi

failed=0
# fuzz TARGET SEED_FOLDER SECONDS
fuzz() {
    local target=$1 seeds=$2 time=$3
    local work="$build/run-corpus-$target" log="$build/$target.log" status=0
    rm -rf "$work"
    mkdir -p "$work"
    cp "$seeds"/* "$work"/
    # A hang is anything over 1 s on an input of at most 64 KiB.
    "$build/fuzz/$target" -max_len=65536 -timeout=1 -rss_limit_mb=2048 \
        -max_total_time="$time" -dict="$root/fuzz/obj.dict" -print_final_stats=1 \
        "${parallel[@]}" -artifact_prefix="$artifacts/$target-" "$work" >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+: |^#[0-9]+\s+(DONE|pulse|NEW|REDUCE)' "$log" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
    if [[ $status -ne 0 ]]; then
        echo "fuzz: $target FAILED with exit status $status (log $log)" >&2
        grep -E -A 30 '^==[0-9]+==|runtime error|fuzz_obj_read:|fuzz_numbers:' "$log" | head -n 60 >&2 || true
        failed=1
    fi
}

fuzz fuzz_obj_read "$root/fuzz/corpus" $((seconds - seconds / 4))
fuzz fuzz_numbers "$root/fuzz/corpus-numbers" $((seconds / 4 > 0 ? seconds / 4 : 1))

findings=$(find "$artifacts" -type f | wc -l)
if [[ $failed -ne 0 || $findings -ne 0 ]]; then
    echo "fuzz: FAILED ($findings finding(s) in $artifacts)" >&2
    exit 1
fi
echo "fuzz: no finding in ${seconds} s"
