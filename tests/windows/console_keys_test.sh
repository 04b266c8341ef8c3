#!/usr/bin/env bash
# The final key at a console in a real terminal emulator (tmux), as a
# person types it: the exit status is the key's code.  For a build whose
# console sits behind a terminal (Wine's), so every key is what the
# terminal sends and the console makes of it.
#   console_keys_test.sh typed|ctrl-c|ctrl-z|ctrl-backslash PROGRAM [LAUNCHER...]
#     typed           the keys that arrive as key events, a Ctrl-C in the
#                     line input, text typed after the last number
#     ctrl-c, ctrl-z, ctrl-backslash
#                     that key at the final wait, at a terminal whose
#                     signal keys are on: passes when it is the key (3, 26,
#                     28); skips (77) on the status that the terminal's
#                     signal gives under Wine, which leaves these keys to
#                     the terminal; fails on anything else
source "$(dirname "$0")/../support/test_script.sh"
set_name=$1
program=$2
shift 2
launcher="$*"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

# Keys beyond ASCII travel as UTF-8 from tmux to the console.
export LC_ALL=C.UTF-8
source "$support/tmux_pane.sh"

# Starts the program in a fresh pane, after the shell commands $1 if any,
# and waits for its title (tmux_pane.sh's start_in_pane, which starts again
# a start in which the program never ran); the shell around it keeps its
# status.
start() { start_in_pane "$work/status" "${1:-} $launcher $program"; }

# The program's exit status once it has ended, or "running" after 5 s.
outcome() {
  for _ in $(seq 100); do
    [ -s "$work/status" ] && { cat "$work/status"; return; }
    sleep 0.05
  done
  echo running
}

# Whether the program still waits for its key after a while: not ended, and
# its result (by default 5.00) the last thing on the screen.
still_waiting() {
  sleep 0.5
  [ ! -s "$work/status" ] &&
    [ "$(t capture-pane -p -t test | grep -v '^$' | tail -1)" = "La distancia entre los dos puntos es:   ${1:-5.00}" ]
}

# answer LINE: types one line that answers all four prompts (and may go
# on), then waits for the result.
answer() {
  wait_for "Px" || return 1
  t send-keys -t test -l "$1"
  t send-keys -t test Enter
  wait_for "5.00"
}

# The signal keys reach the program as they reach a person's: from a shell
# with job control, which puts it in a process group of its own (in the
# pane's own group, which has no parent shell, the terminal would drop the
# suspend signal).  What the terminal's signals make of the program under
# Wine: Ctrl-C and Ctrl-\ end it with 0, Ctrl-Z stops it, and the shell
# reports that as 148 (128 + SIGTSTP).
if [ "$set_name" != typed ]; then
  case $set_name in
    ctrl-c) key=C-c code=3 by_signal=0 ;;
    ctrl-z) key=C-z code=26 by_signal=148 ;;
    ctrl-backslash) key="C-\\" code=28 by_signal=0 ;;
    *) echo "no such set: $set_name"; exit 2 ;;
  esac
  why="$set_name at the final wait"
  start "set -m;" || { fail "the program never started"; exit 1; }
  answer "1 2 4 6" || { fail "no result"; exit 1; }
  still_waiting || { fail "the program was not waiting for its key"; exit 1; }
  t send-keys -t test "$key"
  result=$(outcome)
  [ "$result" = "$code" ] && { echo "$set_name gave the key $code"; exit 0; }
  [ "$result" = "$by_signal" ] || { fail "$result, neither the key $code nor $by_signal"; exit 1; }
  echo "the terminal made $set_name a signal, so the console never saw the key (status $result): not checkable here"
  exit 77
fi

# Each row: the send-keys arguments of one key, its code, why.  Escape goes
# in a send-keys call of its own, so that the terminal does not make it the
# start of a sequence.  The terminal's own suspend and quit keys are off
# for these rows, so that Ctrl-Z and Ctrl-\ reach the console, as on
# Windows.
rows=(
  "q" 113 "a letter"
  "Enter" 13 "Enter"
  "Escape" 27 "Escape"
  "BSpace" 8 "Backspace"
  "Tab" 9 "Tab"
  "BTab" 9 "Shift-Tab: the console gives it as Tab with Shift"
  "Up" 0 "an arrow"
  "F5" 0 "a function key"
  "DC" 0 "Delete"
  "M-x" 0 "Alt with a key"
  "C-M-a" 0 "Ctrl+Alt with a letter: Alt with a key, not its control code"
  "C-z" 26 "Ctrl-Z"
  "C-\\" 28 "Ctrl-\\"
  "C-d" 4 "Ctrl-D: a control key gives its code"
  "-l é" 233 "a character below 256 gives its code"
  "-l €" 0 "one from 256 up gives 0"
)
for ((i = 0; i < ${#rows[@]}; i += 3)); do
  why=${rows[i + 2]}
  start "stty susp undef quit undef;" || { fail "the program never started"; continue; }
  answer "1 2 4 6" || { fail "no result"; continue; }
  # shellcheck disable=SC2086 # the row's words are send-keys arguments
  t send-keys -t test ${rows[i]}
  result=$(outcome)
  [ "$result" = "${rows[i + 1]}" ] || fail "$result, not ${rows[i + 1]}"
  echo "checked: $why"
done

# What follows the last number is no key: the program waits for a new one.
why="text typed after the last number is no key"
start || fail "the program never started"
answer "1 2 4 6 9"
still_waiting || fail "the program did not wait for a key"
t send-keys -t test k
[ "$(outcome)" = 107 ] || fail "not ended by the key"
echo "checked: $why"

# The terminal's own suspend key would make Ctrl-Z a signal: off, so that
# Ctrl-Z reaches the console, as on Windows.
why="Ctrl-Z then Enter in an answer ends the input: every prompt, 0.00, and the key"
start "stty susp undef;" || fail "the program never started"
wait_for "Px"
t send-keys -t test C-z
t send-keys -t test Enter
wait_for "0.00"
still_waiting 0.00 || fail "the program did not wait for a key"
t send-keys -t test k
[ "$(outcome)" = 107 ] || fail "not ended by the key"
echo "checked: $why"

why="Ctrl-C while an answer is typed ends the program, with nothing more written"
start || fail "the program never started"
wait_for "Px"
t send-keys -t test -l "12"
wait_for "Px   12"
t send-keys -t test C-c
# Under Wine the terminal makes Ctrl-C a signal, which ends Wine with 0.
[ "$(outcome)" = 0 ] || fail "the program did not end with 0"
last_line=$(t capture-pane -p -t test | grep -v -e '^$' -e '^Pane is dead' | tail -1)
[ "$last_line" = "Px   12" ] || fail "the screen ends in '$last_line'"
echo "checked: $why"

end_checks
