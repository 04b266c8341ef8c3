#!/usr/bin/env bash
# The DOS program in DOSBox with redirected streams: the dialogue's exact
# bytes, with CR LF line ends, and its ERRORLEVEL; and on every input the
# same output (CR LF aside) and the same status as the POSIX build.  All
# inputs run in one DOSBox session.
#   redirected_dos_test.sh PROGRAM POSIX_PROGRAM CORPUS_DIR
source "$(dirname "$0")/../support/test_script.sh"
program=$1
posix_program=$2
corpus=$3
source "$support/dosbox.sh"
source "$support/redirected_cases.sh"
dir=$work/c
dos_folder "$dir" "$program"

# Every input, numbered from 1: its file, why it is there, and for the
# table's rows the result and the status.
count=0
whys=()
results=()
statuses=()
# add_input WHY [RESULT STATUS] <INPUT
add_input() {
  count=$((count + 1))
  local n
  n=$(printf '%04d' "$count")
  cat >"$dir/I$n.TXT"
  step "DISTANCI.COM < I$n.TXT > O$n.TXT"
  step "call ST.BAT $n"
  whys+=("$1")
  results+=("${2-}")
  statuses+=("${3-}")
}

rows=$((${#redirected_cases[@]} / 4))
for ((i = 0; i < ${#redirected_cases[@]}; i += 4)); do
  add_input "${redirected_cases[i + 3]}" "${redirected_cases[i + 1]}" "${redirected_cases[i + 2]}" \
    < <(printf '%s' "${redirected_cases[i]}")
done
for file in "$corpus"/*; do
  add_input "the reader's seed input $(basename "$file")" <"$file"
done
# Generated inputs: numbers of many forms between blanks and line ends of
# both kinds, bad characters, Ctrl-Z, and a key byte or none after them.
perl -e '
  srand(15);
  my @pieces = ("0", "1", "-2.5", ".5", "5.", "+4", "1e3", "7E-05", "3,5", "1.2.3", "1e", "1ex", "abc", "-",
                "1e39", "-1e39", "3.4028235e38", "1e-40", "1e-50", "0e400", "1e-400",
                "123456789012345678901234567890", "0.000000000000000000000000000000000000000000001401298464324817",
                "9" x 40 . "e-350");
  my @gaps = (" ", "\n", "\r\n", "\t", "  \r\n\r\n", "");
  for my $i (1 .. 300) {
    my $text = "";
    $text .= $pieces[rand @pieces] . $gaps[rand @gaps] for 1 .. 1 + int(rand(6));
    $text .= "\x1a" . $pieces[rand @pieces] if rand() < 0.1;
    $text .= chr(int(rand(256))) if rand() < 0.7;
    open(my $f, ">", sprintf("%s/gen%03d", $ARGV[0], $i)) or die;
    binmode $f;
    print $f $text;
  }' "$work"
for file in "$work"/gen*; do
  add_input "the generated input $(basename "$file")" <"$file"
done

started=$(date +%s%N)
dosbox_session "$dir" RUN.BAT 120
echo "$count inputs in one DOSBox session: $((($(date +%s%N) - started) / 1000000)) ms"

for ((i = 1; i <= count; i++)); do
  n=$(printf '%04d' "$i")
  why=${whys[i - 1]}
  status=$(sed -n "s/^$n \([0-9]*\)\r\$/\1/p" "$dir/STATUS.TXT")
  [ -n "$status" ] || { fail "no ERRORLEVEL recorded"; continue; }
  posix_status=0
  setsid -w "$posix_program" <"$dir/I$n.TXT" >"$work/posix" 2>/dev/null || posix_status=$?
  perl -pe 's/\n/\r\n/' "$work/posix" >"$work/posix-crlf"
  cmp -s "$work/posix-crlf" "$dir/O$n.TXT" ||
    fail "output differs from the POSIX build's: $(cmp "$work/posix-crlf" "$dir/O$n.TXT" 2>&1 || true)"
  [ "$status" = "$posix_status" ] || fail "ERRORLEVEL $status, the POSIX build's exit status $posix_status"
  if ((i <= rows)); then
    cmp -s "$dir/O$n.TXT" <(redirected_dialogue "${results[i - 1]}") ||
      fail "not the dialogue's bytes: $(od -c "$dir/O$n.TXT" | head -20)"
    [ "$status" = "${statuses[i - 1]}" ] || fail "ERRORLEVEL $status, not ${statuses[i - 1]}"
    echo "checked: $why"
  fi
done
echo "checked: $((count - rows)) further inputs against the POSIX build"
end_checks
