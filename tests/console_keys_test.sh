#!/usr/bin/env bash
# The final key at a console in a real terminal emulator (tmux), as a
# person types it: the exit status is the key's code.  For a build whose
# console sits behind a terminal (Wine's), so every key is what the
# terminal sends and the console makes of it.
#   console_keys_test.sh typed|ctrl-c PROGRAM [LAUNCHER...]
#     typed   the keys that arrive as key events, a Ctrl-C in the line
#             input, the rest of a typed line that is no key
#     ctrl-c  Ctrl-C at the final wait: passes when it is the key 3,
#             skips (77) when the console made it a control event instead
set -euo pipefail
set_name=$1
program=$2
shift 2
launcher="$*"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

# Keys beyond ASCII travel as UTF-8 from tmux to the console.
export LC_ALL=C.UTF-8
socket="distancia-keys-$$"
t() { tmux -L "$socket" -f /dev/null "$@"; }
work=$(mktemp -d)
trap 't kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# Starts the program in a fresh pane, after the shell commands $1 if any;
# the shell around it keeps its status.
start() {
  t kill-server 2>/dev/null || true
  rm -f "$work/status"
  t new-session -d -s test -x 80 -y 24 "${1:-} $launcher $program; echo \$? > $work/status"
  t set-option -t test remain-on-exit on
}

# Waits until the pane shows `text`.  A cold start takes a while.
wait_for() {
  for _ in $(seq 200); do
    t capture-pane -p -t test | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "timed out waiting for: $1"; t capture-pane -p -t test; return 1
}

# The program's exit status once it has ended, or "running" after 5 s.
status_after_end() {
  for _ in $(seq 100); do
    [ -s "$work/status" ] && { cat "$work/status"; return; }
    sleep 0.05
  done
  echo running
}

still_running_after_a_while() {
  sleep 0.5
  [ ! -s "$work/status" ]
}

failures=0
fail() { echo "FAIL ($why): $*"; failures=$((failures + 1)); }

# answer LINE: types one line that answers all four prompts (and may go
# on), then waits for the result.
answer() {
  wait_for "Px" || return 1
  t send-keys -t test -l "$1"
  t send-keys -t test Enter
  wait_for "5.00"
}

if [ "$set_name" = ctrl-c ]; then
  why="Ctrl-C at the final wait"
  start
  answer "1 2 4 6"
  t send-keys -t test C-c
  status=$(status_after_end)
  [ "$status" = 3 ] && { echo "Ctrl-C gave the key 3"; exit 0; }
  [ "$status" != running ] || { fail "the program neither took Ctrl-C as a key nor ended"; exit 1; }
  echo "the console made Ctrl-C a control event, which ended the program (status $status): not checkable here"
  exit 77
fi

# Each row: the send-keys arguments of one key, its code, why.  Escape goes
# in a send-keys call of its own, so that the terminal does not make it the
# start of a sequence.
rows=(
  "q" 113 "a letter"
  "Enter" 13 "Enter"
  "Escape" 27 "Escape"
  "BSpace" 8 "Backspace"
  "Tab" 9 "Tab"
  "Up" 0 "an arrow"
  "F5" 0 "a function key"
  "DC" 0 "Delete"
  "M-x" 0 "Alt with a key"
  "-l é" 233 "a character below 256 gives its code"
  "-l €" 0 "one from 256 up gives 0"
)
for ((i = 0; i < ${#rows[@]}; i += 3)); do
  why=${rows[i + 2]}
  start
  answer "1 2 4 6" || { fail "no result"; continue; }
  # shellcheck disable=SC2086 # the row's words are send-keys arguments
  t send-keys -t test ${rows[i]}
  status=$(status_after_end)
  [ "$status" = "${rows[i + 1]}" ] || fail "exit status $status, not ${rows[i + 1]}"
  echo "checked: $why"
done

# Each row: an answer line that goes on after the fourth number, why.  What
# follows the number is no key: the program waits for a new one.
lines=(
  "1 2 4 6 9" "text typed after the last number is no key"
  "1 2 4 6 $(printf '%0592d' 0 | tr 0 x)" "nor is the rest of a line longer than the reader's 512 bytes"
)
for ((i = 0; i < ${#lines[@]}; i += 2)); do
  why=${lines[i + 1]}
  start
  answer "${lines[i]}"
  still_running_after_a_while || fail "the program did not wait for a key"
  t send-keys -t test k
  [ "$(status_after_end)" = 107 ] || fail "not ended by the key"
  echo "checked: $why"
done

# The terminal's own suspend key would stop Wine: off, so that Ctrl-Z
# reaches the console, as on Windows.
why="Ctrl-Z then Enter in an answer ends the input: every prompt, 0.00, and the key"
start "stty susp undef;"
wait_for "Px"
t send-keys -t test C-z
t send-keys -t test Enter
wait_for "0.00"
still_running_after_a_while || fail "the program did not wait for a key"
t send-keys -t test k
[ "$(status_after_end)" = 107 ] || fail "not ended by the key"
echo "checked: $why"

why="Ctrl-C while an answer is typed ends the program, with nothing more written"
start
wait_for "Px"
t send-keys -t test -l "12"
wait_for "Px   12"
t send-keys -t test C-c
[ "$(status_after_end)" != running ] || fail "the program did not end"
last_line=$(t capture-pane -p -t test | grep -v -e '^$' -e '^Pane is dead' | tail -1)
[ "$last_line" = "Px   12" ] || fail "the screen ends in '$last_line'"
echo "checked: $why"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
