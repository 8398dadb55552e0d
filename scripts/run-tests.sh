#!/usr/bin/env bash
# Fresh-machine entry point: installs what is missing, builds, runs every test.
# JOBS sets the compile jobs, the clang check's and the tests run side by side
# (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
start=$(date +%s)

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
built=$(date +%s)

# Code only gcc accepts fails here, before the tests run.
status=0
BUILD_DIR="$build" "$root/scripts/clang-check.sh" || status=$?
checked=$(date +%s)

# Tests that open windows need a display; give them a virtual one.
runner=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  runner=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")
fi

log="$build/ctest-output.txt"
"${runner[@]}" ctest --test-dir "$build" --output-on-failure --parallel "${JOBS:-$(nproc)}" 2>&1 | tee "$log" || status=$?
done_at=$(date +%s)

echo "build: $((built - start)) s, clang check: $((checked - built)) s, tests: $((done_at - checked)) s"
# ctest's own summary stays the last line of the run.
grep -E "tests passed|No tests were found" "$log" | tail -n 1 || true
exit $status
