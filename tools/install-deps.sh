#!/usr/bin/env bash
# Installs the Debian packages a build needs, when any is missing.
# Usage: tools/install-deps.sh run|test|bench
# As root it calls apt-get itself, otherwise sudo; without either it lists the packages.
set -euo pipefail

# The viewer: compiler, CMake, OpenGL/GLU/freeglut with Mesa, abseil's hash maps and
# stb_image for a scene's texture images; the objmodel tool: CLI11 for its command line.
RUN_PACKAGES=(cmake g++ make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libabsl-dev
    libstb-dev libcli11-dev)
# The tests add GoogleTest, Google Benchmark, the peer reader of the benchmarks, clang with
# libFuzzer and the sanitizer runtimes, valgrind, a virtual display with xdotool and
# screenshot tools for the end-to-end tests, pkg-config for the installed package's test, and
# pybind11 with Python's headers, NumPy and pytest for the Python module and its tests.
TEST_PACKAGES=("${RUN_PACKAGES[@]}" libgtest-dev libgmock-dev libbenchmark-dev
    libtinyobjloader-dev clang libclang-rt-14-dev valgrind python3 xvfb xauth xdotool
    x11-apps x11-utils pkgconf pybind11-dev python3-dev python3-numpy python3-pytest)
# The benchmarks add Open3D, the peer of the Python module's read (bench/python_read_bench.py).
BENCH_PACKAGES=("${TEST_PACKAGES[@]}" python3-open3d)

case "${1:-}" in
    run) wanted=("${RUN_PACKAGES[@]}") ;;
    test) wanted=("${TEST_PACKAGES[@]}") ;;
    bench) wanted=("${BENCH_PACKAGES[@]}") ;;
    *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
else
    echo "These Debian packages are missing and neither root nor sudo is available:" >&2
    echo "    apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
