#!/usr/bin/env bash
# The module under its Node runner with a standard input that another
# program left non-blocking: a pipe whose read end has O_NONBLOCK, written
# only half a second after the start, so that the first read finds it empty
# (EAGAIN) and must wait, as the native build's reads do.  The input is one
# write, a 512-byte block of the answers and then the key, so that what the
# program makes of it does not depend on when the reads come.  The same
# output byte for byte and the same exit status as the native build's.
#   nonblocking_input_test.sh PROGRAM NATIVE_PROGRAM LAUNCHER...
set -euo pipefail
program=$1
native_program=$2
shift 2
launcher=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The input, which cat writes in one write(2) (a shell's printf may not).
printf '1 2 4 6\n%504sk' '' >"$work/input"

# Runs its arguments on the late input, into $1.out and $1.status (the
# program's own status: the writer may find the reader gone).
run() {
  local name=$1
  shift
  set +e
  { sleep 0.5; cat "$work/input"; } |
    { perl -MFcntl -e 'fcntl(STDIN, F_SETFL, fcntl(STDIN, F_GETFL, 0) | O_NONBLOCK) or die "fcntl: $!\n"'
      "$@"; } >"$work/$name.out"
  echo "${PIPESTATUS[1]}" >"$work/$name.status"
  set -e
}
run native "$native_program"
run module "${launcher[@]}" "$program"

failed=0
if ! cmp -s "$work/native.out" "$work/module.out"; then
  echo "FAIL: the output differs from the native build's"
  diff <(od -c "$work/native.out") <(od -c "$work/module.out") || true
  failed=1
fi
if ! cmp -s "$work/native.status" "$work/module.status"; then
  echo "FAIL: exit status $(cat "$work/module.status"), the native build's $(cat "$work/native.status")"
  failed=1
fi
# The native build reads all four answers.
if ! grep -q '5\.00' "$work/native.out"; then
  echo "FAIL: the native build's output has no 5.00"
  failed=1
fi
[ $failed = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $failed
