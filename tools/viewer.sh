#!/usr/bin/env bash
# Builds the viewer and starts it on the shipped sample model (sample/camera.obj).
# Works from any folder; extra arguments go to the viewer (GLUT options).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh" run

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target viewer -j"$(nproc)"

if [[ -z "${DISPLAY:-}" ]]; then
    echo "There is no display (DISPLAY is not set), so the viewer's window cannot open." >&2
    echo "Run it under a virtual display instead, for example:" >&2
    echo "    xvfb-run -s '-screen 0 1600x1000x24' $root/tools/viewer.sh" >&2
    echo "(Debian package xvfb.)" >&2
    exit 1
fi
# The viewer reads camera.obj from its working directory.
cd "$root/sample"
exec "$build/app/viewer" "$@"
