#!/usr/bin/env bash
# The Windows zip, from a built windows tree: it holds the program, the README,
# its Spanish LEAME and the licence, with nothing else; the texts have CR LF
# line ends; the README and the LEAME are Windows' own; the program's PE time
# stamp is the packing's time, not the clock's; the program unpacked from it
# runs under Wine on a redirected input, writes the dialogue and ends with 0
# on the exhausted input.
#   zip_test.sh BUILD_DIR        (the windows preset's tree; run by .ci/run)
source "$(dirname "$0")/../support/test_script.sh"
build=$(realpath "$1")
source "$(dirname "$0")/zip_pack.sh"
pack_zip "$build" win64

listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$name/LEAME.txt" "$name/LICENSE.txt" "$name/README.txt" "$name/bin/distancia.exe")
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
instead of
$expected"

unzip -q "$zip" -d "$work/unpacked"
root="$work/unpacked/$name"
# The program's PE header carries the packing's time, SOURCE_DATE_EPOCH (the
# last commit's when it is not set, as tools/dist.sh sets it), and not the
# clock's, so that the zip made alone is dist/'s: the strip, which rewrites
# that header, reads the time.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}
program=$root/bin/distancia.exe
pe_header=$(od -An -t u4 -j 60 -N 4 "$program" | tr -d ' ')
[ "$(od -An -t x1 -j "$pe_header" -N 4 "$program" | tr -d ' ')" = 50450000 ] || fail "bin/distancia.exe has no PE header"
stamp=$(od -An -t u4 -j $((pe_header + 8)) -N 4 "$program" | tr -d ' ')
[ "$stamp" = "$epoch" ] || fail "bin/distancia.exe's PE time stamp is $stamp, $(date -u -d "@$stamp"), not the packing's time $epoch"
! grep -qv $'\r$' "$root/LICENSE.txt" || fail "LICENSE.txt has a line end without CR"
cmp <(tr -d '\r' <"$root/LICENSE.txt") "$(dirname "$0")/../../LICENSE" || fail "LICENSE.txt is not the licence"
# The README is Windows' own, in UTF-8 and 79 columns: starting it, the keys,
# the exit status, what differs under Wine; nothing of the other systems,
# nor of a manual page that the zip does not hold.
check_readme "$root/README.txt" UTF-8
check_first_line "$root/README.txt" UTF-8 "Text in UTF-8."
check_covers "$root/README.txt" UTF-8 \
  "Start bin\\distancia.exe in a console window" "starting it" \
  "wine bin/distancia.exe" "starting it under Wine" \
  "Enter 13, Escape 27, Backspace 8, Tab 9, Shift-Tab 9" "the keys" \
  "EXIT STATUS" "the exit status" \
  "Ctrl-C and Ctrl-\\ end the program with status 0" "the signal keys at the wait under Wine" \
  "which a shell reports as status 148" "Ctrl-Z suspending Wine" \
  "and 0 under Wine" "Ctrl-C in an answer under Wine"
# LEAME.txt is the same in Spanish, from the Spanish manual page.
check_readme "$root/LEAME.txt" UTF-8
check_first_line "$root/LEAME.txt" UTF-8 "Texto en UTF-8."
check_covers "$root/LEAME.txt" UTF-8 \
  "Inicie bin\\distancia.exe en una ventana de consola" "starting it" \
  "wine bin/distancia.exe" "starting it under Wine" \
  "Intro 13, Esc 27, Retroceso 8, Tab 9, Mayús-Tab 9" "the keys" \
  "ESTADO DE SALIDA" "the exit status" \
  "Ctrl-C y Ctrl-\\ terminan el programa con estado 0" "the signal keys at the wait under Wine" \
  "de lo que el shell informa como estado 148" "Ctrl-Z suspending Wine" \
  "y 0 en Wine" "Ctrl-C in an answer under Wine" \
  "Ingrese las coordenadaS del punto p:" "the dialogue as the program writes it"
for readme in README.txt LEAME.txt; do
  check_omits "$root/$readme" UTF-8 \
    "POSIX" "the terminal's section" \
    "DOSBox" "the DOS section" \
    "ERRORLEVEL" "the DOS section" \
    "run again" "the page's section" \
    "Volver a ejecutar" "the page's section" \
    "man distancia" "a manual page that the zip does not hold" \
    "README.md" "a file that the zip does not hold" \
    "apt-get" "Debian's installation"
done

# The input ends with the fourth answer: no key is left, so the status is 0.
printf '1\r\n2\r\n4\r\n6\r\n' >"$work/input"
# A run that never reached the program (Wine's start-up ended first) is
# made again: until_started.sh.
status=0
WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= \
  setsid -w bash "$support/until_started.sh" \
  "$work/input" "$work/output" wine "$root/bin/distancia.exe" || status=$?
[ "$status" = 0 ] || fail "the unpacked program ended with $status on an exhausted input, not 0"
expected_output=$(printf '.DISTANCIA ENTRE DOS PUNTOS.\r\n\r\nIngrese las coordenadaS del punto p:\r\nPx   Py   \r\n\r\nIngrese las coordenadaS del punto q:\r\nQx   Qy   \r\n\r\nLa distancia entre los dos puntos es:   5.00'; echo x)
cmp <(printf '%s' "${expected_output%x}") "$work/output" || fail "the unpacked program's dialogue differs"
end_checks "the zip holds the program, README.txt, LEAME.txt and LICENSE.txt; the program runs from it"
