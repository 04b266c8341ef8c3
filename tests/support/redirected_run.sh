# Sourced by the tests of the program with redirected streams.
# run OUTPUT COMMAND...: runs COMMAND on the file $work/input, with no
# terminal of its own, into OUTPUT (its standard error into $work/stderr);
# sets `status`.  With DISTANCIA_REDIRECTION=pipe the input comes through a
# pipe instead, from cat (which a program that stops reading may leave with
# SIGPIPE: the status is the command's).
run() {
  local output=$1
  shift
  status=0
  if [ "${DISTANCIA_REDIRECTION:-file}" = pipe ]; then
    cat "$work/input" | setsid -w "$@" >"$output" 2>"$work/stderr" || status=${PIPESTATUS[1]}
  else
    setsid -w "$@" <"$work/input" >"$output" 2>"$work/stderr" || status=$?
  fi
}
