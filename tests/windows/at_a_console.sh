#!/usr/bin/env bash
# Runs a GoogleTest program at a real terminal emulator (a tmux pane), so
# that Wine gives it a console, with its standard output and error into a
# file: prints that output and exits with the program's status.
#   at_a_console.sh COMMAND...
# A run whose output lacks GoogleTest's first line ("Running main() from")
# never reached the program (Wine's start-up ended first) and is made again,
# at most twice, each time with a line that says why; from that line on,
# the run stands, whatever follows.
source "$(dirname "$0")/../support/test_script.sh"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

source "$support/tmux_pane.sh"
printf '%q ' "$@" >"$work/command"

for attempt in 1 2 3; do
  fresh_server
  rm -f "$work/status" "$work/output"
  t new-session -d -s test -x 80 -y 24 "$(cat "$work/command") >$work/output 2>&1; echo \$? >$work/status" ||
    { echo "tmux could not start the pane"; exit 1; }
  for _ in $(seq 1200); do
    [ -s "$work/status" ] && break
    sleep 0.05
  done
  [ -s "$work/status" ] || { cat "$work/output"; echo "timed out; the screen:"; t capture-pane -p -t test; exit 1; }
  grep -qF 'Running main() from' "$work/output" && break
  echo "start $attempt: ended with status $(cat "$work/status") before the program's first line: $(head -c 300 "$work/output")"
  [ "$attempt" = 3 ] && { echo "the program never started"; exit 1; }
  echo "started again: the program never ran"
done
cat "$work/output"
exit "$(cat "$work/status")"
