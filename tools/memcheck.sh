#!/usr/bin/env bash
# Memory hygiene under valgrind's memcheck: the unit tests that need no display, and the
# viewer's start-up path (read, summary, edge analysis: tools/startup_check) on the sample
# model and on every hostile file as camera.obj. Any invalid access, use of an uninitialised
# value or leak (definite, indirect or possible) fails the run. Builds without sanitizers,
# which valgrind cannot run beside, in build/reliability-memcheck. Installs nothing
# (tools/install-deps.sh test brings valgrind).
# Usage: tools/memcheck.sh [--startup-only]   Environment: JOBS (parallel builds, default 4)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/reliability-memcheck"
startup_only=0
[[ "${1:-}" == "--startup-only" ]] && startup_only=1

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target math_tests model_tests app_tests startup_check -j"${JOBS:-4}" \
    >/dev/null

memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible)
failures=0
run() {
    local what=$1
    shift
    local log
    log=$(mktemp)
    if "${memcheck[@]}" --log-file="$log" "$@" >/dev/null 2>"$log.stderr"; then
        echo "clean: $what"
    else
        echo "FAILED: $what (exit status $?)"
        cat "$log" "$log.stderr"
        failures=$((failures + 1))
    fi
    rm -f "$log" "$log.stderr"
}

if [[ $startup_only -eq 0 ]]; then
    run "math_tests" "$build/tests/math/math_tests"
    run "model_tests" "$build/tests/model/model_tests"
    run "app_tests" "$build/tests/app/app_tests"
fi

folder=$(mktemp -d)
trap 'chmod -R u+rwx "$folder"; rm -rf "$folder"' EXIT
# camera.obj with its libraries, as the viewer finds it; hostile models get every hostile
# library and those that cannot be read (a directory, a FIFO, a link to itself).
start_on() {
    local what=$1 model=$2
    shift 2
    rm -rf "$folder/run"
    mkdir "$folder/run"
    cp "$@" "$folder/run/"
    cp "$model" "$folder/run/camera.obj"
    mkdir "$folder/run/folder.mtl"
    mkfifo "$folder/run/pipe.mtl"
    ln -s locked.mtl "$folder/run/locked.mtl"
    run "start-up on $what" "$build/tools/startup_check" "$folder/run"
}
start_on "sample/camera.obj" "$root/sample/camera.obj" "$root"/sample/*.mtl
for model in "$root"/tests/hostile/*.obj; do
    start_on "tests/hostile/$(basename "$model")" "$model" "$root"/tests/hostile/*.mtl
done
run "start-up without camera.obj" "$build/tools/startup_check" "$folder"

if [[ $failures -ne 0 ]]; then
    echo "memcheck: $failures run(s) with errors" >&2
    exit 1
fi
echo "memcheck: no invalid access and no leak"
