#!/usr/bin/env bash
# Runs a test program on an X display of its own. The code editor's tests
# type into windows that must keep the keyboard focus; on a display shared
# with other test processes (CTest runs them in parallel under one Xvfb) any
# window they open takes the focus away mid-test. Without Xvfb the program
# runs on the display it has, if any.
set -u

if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi

number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
server=$!

# Xvfb writes the display number it chose once it accepts clients
for _ in $(seq 1 250); do
  [ -s "$number_file" ] && break
  sleep 0.02
done

number=$(head -n 1 "$number_file")
rm -f "$number_file"

if [ -z "$number" ]; then
  kill "$server" 2>/dev/null
  exec "$@"
fi

DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
