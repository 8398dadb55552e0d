#!/usr/bin/env bash
# Fresh-machine entry point: installs what is missing, builds, runs the main job:
# the framework demonstration, the bowed-string engine rendering a built-in
# guitar phrase with a violin bank made from the General MIDI sound font, then
# the same phrase through the QuarnOrvel VST3 plug-in, loaded by a headless host
# the way a DAW loads it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh" "$root/scripts/packages.txt"
"$root/scripts/build.sh"
"$build/tools/runa_demo"

banks="$build/demo-banks"
if [[ ! -f "$banks/violin.qob" ]]; then
    "$build/tools/runa_demo_bank_maker" "$banks" --only violin
fi
"$build/tools/runa_engine_render" --phrase --banks "$banks" --output "$build/demo-render.wav"
"$build/tools/quarnorvel_host" --phrase --banks "$banks" --output "$build/demo-plugin-render.wav"
