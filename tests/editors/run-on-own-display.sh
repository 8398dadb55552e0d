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

# Display numbers from 300 up, away from :0 (what a program without DISPLAY
# tries) and from xvfb-run's :99; a number another server holds makes Xvfb
# exit at once, and the next one is tried.
number_file=$(mktemp)
server=""
start=$((300 + $$ % 500))

for offset in $(seq 0 40); do
  candidate=$((start + offset))
  : >"$number_file"
  Xvfb ":$candidate" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  server=$!

  # Xvfb writes the number once it accepts clients
  for _ in $(seq 1 250); do
    if [ -s "$number_file" ] || ! kill -0 "$server" 2>/dev/null; then
      break
    fi
    sleep 0.02
  done

  [ -s "$number_file" ] && break
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=""
done

number=$(head -n 1 "$number_file")
rm -f "$number_file"

if [ -z "$server" ] || [ -z "$number" ]; then
  exec "$@"
fi

DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
