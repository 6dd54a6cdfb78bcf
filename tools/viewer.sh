#!/usr/bin/env bash
# Builds the viewer and starts it: on MODEL.obj when one is named, else on the shipped
# sample model (sample/camera.obj), with the scene SCENE.obj around the camera when given.
# Usage: tools/viewer.sh [GLUT options] [--scene SCENE.obj] [MODEL.obj]   (from any folder;
#        both files are taken relative to the folder you are in)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Before anything takes time: without a display the window cannot open. Help needs none.
wants_help=false
for argument in "$@"; do
    [[ "$argument" == "--" ]] && break
    [[ "$argument" == "-h" || "$argument" == "--help" ]] && wants_help=true
done
if [[ -z "${DISPLAY:-}" && "$wants_help" == false ]]; then
    echo "There is no display (DISPLAY is not set), so the viewer's window cannot open." >&2
    echo "Run it under a virtual display instead, for example:" >&2
    echo "    xvfb-run -s '-screen 0 1600x1000x24' $root/tools/viewer.sh $*" >&2
    echo "(Debian package xvfb.)" >&2
    exit 1
fi

"$root/tools/install-deps.sh" run
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target viewer -j"$(nproc)"

# The viewer runs in the sample's folder, where it finds camera.obj when no model is named,
# so relative model and scene paths are made absolute against the user's folder first. The
# viewer itself decides what each argument is; here only the files' places matter: the
# operand of --scene, and the first argument that is neither an option nor the operand of
# -display or -geometry.
absolute() { if [[ "$1" == /* || -z "$1" ]]; then printf '%s' "$1"; else printf '%s' "$PWD/$1"; fi; }
arguments=()
model_seen=false
options_ended=false
while [[ $# -gt 0 ]]; do
    argument=$1
    shift
    if [[ "$options_ended" == false && "$argument" == --scene=* ]]; then
        arguments+=("--scene=$(absolute "${argument#--scene=}")")
    elif [[ "$options_ended" == false && "$argument" == "--scene" && $# -gt 0 ]]; then
        arguments+=("$argument" "$(absolute "$1")")
        shift
    elif [[ "$options_ended" == false && "$argument" == -* ]]; then
        arguments+=("$argument")
        if [[ "$argument" == "--" ]]; then
            options_ended=true
        elif [[ ( "$argument" == "-display" || "$argument" == "-geometry" ) && $# -gt 0 ]]; then
            arguments+=("$1")
            shift
        fi
    elif [[ "$model_seen" == false && "$argument" != /* ]]; then
        arguments+=("$PWD/$argument")
        model_seen=true
    else
        arguments+=("$argument")
        model_seen=true
    fi
done

cd "$root/sample"
exec "$build/app/viewer" "${arguments[@]+"${arguments[@]}"}"
