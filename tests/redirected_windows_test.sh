#!/usr/bin/env bash
# The Windows program under Wine with redirected streams: the dialogue's
# exact bytes, with CR LF line ends, and on every input the same output
# (CR LF aside) and the same exit status as the POSIX build.
#   redirected_windows_test.sh PROGRAM POSIX_PROGRAM CORPUS_DIR LAUNCHER...
set -euo pipefail
program=$1
posix_program=$2
corpus=$3
shift 3
launcher=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The whole redirected output for a given result: prompts side by side, no
# echo, every line end CR LF, none after the result.
dialogue() {
  printf '%s\r\n\r\n%s\r\nPx   Py   \r\n\r\n%s\r\nQx   Qy   \r\n\r\n%s%s' \
    ".DISTANCIA ENTRE DOS PUNTOS." "Ingrese las coordenadaS del punto p:" \
    "Ingrese las coordenadaS del punto q:" "La distancia entre los dos puntos es:   " "$1"
}

source "$(dirname "$0")/redirected_run.sh"

failures=0
fail() { echo "FAIL ($why): $*"; failures=$((failures + 1)); }

# agrees_with_posix: both builds on the input file; the POSIX output with
# every LF made CR LF must be the Windows output, byte for byte.
agrees_with_posix() {
  run "$work/windows" "${launcher[@]}" "$program"
  local windows_status=$status
  run "$work/posix" "$posix_program"
  perl -pe 's/\n/\r\n/' "$work/posix" >"$work/posix-crlf"
  cmp -s "$work/posix-crlf" "$work/windows" ||
    fail "output differs from the POSIX build's: $(cmp "$work/posix-crlf" "$work/windows" 2>&1 || true)"
  [ "$windows_status" = "$status" ] || fail "exit status $windows_status, the POSIX build's $status"
  status=$windows_status
}

# 512 bytes hold the four answers, so the reader takes exactly those and
# the final key is the byte after them.
pad_to_512() { printf '%s%*s' "$1" $((512 - ${#1})) ''; }

# Each row: the input, the result, the exit status, why.
cases=(
  $'1\r\n2\r\n4\r\n6\r\n' 5.00 0 "CR LF lines, as from a Windows text file; input exhausted at the key"
  $'1\n2\n4\n6\n' 5.00 0 "bare LF lines"
  $'1 2\r\n\r\n4\n6' 5.00 0 "mixed, an empty line, no line end at the end"
  $'1\r\n2\r\n4\x1a6\r\n7\r\n' 3.61 0 "Ctrl-Z in mid-input ends it: qy is never read and stays 0"
  "$(pad_to_512 '1 2 4 6')A and more" 5.00 65 "the key is the byte after the 512 the reader took"
  "$(pad_to_512 $'1\r\n2\r\n4\r\n6\r\n')z" 5.00 122 "carriage returns count in the 512 before the key"
  $'1\r\nx\r\n4\r\n6\r\n' 1.00 0 "a failed read: later prompts written, q stays (0, 0)"
  "" 0.00 0 "no input at all: the key wait ends at once with 0"
  $'-1e39 -1e39 1e39 1e39\r\n' 962463819304700558000000000000000000000.0 0 "the largest distance"
)
for ((i = 0; i < ${#cases[@]}; i += 4)); do
  why=${cases[i + 3]}
  printf '%s' "${cases[i]}" >"$work/input"
  agrees_with_posix
  cmp -s "$work/windows" <(dialogue "${cases[i + 1]}") || fail "not the dialogue's bytes: $(od -c "$work/windows" | head -20)"
  [ "$status" = "${cases[i + 2]}" ] || fail "exit status $status, not ${cases[i + 2]}"
  echo "checked: $why"
done

# Further inputs, where only the agreement with the POSIX build is checked.
for file in "$corpus"/*; do
  why="the reader's seed input $(basename "$file")"
  cp "$file" "$work/input"
  agrees_with_posix
  echo "checked: $why"
done

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
