#!/usr/bin/env bash
# The Windows zip, from a built windows tree: it holds the program, the README
# and the licence, with nothing else; the texts have CR LF line ends; the
# program unpacked from it runs under Wine on a redirected input, writes the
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
for text in README.txt LICENSE.txt; do
  # grep sees the lines between LFs: each must end with its CR.
  ! grep -qv $'\r$' "$root/$text" || fail "$text has a line end without CR"
done
cmp <(tr -d '\r' <"$root/LICENSE.txt") "$(dirname "$0")/../LICENSE" || fail "LICENSE.txt is not the licence"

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
