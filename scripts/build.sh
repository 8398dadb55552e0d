#!/usr/bin/env bash
# Configures and builds everything into build/ (override with BUILD_DIR), with
# one compile job per core (override with JOBS).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
export CCACHE_NOHASHDIR=1

jobs="${JOBS:-$(nproc)}"

if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "build: JOBS must be a whole number of jobs, 1 or more (it is \"$jobs\")" >&2
    exit 2
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" ${CMAKE_ARGS:-}
cmake --build "$build" --parallel "$jobs"
