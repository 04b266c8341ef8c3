# The frame of every test script; sourced first, before the script takes
# its arguments:
#     source "$(dirname "$0")/../support/test_script.sh"
# It turns on bash's strict mode (set -euo pipefail: an unset variable, a
# failed command or a failed part of a pipe ends the script with a
# failure), and gives:
#   support            this folder, where the rest of the harness is
#   work               a scratch folder of the script's own, removed when the
#                      script ends, however it ends (kept when KEEP is set,
#                      for a look at it afterwards)
#   at_exit COMMAND    runs the shell command COMMAND when the script ends,
#                      before the scratch folder goes (a tmux server ended,
#                      a package purged); a failure of COMMAND is ignored
#   why                the check under way, which fail names: set it before
#                      each check
#   fail TEXT...       reports a failed check, "FAIL (why): TEXT", and goes
#                      on, so that the script reports every failed check
#   abort TEXT...      reports a failed check and ends the script at once,
#                      where nothing after it could be checked
#   end_checks [TEXT]  the script's last line: after any failed check, prints
#                      their count and exits 1; otherwise prints TEXT, if
#                      given, and exits 0
#   second_tree NAME   for a test that builds twice, the second time in a
#                      clone of the last commit elsewhere: aborts when the
#                      tree in the current directory has changes not
#                      committed (the clone would not hold them); otherwise
#                      sets `second` to a new folder, removed when the
#                      script ends, on another file system than this tree
#                      where /dev/shm gives one (a directory's st_size is
#                      the file system's: 4096 on ext4, a few dozen bytes
#                      on tmpfs)
set -euo pipefail
support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
exit_commands=()
at_exit() { exit_commands+=("$1"); }
# The EXIT trap: the script's status stays the one it ended with.
end_of_script() {
  local command
  for command in "${exit_commands[@]}"; do eval "$command" || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$work" || true
}
trap end_of_script EXIT

failures=0
fail() {
  echo "FAIL${why:+ ($why)}: $*"
  failures=$((failures + 1))
}
abort() {
  fail "$@"
  exit 1
}
end_checks() {
  [ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
  [ $# = 0 ] || echo "$*"
  exit 0
}
second_tree() {
  git diff --quiet HEAD -- ||
    abort "this tree has changes not committed, and the second build is a clone of the last commit: commit them first"
  local elsewhere=${TMPDIR:-/tmp}
  if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" != "$(stat -f -c %T .)" ]; then
    elsewhere=/dev/shm
  fi
  second=$(mktemp -d "$elsewhere/distancia-$1.XXXXXX")
  at_exit 'rm -rf "$second"'
}
