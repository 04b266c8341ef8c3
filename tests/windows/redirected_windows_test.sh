#!/usr/bin/env bash
# The Windows program under Wine with redirected streams: the dialogue's
# exact bytes, with CR LF line ends, and on every input the same output
# (CR LF aside) and the same exit status as the POSIX build.
#   redirected_windows_test.sh PROGRAM POSIX_PROGRAM CORPUS_DIR LAUNCHER...
source "$(dirname "$0")/../support/test_script.sh"
program=$1
posix_program=$2
corpus=$3
shift 3
launcher=("$@")
source "$support/redirected_cases.sh"
source "$support/redirected_run.sh"

# agrees_with_posix: both builds on the input file; the POSIX output with
# every LF made CR LF must be the Windows output, byte for byte.  A run
# under Wine that never reached the program is made again (until_started.sh;
# the program's title is its first output, whatever the input).
agrees_with_posix() {
  local windows_status=0
  setsid -w bash "$support/until_started.sh" \
    "$work/input" "$work/windows" "${launcher[@]}" "$program" || windows_status=$?
  run "$work/posix" "$posix_program"
  perl -pe 's/\n/\r\n/' "$work/posix" >"$work/posix-crlf"
  cmp -s "$work/posix-crlf" "$work/windows" ||
    fail "output differs from the POSIX build's: $(cmp "$work/posix-crlf" "$work/windows" 2>&1 || true)"
  [ "$windows_status" = "$status" ] || fail "exit status $windows_status, the POSIX build's $status"
  status=$windows_status
}

for ((i = 0; i < ${#redirected_cases[@]}; i += 4)); do
  why=${redirected_cases[i + 3]}
  printf '%s' "${redirected_cases[i]}" >"$work/input"
  agrees_with_posix
  cmp -s "$work/windows" <(redirected_dialogue "${redirected_cases[i + 1]}") || fail "not the dialogue's bytes: $(od -c "$work/windows" | head -20)"
  [ "$status" = "${redirected_cases[i + 2]}" ] || fail "exit status $status, not ${redirected_cases[i + 2]}"
  echo "checked: $why"
done

# Further inputs, where only the agreement with the POSIX build is checked.
for file in "$corpus"/*; do
  why="the reader's seed input $(basename "$file")"
  cp "$file" "$work/input"
  agrees_with_posix
  echo "checked: $why"
done

end_checks
