#!/usr/bin/env bash
# The Windows zip, from a built windows tree: it holds the program, the README
# and the licence, with nothing else; the texts have CR LF line ends; the
# README is Windows' own; the program unpacked from it runs under Wine on a redirected input, writes the
# dialogue and ends with 0 on the exhausted input.
#   zip_test.sh BUILD_DIR        (the windows preset's tree; run by .ci/run)
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

source "$(dirname "$0")/zip_pack.sh"
pack_zip "$build" win64

listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$name/LICENSE.txt" "$name/README.txt" "$name/bin/distancia.exe")
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
instead of
$expected"

unzip -q "$zip" -d "$work/unpacked"
root="$work/unpacked/$name"
! grep -qv $'\r$' "$root/LICENSE.txt" || fail "LICENSE.txt has a line end without CR"
cmp <(tr -d '\r' <"$root/LICENSE.txt") "$(dirname "$0")/../LICENSE" || fail "LICENSE.txt is not the licence"
# The README is Windows' own, in UTF-8 and 79 columns: starting it, the keys,
# the exit status, what differs under Wine; nothing of the other systems,
# nor of a manual page that the zip does not hold.
check_readme "$root/README.txt" UTF-8
check_covers "$root/README.txt" UTF-8 \
  "Start bin\\distancia.exe in a console window" "starting it" \
  "wine bin/distancia.exe" "starting it under Wine" \
  "Enter 13, Escape 27, Backspace 8, Tab 9, Shift-Tab 9" "the keys" \
  "EXIT STATUS" "the exit status" \
  "Ctrl-C and Ctrl-\\ end the program with status 0" "the signal keys at the wait under Wine" \
  "which a shell reports as status 148" "Ctrl-Z suspending Wine" \
  "and 0 under Wine" "Ctrl-C in an answer under Wine"
check_omits "$root/README.txt" UTF-8 \
  "POSIX" "the terminal's section" \
  "DOSBox" "the DOS section" \
  "ERRORLEVEL" "the DOS section" \
  "run again" "the page's section" \
  "man distancia" "a manual page that the zip does not hold" \
  "README.md" "a file that the zip does not hold" \
  "apt-get" "Debian's installation"

# The input ends with the fourth answer: no key is left, so the status is 0.
printf '1\r\n2\r\n4\r\n6\r\n' >"$work/input"
# A run that never reached the program (Wine's start-up ended first) is
# made again: until_started.sh.
status=0
WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= \
  setsid -w bash "$(dirname "$0")/until_started.sh" ".DISTANCIA ENTRE DOS PUNTOS." \
  "$work/input" "$work/output" wine "$root/bin/distancia.exe" || status=$?
[ "$status" = 0 ] || fail "the unpacked program ended with $status on an exhausted input, not 0"
expected_output=$(printf '.DISTANCIA ENTRE DOS PUNTOS.\r\n\r\nIngrese las coordenadaS del punto p:\r\nPx   Py   \r\n\r\nIngrese las coordenadaS del punto q:\r\nQx   Qy   \r\n\r\nLa distancia entre los dos puntos es:   5.00'; echo x)
cmp <(printf '%s' "${expected_output%x}") "$work/output" || fail "the unpacked program's dialogue differs"
echo "the zip holds the program, README.txt and LICENSE.txt; the program runs from it"
