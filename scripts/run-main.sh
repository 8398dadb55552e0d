#!/usr/bin/env bash
# Fresh-machine entry point: installs what is missing, builds, runs the main job.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"${BUILD_DIR:-$root/build}/tools/runa_demo"
