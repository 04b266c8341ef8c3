#!/usr/bin/env bash
# Runs a program under Wine, started again where Wine's start-up failed
# before the program ran: the program's own first output is the mark.
#   until_started.sh INPUT OUTPUT COMMAND...
# runs COMMAND with standard input from the file INPUT and standard output
# into the file OUTPUT (- : into a scratch file, printed at the end), and
# exits with its status.  A run that wrote nothing to standard output never
# reached the program (Wine's own messages go to standard error, and the
# program's first write, its title or a test program's first line, comes
# before anything else it does) and is made again, at most twice, each time
# with a line on standard error saying why.  Once any byte has come, the run
# stands, whatever follows: a program that ran and failed is never run
# again.  Standard error goes to OUTPUT.err (with -, to standard error).
set -uo pipefail
input=$1
output=$2
shift 2

target=$output
[ "$output" = - ] && target=$(mktemp)
errors=$target.err
[ "$output" = - ] && errors=/dev/stderr
status=0
for attempt in 1 2 3; do
  status=0
  "$@" <"$input" >"$target" 2>"$errors" || status=$?
  [ -s "$target" ] && break
  [ "$attempt" = 3 ] && break
  echo "start $attempt of $*: ended with status $status before any output: Wine's start-up," \
    "not the program; started again" >&2
done
if [ "$output" = - ]; then
  cat "$target"
  rm -f "$target"
fi
exit "$status"
