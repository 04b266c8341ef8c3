#!/usr/bin/env bash
# The screen that a person sees, in a real terminal emulator (tmux): typed
# answers echoed, the 13 rows of the dialogue from the top of a cleared
# screen, the cursor left after the result, the key's code as exit status.
# The rows are the dialogue that the README and the manual page show: the
# README's as it stands, the manual page's as man shows it through a pager
# that squeezes blank lines (less -s; cat -s squeezes them the same way).
#   screen_test.sh SOURCE_DIR PROGRAM [LAUNCHER...]
source "$(dirname "$0")/../support/test_script.sh"
source_dir=$1
program=$2
shift 2
launcher="$*"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

source "$support/tmux_pane.sh"
status_file=$work/status

# Something on the screen before the program starts, for clrscr to clear.
# The shell around the program keeps its exit status: tmux's own
# pane_dead_status is sometimes lost when a pane's process ends.
start_in_pane "$status_file" "printf 'left over\nfrom before\n'; $launcher $program" ||
  { echo "the program never started"; exit 1; }

wait_for "Px"
t send-keys -t test 1 Enter; wait_for "Py"
t send-keys -t test 2 Enter; wait_for "Qx"
t send-keys -t test 4 Enter; wait_for "Qy"
t send-keys -t test 6 Enter; wait_for "5.00"

expected=".DISTANCIA ENTRE DOS PUNTOS.

Ingrese las coordenadaS del punto p:
Px   1
Py   2


Ingrese las coordenadaS del punto q:
Qx   4
Qy   6


La distancia entre los dos puntos es:   5.00"
screen=$(t capture-pane -p -t test)
if [ "$screen" != "$expected" ]; then
  echo "screen differs:"; diff <(echo "$expected") <(echo "$screen") || true; exit 1
fi

# The dialogue as a document shows it: the lines from the title to the
# result, without their common indentation, and without the row numbers
# if every line has one (1 to 13 in turn).
dialogue_shown() {
  perl -e 'my @lines; while (<STDIN>) { s/\s+$//; push @lines, $_ if /DISTANCIA ENTRE DOS PUNTOS/ .. /La distancia entre/ }
    my ($indent) = sort { $a <=> $b } map { /^( *)/; length $1 } grep { /\S/ } @lines;
    s/^ {$indent}// for @lines;
    my $row = 0;
    if (!grep { $row++; !/^ *$row(  |$)/ } @lines) { s/^ *\d+( {2}|$)// for @lines }
    print "$_\n" for @lines'
}
readme_dialogue=$(dialogue_shown <"$source_dir/README.md")
manual_dialogue=$(groff -man -Tutf8 -P-cbou -rLL=78n "$source_dir/doc/distancia.1" | cat -s | dialogue_shown)
for document in readme manual; do
  shown=${document}_dialogue
  if [ "${!shown}" != "$screen" ]; then
    echo "the $document's dialogue is not the screen:"; diff <(echo "$screen") <(echo "${!shown}") || true; exit 1
  fi
done
cursor=$(t display-message -p -t test '#{cursor_x},#{cursor_y}')
[ "$cursor" = "44,12" ] || { echo "cursor at $cursor, not right after the result on row 13"; exit 1; }

t send-keys -t test x
status=
for _ in $(seq 200); do
  status=$(cat "$status_file")
  [ -n "$status" ] && break
  sleep 0.05
done
[ "$status" = 120 ] || { echo "exit status $status, not 120 (x)"; exit 1; }
echo "screen, cursor and exit status as expected"
