#!/usr/bin/env bash
# The harness's rule for a start that never reached the program: started
# again, at most twice, each time said; and never a start in which the
# program ran, whatever it did then.  On the tmux screen test (tmux_pane.sh's
# start_in_pane) and on a redirected run (until_started.sh), with a launcher
# whose first starts fail as Wine's can (flaky_start.sh) and with a broken
# program that writes its dialogue and ends without waiting for the key
# (no_wait_program.cpp).
#   harness_test.sh PROGRAM BROKEN_PROGRAM [LAUNCHER...]
source "$(dirname "$0")/test_script.sh"
program=$1
broken=$2
shift 2
launcher=("$@")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

retries() { grep -c "started again" "$1" || true; }

# screen PROGRAM FAILING_STARTS: the screen test through a launcher whose
# first FAILING_STARTS starts fail; sets `status`, its output in $work/log.
screen() {
  rm -f "$work/count"
  status=0
  bash "$support/../program/screen_test.sh" "$support/../.." "$1" bash "$support/flaky_start.sh" "$work/count" "$2" "${launcher[@]}" \
    >"$work/log" 2>&1 || status=$?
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

why="a program that ran and ended without the key: it fails, with no start again"
screen "$broken" 0
[ "$status" = 1 ] || fail "status $status: $(cat "$work/log")"
[ "$(retries "$work/log")" = 0 ] || fail "started again: $(cat "$work/log")"
echo "checked: $why"

# redirected PROGRAM FAILING_STARTS: until_started.sh on the answers
# 1 2 4 6 through the same launcher; sets `status`, the output in
# $work/output, what it said in $work/log.
printf '1 2 4 6\n' >"$work/input"
redirected() {
  rm -f "$work/count"
  status=0
  bash "$support/until_started.sh" ".DISTANCIA ENTRE DOS PUNTOS." "$work/input" "$work/output" \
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

end_checks
