#!/usr/bin/env bash
# The DOS program at DOSBox's console, in one headless session per part:
# keys go into the BIOS keyboard buffer before the program starts (at most
# 15), or are typed by a resident feeder that refills the buffer at each
# timer tick and each read of a key (any number, with pauses), and the
# text screen, the cursor and what is left in the buffer and the feeder
# are read from video memory and the BIOS data area after it ends
# (DOSTOOL.COM, dos_tool.cpp).  Rows and columns count from 0 here.
#   console_dos_test.sh PART PROGRAM TOOL
# PART: screen, colours, modes, keys, answers, long_lines, line_input,
# raw_console, redirected_output, or memory (the start-up's check of the
# memory DOS gave the program, which a resident DOSTOOL makes short).
source "$(dirname "$0")/../support/test_script.sh"
part=$1
program=$2
tool=$3
source "$support/dosbox.sh"
source "$support/redirected_cases.sh"
dir=$work/c
dos_folder "$dir" "$program" "$tool"
: >"$dir/EMPTY.TXT"

# Keys as the BIOS gives them: scan code and character.
declare -A key=(
  [1]=0231 [2]=0332 [3]=0433 [4]=0534 [6]=0736 [9]=0A39 [space]=3920 [enter]=1C0D
  [a]=1E61 [k]=256B [q]=1071 [x]=2D78 [y]=1579 [z]=2C7A [ctrl-c]=2E03 [ctrl-z]=2C1A
)
words_of() { for k in "$@"; do printf '%s ' "${key[$k]:-$k}"; done; }
# type KEY...: puts the keys into the keyboard buffer.
type_keys() { step "DOSTOOL.COM KEYS $(words_of "$@")"; }
# feed NAME KEY...: the feeder types the keys (Wn: a pause of n ticks);
# its file is NAME.KEY.
feed() {
  words_of "${@:2}" >"$dir/$1.KEY"
  step "DOSTOOL.COM FEED $1.KEY"
}
# line_of LENGTH [last]: the keys of a typed line of LENGTH characters,
# "1 2 4 6", blanks and "xyz" (or, with "last", "1 2 4", blanks and the
# last answer's 6 as the line's last character), and of Enter and k after it.
line_of() {
  local keys=(1 space 2 space 4 space 6) end=(x y z)
  [ "${2:-}" != last ] || { keys=(1 space 2 space 4); end=(6); }
  while [ $((${#keys[@]} + ${#end[@]})) -lt "$1" ]; do keys+=(space); done
  echo "${keys[*]} ${end[*]} enter k"
}
# run NAME [REDIRECTIONS]: the program, then its ERRORLEVEL recorded as
# NAME's and the screen dumped to NAME.TXT.
run() {
  step "DISTANCI.COM ${*:2}"
  step "call ST.BAT $1"
  step "DOSTOOL.COM DUMP $1.TXT"
}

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
# The screen's text from row 0 on, rows joined, blanks at their ends kept.
screen_text() { perl -ne 'next if $. == 1; my ($c) = split / /; print pack("H*", $c)' "$dir/$1.TXT"; }
# What the screen shows after the result's label, up to the next blank.
result_of() { screen_text "$1" | perl -ne 'print $1 if /\Q'"$label"'\E(\S*)/'; }
keys_left() { header "$1" | cut -d' ' -f5; }
check_nothing_left() { [ "$(keys_left "$1")" = 0 ] || fail "keys left in the buffer or the feeder: $(header "$1")"; }
check_result() { [ "$(result_of "$1")" = "$2" ] || fail "the result is \"$(result_of "$1")\", not $2"; }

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
    K15 00E0 224 "alpha in code page 437, typed as Alt with 224 on the keypad: character E0h, scan code 0"
    K16 18E0 224 "O with an acute accent in code page 850, typed as dead acute and Shift-O: E0h with O's scan code"
    K17 23E0 224 "E0h with H's scan code"
    K18 4BE0 0 "the grey left arrow"
    K19 53E0 0 "the grey Delete"
    K20 73E0 0 "Ctrl with the grey left arrow"
    K21 8DE0 0 "Ctrl with the grey up arrow"
    K22 1F13 19 "Ctrl-S, which the BIOS hands over as a key"
    K23 1011 17 "Ctrl-Q"
    K24 2004 4 "Ctrl-D: a control key gives its code"
  )
  for ((i = 0; i < ${#keys[@]}; i += 4)); do
    type_keys x enter "${keys[i + 1]}"
    run "${keys[i]}" "> NUL"
  done
  dosbox_session "$dir" RUN.BAT
  for ((i = 0; i < ${#keys[@]}; i += 4)); do
    why=${keys[i + 3]}
    check_status "${keys[i]}" "${keys[i + 2]}"
    check_nothing_left "${keys[i]}"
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
long_lines)
  # A typed line of up to 510 characters is the line; DOSBox's line input
  # would hand a longer one over in pieces, and the program refuses its
  # keys past the 510th (the bell for each, no echo) up to Enter.  Each line:
  # "1 2 4 6", blanks, "xyz", then Enter and the key k; and lines whose last
  # character is the last answer's, where the line's end must end it (509:
  # its CR fills the read, 510: its CR comes after a full read).
  lengths=(509 510 511 512 513 600)
  for n in "${lengths[@]}"; do
    # shellcheck disable=SC2046
    feed "L$n" $(line_of "$n")
    run "L$n"
  done
  for n in 509 510; do
    # shellcheck disable=SC2046
    feed "D$n" $(line_of "$n" last)
    run "D$n"
  done
  # Ctrl-C among the keys refused, with no Enter after it.
  # shellcheck disable=SC2046
  feed CREFUSED $(line_of 520 | sed 's/ x y z enter k$//') ctrl-c
  run CREFUSED
  dosbox_session "$dir" RUN.BAT 120
  for name in "${lengths[@]/#/L}" D509 D510; do
    n=${name#?}
    why="a typed line of $n characters"
    [ "${name::1}" = L ] || why+=", the last answer at its end"
    check_status "$name" 107
    check_nothing_left "$name"
    check_result "$name" 5.00
    # The line's echo, "Px   " and up to 510 characters, takes rows 3 to
    # 9; the prompts come after its line end, never inside it.
    check_rows "$name" 10 Py
    if [ "${name::1}" = L ]; then
      # The echo ends in what the line kept of "xyz": nothing of the keys
      # refused.
      kept=$((510 - n + 3))
      expected_end=$([ "$kept" -gt 0 ] && printf xyz | cut -c1-"$kept" || true)
      got=$(screen_text "$name" | perl -ne 'print $1 if /6 *(x?y?z?) *Py/')
      [ "$got" = "$expected_end" ] || fail "the line's echo ends in \"$got\" before the prompts, not \"$expected_end\""
    fi
    echo "checked: $why"
  done
  why="Ctrl-C among the keys refused ends the program at once, with nothing more written"
  check_status CREFUSED 3
  check_nothing_left CREFUSED
  check_blank_from CREFUSED 10 07
  ;;
line_input)
  # Keys in DOSBox's line input, in the answer "9 KEY 1": Escape comes as
  # the byte 27, a key without a character as 0 and its scan code (Ctrl-2's
  # is 3, which is no Ctrl-C), alpha as E0h.  Each ends the number 9, and
  # the answers after it fail: 9.00.
  keys=(
    ESC 011B "Escape"
    LEFT 4BE0 "the grey left arrow"
    F3 3D00 "F3, which MS-DOS's line input would take for its template"
    CTRL2 0300 "Ctrl-2, the bytes 0 and 3"
    ALPHA 00E0 "alpha, typed as Alt with 224 on the keypad"
  )
  for ((i = 0; i < ${#keys[@]}; i += 3)); do
    feed "${keys[i]}" 9 "${keys[i + 1]}" 1 enter k
    run "${keys[i]}"
  done
  # Ctrl-C, then nothing for 54 ticks (3 seconds), then Enter; and Ctrl-C
  # taken back by Backspace before Enter.
  feed CTRLC 1 enter 2 ctrl-c W54 enter
  run CTRLC
  feed UNDO 1 enter 2 ctrl-c 0E08 enter 4 enter 6 enter k
  run UNDO
  dosbox_session "$dir" RUN.BAT 120
  for ((i = 0; i < ${#keys[@]}; i += 3)); do
    why="${keys[i + 2]} in an answer"
    check_status "${keys[i]}" 107
    check_result "${keys[i]}" 9.00
    check_nothing_left "${keys[i]}"
    echo "checked: $why"
  done
  why="Ctrl-C in an answer, with Enter 3 seconds later: DOSBox's line input waits for the Enter"
  check_status CTRLC 3
  check_nothing_left CTRLC
  check_rows CTRLC 0 "$title" "" "$ask_p" "Px   1" 'Py   2\x03'
  check_blank_from CTRLC 5 07
  why="Ctrl-C in an answer taken back by Backspace: the dialogue goes on"
  check_status UNDO 107
  check_result UNDO 5.00
  check_nothing_left UNDO
  ;;
raw_console)
  # The console found raw: DOSTOOL MSDOS keeps the raw bit for DOSBox,
  # which drops it, and logs each mode set; DOSTOOL RAW 1 sets it.  The
  # program runs cooked and puts back exactly the word found on each way
  # out: the key, Ctrl-C through int 23h (with MSDOS 1, which calls it for
  # a Ctrl-C read, as MS-DOS does), and Ctrl-C as the byte that DOSBox's
  # line input hands through (MSDOS 0).  The log before the program is F3:
  # RAW's; after it, the program's D3 (cooked) and F3 (the word found).
  for calls in 1 0; do
    dir=$work/raw$calls
    dos_folder "$dir" "$program" "$tool"
    step "DOSTOOL.COM MSDOS $calls"
    step "DOSTOOL.COM RAW 1"
    feed KEY 1 space 2 space 4 space 6 enter k
    run "KEY$calls"
    step "DOSTOOL.COM DEVICE KEY$calls.DEV"
    step "DOSTOOL.COM RAW 1"
    feed CTRLC 1 enter 2 ctrl-c enter
    run "CTRLC$calls"
    step "DOSTOOL.COM DEVICE CC$calls.DEV"
    dosbox_session "$dir" RUN.BAT
  done
  for calls in 1 0; do
    dir=$work/raw$calls
    why="the key, with int 23h $([ $calls = 1 ] && echo "called" || echo "not called") for Ctrl-C"
    check_status "KEY$calls" 107
    # The word's bit 6 (no end of input) is DOSBox's own.
    got=$(tr -d '\r\n' <"$dir/KEY$calls.DEV")
    [ "$got" = "80F3 F3 D3 F3" ] || fail "the word and the modes set: $got, not 80F3 F3 D3 F3"
    why="Ctrl-C $([ $calls = 1 ] && echo "through int 23h" || echo "as a byte in the line")"
    check_status "CTRLC$calls" 3
    got=$(tr -d '\r\n' <"$dir/CC$calls.DEV" | cut -d' ' -f2-)
    [ "$got" = "F3 D3 F3 F3 D3 F3" ] || fail "the modes set: $got, not F3 D3 F3 F3 D3 F3"
    [ $((0x$(cut -c1-4 "$dir/CC$calls.DEV") & 0x20)) != 0 ] || fail "the word after it is not raw: $(cat "$dir/CC$calls.DEV")"
    check_nothing_left "CTRLC$calls"
    echo "checked: $why"
  done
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
end_checks "checked: $part"
