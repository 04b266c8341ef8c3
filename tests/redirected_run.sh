# Sourced by the tests of the program with redirected streams.
# run OUTPUT COMMAND...: runs COMMAND on the file $work/input, with no
# terminal of its own, into OUTPUT (its standard error into $work/stderr);
# sets `status`.
run() {
  local output=$1
  shift
  status=0
  setsid -w "$@" <"$work/input" >"$output" 2>"$work/stderr" || status=$?
}
