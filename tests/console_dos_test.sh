#!/usr/bin/env bash
# The DOS program at DOSBox's console, in one headless session per part:
# keys go into the BIOS keyboard buffer before the program starts (at most
# 15), and the text screen, the cursor and what is left in the buffer are
# read from video memory and the BIOS data area after it ends (DOSTOOL.COM,
# dos_tool.cpp).  Rows and columns count from 0 here.
#   console_dos_test.sh PART PROGRAM TOOL
# PART: screen, colours, modes, keys, answers, redirected_output, or memory
# (the start-up's check of the memory DOS gave the program, which a
# resident DOSTOOL makes short).
set -euo pipefail
part=$1
program=$2
tool=$3
here=$(dirname "$0")
source "$here/dosbox.sh"
source "$here/redirected_cases.sh"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
dir=$work/c
dos_folder "$dir" "$program" "$tool"
: >"$dir/EMPTY.TXT"

# Keys as the BIOS gives them: scan code and character.
declare -A key=(
  [1]=0231 [2]=0332 [4]=0534 [6]=0736 [9]=0A39 [space]=3920 [enter]=1C0D
  [a]=1E61 [k]=256B [q]=1071 [x]=2D78 [ctrl-c]=2E03 [ctrl-z]=2C1A
)
# type KEY...: puts the keys into the keyboard buffer.
type_keys() {
  local words=()
  for k in "$@"; do words+=("${key[$k]:-$k}"); done
  step "DOSTOOL.COM KEYS ${words[*]}"
}
# run NAME [REDIRECTIONS]: the program, then its ERRORLEVEL recorded as
# NAME's and the screen dumped to NAME.TXT.
run() {
  step "DISTANCI.COM ${*:2}"
  step "call ST.BAT $1"
  step "DOSTOOL.COM DUMP $1.TXT"
}

failures=0
fail() { echo "FAIL ($why): $*"; failures=$((failures + 1)); }

# What a dump says: the header's fields, a row's text (blanks at its end
# dropped, a control byte as \xNN), and the cells from a row on that are not
# a blank of the given attribute.
header() { head -1 "$dir/$1.TXT" | tr -d '\r'; }
row() {
  perl -ne 'BEGIN { $row = shift } next unless $. == $row + 2; my ($c) = split / /; $_ = pack("H*", $c);
            s/ +$//; s/([\x00-\x1f])/sprintf("\\x%02X", ord $1)/ge; print; exit' "$2" "$dir/$1.TXT"
}
not_blank() {
  perl -ne 'BEGIN { ($from, $attribute) = (shift, shift) } next if $. < $from + 2; s/\r?\n//; my ($c, $a) = split / /;
            for my $i (0 .. length($c) / 2 - 1) {
              my ($ch, $at) = (substr($c, 2 * $i, 2), substr($a, 2 * $i, 2));
              $bad++ unless $ch eq "20" && $at eq $attribute;
            }
            END { print $bad + 0 }' "$2" "$3" "$dir/$1.TXT"
}
status_of() { sed -n "s/^$1 \([0-9]*\)\r\$/\1/p" "$dir/STATUS.TXT"; }

# check_rows NAME ROW TEXT...: rows from ROW on hold the texts.
check_rows() {
  local name=$1 first=$2
  shift 2
  local i=$first
  for text in "$@"; do
    local got
    got=$(row "$name" "$i")
    [ "$got" = "$text" ] || fail "row $i is \"$got\", not \"$text\""
    i=$((i + 1))
  done
}
check_status() { [ "$(status_of "$1")" = "$2" ] || fail "ERRORLEVEL $(status_of "$1"), not $2"; }
check_header() { [ "$(header "$1")" = "$2" ] || fail "columns rows cursor keys-left blink: $(header "$1"), not $2"; }
check_blank_from() { [ "$(not_blank "$1" "$2" "$3")" = 0 ] || fail "$(not_blank "$1" "$2" "$3") cells from row $2 are not blanks of $3"; }

title=".DISTANCIA ENTRE DOS PUNTOS."
ask_p="Ingrese las coordenadaS del punto p:"
ask_q="Ingrese las coordenadaS del punto q:"
label="La distancia entre los dos puntos es:   "

case $part in
screen)
  type_keys 1 enter 2 enter 4 enter 6 enter x
  run SCREEN
  dosbox_session "$dir" RUN.BAT
  why="the 13 rows of the dialogue typed at the console"
  check_rows SCREEN 0 "$title" "" "$ask_p" "Px   1" "Py   2" "" "" "$ask_q" "Qx   4" "Qy   6" "" "" "${label}5.00"
  check_blank_from SCREEN 13 07
  check_header SCREEN "80 25 12 44 0 1"
  check_status SCREEN 120
  ;;
colours)
  # The cursor's cell painted bright white on blue with bit 7 set, the rest
  # of the screen grey on black; the input redirected and empty, standard
  # output to NUL, so that only clrscr touches the screen.
  step "DOSTOOL.COM FILL 58 07"
  step "DOSTOOL.COM PAINT 58 9F"
  run BLINK "< EMPTY.TXT > NUL"
  step "DOSTOOL.COM BLINK 0"
  step "DOSTOOL.COM FILL 58 07"
  step "DOSTOOL.COM PAINT 58 9F"
  run BRIGHT "< EMPTY.TXT > NUL"
  step "DOSTOOL.COM BLINK 1"
  dosbox_session "$dir" RUN.BAT
  why="blink on: the blanks take the cursor's cell's colours without blink"
  check_blank_from BLINK 0 1F
  check_header BLINK "80 25 0 0 0 1"
  check_status BLINK 0
  why="bright backgrounds on: bit 7 is the background's and stays"
  check_blank_from BRIGHT 0 9F
  check_header BRIGHT "80 25 0 0 0 0"
  ;;
modes)
  step "DOSTOOL.COM MODE 1"
  step "DOSTOOL.COM FILL 58 2A"
  run MODE40 "< EMPTY.TXT > NUL"
  step "DOSTOOL.COM MODE 3"
  step "DOSTOOL.COM ROWS50"
  step "DOSTOOL.COM FILL 58 2A"
  run ROWS50 "< EMPTY.TXT > NUL"
  step "DOSTOOL.COM MODE 3"
  dosbox_session "$dir" RUN.BAT
  why="40 columns: every cell cleared, the cursor home, the mode kept"
  check_blank_from MODE40 0 2A
  check_header MODE40 "40 25 0 0 0 1"
  why="50 rows: every cell cleared, the cursor home, the rows kept"
  check_blank_from ROWS50 0 2A
  check_header ROWS50 "80 50 0 0 0 1"
  ;;
keys)
  # Each row: a name, the key (scan code and character), its ERRORLEVEL,
  # why.  The answer x fails the reading at once; the key follows it.
  keys=(
    K1 1E61 97 "a letter"
    K2 0082 130 "é in code page 437, as Alt with 130 on the keypad types it"
    K3 1C0D 13 "Enter"
    K4 011B 27 "Escape"
    K5 4800 0 "the keypad's up arrow: character 0"
    K6 48E0 0 "the grey up arrow: character E0h"
    K7 3B00 0 "F1"
    K8 1E00 0 "Alt with a letter"
    K9 2E03 3 "Ctrl-C, which stops nothing here"
    K10 0E08 8 "Backspace"
    K11 0F09 9 "Tab"
    K12 2C1A 26 "Ctrl-Z"
    K13 8500 0 "F11, which only the enhanced keyboard's functions give"
    K14 0F00 0 "Shift-Tab: character 0"
    K15 00E0 0 "alpha, typed as Alt with 224 on the keypad: character E0h"
    K16 1F13 19 "Ctrl-S, which the BIOS hands over as a key"
    K17 1011 17 "Ctrl-Q"
    K18 2004 4 "Ctrl-D: a control key gives its code"
  )
  for ((i = 0; i < ${#keys[@]}; i += 4)); do
    type_keys x enter "${keys[i + 1]}"
    run "${keys[i]}" "> NUL"
  done
  dosbox_session "$dir" RUN.BAT
  for ((i = 0; i < ${#keys[@]}; i += 4)); do
    why=${keys[i + 3]}
    check_status "${keys[i]}" "${keys[i + 2]}"
    [ "$(header "${keys[i]}" | cut -d' ' -f5)" = 0 ] || fail "keys left in the buffer: $(header "${keys[i]}")"
    echo "checked: $why"
  done
  ;;
answers)
  type_keys 1 space 2 enter 4 enter 6 space 9 enter k
  run TWO
  type_keys 1 enter 2 ctrl-c enter
  run CTRLC
  type_keys 1 enter ctrl-z enter q
  run CTRLZ
  dosbox_session "$dir" RUN.BAT
  why="one line answers two prompts; text after the last number is no key"
  check_rows TWO 0 "$title" "" "$ask_p" "Px   1 2" "Py" "" "$ask_q" "Qx   4" "Qy   6 9" "" "" "${label}5.00"
  check_blank_from TWO 12 07
  check_status TWO 107
  why="Ctrl-C in an answer ends the program at once, with nothing more written"
  check_rows CTRLC 0 "$title" "" "$ask_p" "Px   1" 'Py   2\x03'
  check_blank_from CTRLC 5 07
  check_status CTRLC 3
  why="Ctrl-Z in an answer ends the input: the prompts go on without waiting"
  check_rows CTRLZ 0 "$title" "" "$ask_p" "Px   1" 'Py   \x1A' "" "" "$ask_q" "Qx   Qy" "" "${label}1.00"
  check_blank_from CTRLZ 11 07
  check_status CTRLZ 113
  ;;
redirected_output)
  step "DOSTOOL.COM FILL 58 07"
  type_keys 1 enter 2 enter 4 enter 6 enter x
  run SCR "> OUT.TXT"
  dosbox_session "$dir" RUN.BAT
  why="standard output to a file: the dialogue without echo and no control byte"
  cmp -s "$dir/OUT.TXT" <(redirected_dialogue 5.00) || fail "the file holds: $(od -c "$dir/OUT.TXT" | head -20)"
  why="and the screen cleared all the same, with only the echo of the answers"
  check_rows SCR 0 1 2 4 6
  check_blank_from SCR 4 07
  check_status SCR 120
  ;;
memory)
  # The program needs its image, a stack of 4 KiB and an arena of 16 KiB:
  # with 56 KiB it runs, with 40 KiB it ends at once.  Each DOSTOOL stays
  # resident, so the smaller comes second.
  printf '1 2 4 6\r\n' >"$dir/INPUT.TXT"
  step "DOSTOOL.COM LEAVE 56"
  step "DISTANCI.COM < INPUT.TXT > ENOUGH.TXT"
  step "call ST.BAT ENOUGH"
  step "DOSTOOL.COM LEAVE 40"
  step "DISTANCI.COM < INPUT.TXT > SHORT.TXT"
  step "call ST.BAT SHORT"
  dosbox_session "$dir" RUN.BAT
  why="56 KiB of memory are enough"
  cmp -s "$dir/ENOUGH.TXT" <(redirected_dialogue 5.00) || fail "the output: $(od -c "$dir/ENOUGH.TXT" | head -5)"
  check_status ENOUGH 0
  why="40 KiB are not: ERRORLEVEL 255, and nothing written"
  [ ! -s "$dir/SHORT.TXT" ] || fail "the output: $(od -c "$dir/SHORT.TXT" | head -5)"
  check_status SHORT 255
  ;;
*)
  echo "no part $part"
  exit 2
  ;;
esac
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "checked: $part"
