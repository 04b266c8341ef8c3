#!/usr/bin/env bash
# The harness's rule for a start that never reached the program: started
# again, at most twice, each time said; and never a start in which the
# program ran, whatever it did then.  On the tmux screen test (tmux_pane.sh's
# start_in_pane) and on a redirected run (until_started.sh), with a launcher
# whose first starts fail as Wine's can (flaky_start.sh) and with two
# broken programs (broken_program.cpp): one that writes its dialogue and
# ends without waiting for the key, and one that writes part of its title
# and aborts.  And the screen test leaves no tmux server of its own.
#   harness_test.sh PROGRAM NO_WAIT_PROGRAM PARTIAL_TITLE_PROGRAM [LAUNCHER...]
source "$(dirname "$0")/test_script.sh"
program=$1
broken=$2
partial=$3
shift 3
launcher=("$@")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

retries() { grep -c "started again" "$1" || true; }

# screen PROGRAM FAILING_STARTS: the screen test through a launcher whose
# first FAILING_STARTS starts fail; sets `status`, its output in $work/log;
# fails when a tmux server of the test's own (tmux_pane.sh names them by
# the test's process) is still running after it.
screen() {
  rm -f "$work/count"
  status=0
  bash "$support/../program/screen_test.sh" "$support/../.." "$1" bash "$support/flaky_start.sh" "$work/count" "$2" "${launcher[@]}" \
    >"$work/log" 2>&1 &
  local test_process=$!
  wait "$test_process" || status=$?
  ! pgrep -f -- "-L distancia-$test_process-" >/dev/null ||
    fail "a tmux server of the test is left: $(pgrep -af -- "-L distancia-$test_process-")"
}

why="two failed starts, then the program: started again twice, and it passes"
screen "$program" 2
[ "$status" = 0 ] || fail "status $status: $(cat "$work/log")"
[ "$(retries "$work/log")" = 2 ] || fail "$(retries "$work/log") starts again, not 2: $(cat "$work/log")"
echo "checked: $why"

why="three failed starts: no fourth, and it fails"
screen "$program" 3
[ "$status" = 1 ] || fail "status $status: $(cat "$work/log")"
[ "$(retries "$work/log")" = 2 ] || fail "$(retries "$work/log") starts again, not 2: $(cat "$work/log")"
grep -q "never started" "$work/log" || fail "no word of it: $(cat "$work/log")"
echo "checked: $why"

for row in "$broken:a program that ran and ended without the key" \
  "$partial:a program that wrote part of its title and aborted"; do
  why="${row#*:}: it fails, with no start again"
  screen "${row%%:*}" 0
  [ "$status" = 1 ] || fail "status $status: $(cat "$work/log")"
  [ "$(retries "$work/log")" = 0 ] || fail "started again: $(cat "$work/log")"
  echo "checked: $why"
done

# redirected PROGRAM FAILING_STARTS: until_started.sh on the answers
# 1 2 4 6 through the same launcher; sets `status`, the output in
# $work/output, what it said in $work/log.
printf '1 2 4 6\n' >"$work/input"
redirected() {
  rm -f "$work/count"
  status=0
  bash "$support/until_started.sh" "$work/input" "$work/output" \
    bash "$support/flaky_start.sh" "$work/count" "$2" "${launcher[@]}" "$1" 2>"$work/log" || status=$?
}
ran() { grep -q "5.00$" "$work/output"; }

why="redirected, two failed starts: made again twice, the dialogue and status 0"
redirected "$program" 2
ran && [ "$status" = 0 ] || fail "status $status, the output: $(cat "$work/output")"
[ "$(grep -c "started again" "$work/log")" = 2 ] || fail "it said: $(cat "$work/log")"
echo "checked: $why"

why="redirected, three failed starts: no fourth"
redirected "$program" 3
! ran || fail "a fourth start ran the program"
[ "$(grep -c "started again" "$work/log")" = 2 ] || fail "it said: $(cat "$work/log")"
echo "checked: $why"

why="redirected, a program that ran: its run stands, never made again"
redirected "$broken" 0
[ "$(cat "$work/count")" = 1 ] || fail "started $(cat "$work/count") times"
[ ! -s "$work/log" ] || fail "it said: $(cat "$work/log")"
echo "checked: $why"

why="redirected, a program that wrote part of its title and aborted: its run and status stand"
redirected "$partial" 0
[ "$(cat "$work/count")" = 1 ] || fail "started $(cat "$work/count") times"
[ "$status" != 0 ] || fail "status 0"
! grep -q "started again" "$work/log" || fail "it said: $(cat "$work/log")"
echo "checked: $why"

end_checks
