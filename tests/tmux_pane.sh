# Sourced by the tests that drive a program in a tmux pane named `test`, on
# a tmux server of the test's own, named by `socket` (set it first).
#   t ARGS...        tmux on that server, with no configuration file
#   wait_for TEXT    waits until the pane shows TEXT (capture-pane drops
#                    trailing blanks); after 10 s prints the pane and fails

t() { tmux -L "$socket" -f /dev/null "$@"; }

wait_for() {
  for _ in $(seq 200); do
    t capture-pane -p -t test | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "timed out waiting for: $1"; t capture-pane -p -t test; return 1
}
