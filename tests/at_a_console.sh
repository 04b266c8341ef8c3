#!/usr/bin/env bash
# Runs a command at a real terminal emulator (a tmux pane), so that Wine
# gives it a console, with its standard output and error into a file:
# prints that output and exits with the command's status.
#   at_a_console.sh COMMAND...
set -euo pipefail
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

socket="distancia-console-$$"
source "$(dirname "$0")/tmux_pane.sh"
work=$(mktemp -d)
trap 't kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
printf '%q ' "$@" >"$work/command"

t new-session -d -s test -x 80 -y 24 "$(cat "$work/command") >$work/output 2>&1; echo \$? >$work/status"
for _ in $(seq 1200); do
  [ -s "$work/status" ] && break
  sleep 0.05
done
cat "$work/output"
[ -s "$work/status" ] || { echo "timed out; the screen:"; t capture-pane -p -t test; exit 1; }
exit "$(cat "$work/status")"
