# Sourced by the tests that drive a program in a tmux pane named `test`,
# after test_script.sh.  The pane is on a tmux server of the test's own,
# ended when the test ends (a test killed outright, as by a CTest timeout,
# leaves it: it has a name of its own, so no later test meets it).
#   t ARGS...              tmux on that server, with no configuration file;
#                          a call that takes more than 10 s fails
#   fresh_server           ends the server in use and makes the next t
#                          start a new one
#   wait_for TEXT          waits until the pane shows TEXT (capture-pane
#                          drops trailing blanks); once its program has ended
#                          without it, or after 10 s, prints the pane and
#                          fails
#   start_in_pane STATUS COMMAND
#                          starts COMMAND, a shell command line that ends in
#                          the program, in a fresh pane `test` (80 by 24, kept
#                          when it ends), with its exit status written into
#                          the file STATUS, and waits until the program's
#                          first output, its title, is on the screen
#
# start_in_pane tells a start that never reached the program from one that
# did: under Wine, the start-up may end (with status 0 or 1) or hang before
# the program runs.  Until any of the title has come, the pane may be
# started again, at most twice, each time with a line that says why; from
# the first part of the title on, whatever happens is the program's, as
# with any start without a retry.  It fails when no start of three showed
# the title, and at once when tmux cannot start the pane.

# tmux's kill-server returns before the server has gone: a command sent
# right after it to the same socket may reach the server that is ending
# ("server exited unexpectedly").  So each new server gets a socket of its
# own, in tmux's own folder (a socket's path has a short limit).
servers=0
server_name() { echo "distancia-$$-$servers"; }
t() { timeout 10 tmux -L "$(server_name)" -f /dev/null "$@"; }
end_server() {
  t kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$(server_name)"
}
at_exit end_server
fresh_server() {
  end_server
  servers=$((servers + 1))
}

wait_for() {
  for _ in $(seq 200); do
    t capture-pane -p -t test | grep -qF -- "$1" && return 0
    if [ "$(t display-message -p -t test '#{pane_dead}')" = 1 ]; then
      # The text may have come with the end, and the "Pane is dead" line
      # may have scrolled it off the top.
      t capture-pane -p -S - -t test | grep -qF -- "$1" && return 0
      echo "the program ended before: $1"; t capture-pane -p -t test; return 1
    fi
    sleep 0.05
  done
  echo "timed out waiting for: $1"; t capture-pane -p -t test; return 1
}

start_in_pane() {
  local status_file=$1 command=$2 attempt why
  for attempt in 1 2 3; do
    fresh_server
    : >"$status_file"
    # One tmux command line: the pane is kept even if the program ends
    # before the next tmux call.
    t new-session -d -s test -x 80 -y 24 "$command; echo \$? >$status_file" \; \
      set-option -t test remain-on-exit on ||
      { echo "tmux could not start the pane"; return 1; }
    why=$(program_on_screen "$status_file") && return 0
    echo "start $attempt: $why; the screen: $(t capture-pane -p -t test | grep -v '^$' | tr '\n' '|')"
    [ "$attempt" = 3 ] || echo "started again: the program never ran"
  done
  return 1
}

# Whether a line of the pane begins as the title does, with its first
# character, ".": the program's first output, however much of it came and
# whatever came after it on the line (a crash's message).  Nothing else a
# start writes begins so: Wine's messages, the shell's, the tests' own
# lines.  The scrollback counts: a pane that ends writes its "Pane is dead"
# below the last row, which scrolls the title off the top.
title_begun() { t capture-pane -p -S - -t test | grep -q '^[.]'; }

# Succeeds once some of the title has come on the screen; otherwise prints
# why not: the start ended first, or 10 s went by.
program_on_screen() {
  for _ in $(seq 200); do
    title_begun && return 0
    if [ -s "$1" ]; then
      # The title may have come with the end.
      title_begun && return 0
      echo "it ended with status $(cat "$1") before any of the title came"
      return 1
    fi
    sleep 0.05
  done
  echo "no title after 10 s"
  return 1
}
