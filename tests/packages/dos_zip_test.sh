#!/usr/bin/env bash
# The DOS zip, from a built dos tree: it holds the program, the README, its
# Spanish LEAME and the licence at its top, with nothing else and no folder;
# every name is 8.3; the texts have CR LF line ends; the README is DOS's
# own, in code page 437 and 79 columns, and covers what a DOS user needs, and
# so does the LEAME, in code page 850; the program
# unpacked from it runs in DOSBox on a redirected
# input, writes the dialogue and ends with ERRORLEVEL 0 on the exhausted
# input.
#   dos_zip_test.sh BUILD_DIR        (the dos preset's tree; run by .ci/run)
source "$(dirname "$0")/../support/test_script.sh"
build=$(realpath "$1")
here=$(dirname "$0")
source "$support/dosbox.sh"
source "$support/redirected_cases.sh"
source "$here/zip_pack.sh"
pack_zip "$build" dos

listed=$(unzip -Z1 "$zip" | sort)
expected=$(printf '%s\n' DISTANCI.COM LEAME.TXT LICENSE.TXT README.TXT)
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
instead of
$expected"
# 8.3: up to eight characters, a point and up to three, of those DOS allows
# in a name (no lower case: DOS would show the names in upper case).
while read -r entry; do
  [[ $entry =~ ^[A-Z0-9_~!#$%\&\'()@^\`{}-]{1,8}(\.[A-Z0-9_~!#$%\&\'()@^\`{}-]{1,3})?/?$ ]] ||
    fail "\"$entry\" is no 8.3 name"
done < <(unzip -Z1 "$zip")

mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
root=$work/unpacked
! grep -qv $'\r$' "$root/LICENSE.TXT" || fail "LICENSE.TXT has a line end without CR"
cmp <(tr -d '\r' <"$root/LICENSE.TXT") "$here/../../LICENSE" || fail "LICENSE.TXT is not the licence"
# The README in code page 437, not UTF-8: no UTF-8 sequence of a lead byte
# and its continuation (which in code page 437 would be a box-drawing or
# Greek character next to an accented letter, none of them in the README),
# and é as code page 437 has it.
check_readme "$root/README.TXT" CP437
check_first_line "$root/README.TXT" CP437 "Text in code page 437."
! LC_ALL=C grep -qP '[\xc2-\xf4][\x80-\xbf]' "$root/README.TXT" || fail "README.TXT holds UTF-8"
LC_ALL=C grep -q $'\x82' "$root/README.TXT" || fail "README.TXT has no é in code page 437 (82h)"
# What a DOS user looks for, whole in the README; and nothing of the other
# systems, nor of a manual page or a file that the zip does not hold.
check_covers "$root/README.TXT" CP437 \
  "mount c" "starting it in DOSBox" \
  "DISTANCI" "the program's name" \
  "Each answer is a decimal number" "the answers" \
  "Enter gives 13, Escape 27, Backspace 8, Tab 9" "the keys and their ERRORLEVELs" \
  "Ctrl-Q 17, Ctrl-S 19" "Ctrl-S and Ctrl-Q" \
  "is 130 in code page 437" "code pages" \
  "that is only when Enter follows" "Ctrl-C under DOSBox" \
  "keeps its first 510 characters" "the longest typed line" \
  "ERRORLEVEL 255" "memory running out" \
  "Keys in DOSBox's line input" "the editing keys in DOSBox's line input"
# LEAME.TXT in code page 850, which has the capital accented vowels that
# code page 437 lacks: Ó as 850 has it (E0h, in DESCRIPCIÓN), é (82h) and ñ
# (A4h) in the places both share, no UTF-8, and the code page named in it.
check_readme "$root/LEAME.TXT" CP850
check_first_line "$root/LEAME.TXT" CP850 "Texto en la página de códigos 850."
! LC_ALL=C grep -qP '[\xc2-\xf4][\x80-\xbf]' "$root/LEAME.TXT" || fail "LEAME.TXT holds UTF-8"
for byte in e0 82 a4; do
  LC_ALL=C grep -q "$(printf "\\x$byte")" "$root/LEAME.TXT" || fail "LEAME.TXT has no $byte in code page 850"
done
check_covers "$root/LEAME.TXT" CP850 \
  "DESCRIPCIÓN" "the description" \
  "LEAME.TXT (lo mismo en español, en la página de códigos 850" "its own code page" \
  "mount c" "starting it in DOSBox" \
  "DISTANCI" "the program's name" \
  "Cada respuesta es un número decimal" "the answers" \
  "Intro da 13, Esc 27, Retroceso 8, Tab 9" "the keys and their ERRORLEVELs" \
  "Ctrl-Q 17, Ctrl-S 19" "Ctrl-S and Ctrl-Q" \
  "es 130 en la página de códigos 437" "code pages" \
  "solo cuando le sigue Intro" "Ctrl-C under DOSBox" \
  "se queda con sus primeros 510 caracteres" "the longest typed line" \
  "ERRORLEVEL 255" "memory running out" \
  "Teclas en la entrada por líneas de DOSBox" "the editing keys in DOSBox's line input" \
  "Ingrese las coordenadaS del punto p:" "the dialogue as the program writes it"
for readme in README.TXT:CP437 LEAME.TXT:CP850; do
  check_omits "$root/${readme%:*}" "${readme#*:}" \
    "POSIX" "the terminal's section" \
    "stty" "the terminal's settings" \
    "Wine" "the Windows section" \
    "run again" "the page's section" \
    "Volver a ejecutar" "the page's section" \
    "man distancia" "a manual page that the zip does not hold" \
    "README.md" "a file that the zip does not hold" \
    "apt-get" "Debian's installation"
done

# The input ends with the fourth answer: no key is left, so the status is 0.
dir=$work/c
dos_folder "$dir" "$root/DISTANCI.COM"
printf '1\r\n2\r\n4\r\n6\r\n' >"$dir/INPUT.TXT"
step "DISTANCI.COM < INPUT.TXT > OUTPUT.TXT"
step "call ST.BAT run"
dosbox_session "$dir" RUN.BAT
[ "$(tr -d '\r' <"$dir/STATUS.TXT")" = "run 0" ] ||
  fail "the unpacked program ended with $(cat "$dir/STATUS.TXT") on an exhausted input, not 0"
cmp <(redirected_dialogue 5.00) "$dir/OUTPUT.TXT" || fail "the unpacked program's dialogue differs"
end_checks "the zip holds DISTANCI.COM, README.TXT, LEAME.TXT and LICENSE.TXT; the program runs from it"
