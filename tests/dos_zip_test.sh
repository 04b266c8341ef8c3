#!/usr/bin/env bash
# The DOS zip, from a built dos tree: it holds the program, the README and
# the licence at its top, with nothing else and no folder; every name is
# 8.3; the texts have CR LF line ends and the README is in code page 437,
# not UTF-8; the program unpacked from it runs in DOSBox on a redirected
# input, writes the dialogue and ends with ERRORLEVEL 0 on the exhausted
# input.
#   dos_zip_test.sh BUILD_DIR        (the dos preset's tree; run by .ci/run)
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$0")
source "$here/dosbox.sh"
source "$here/redirected_cases.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

source "$(dirname "$0")/zip_pack.sh"
pack_zip "$build" dos

listed=$(unzip -Z1 "$zip" | sort)
expected=$(printf '%s\n' DISTANCI.COM LICENSE.TXT README.TXT)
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
for text in README.TXT LICENSE.TXT; do
  # grep sees the lines between LFs: each must end with its CR.
  ! grep -qv $'\r$' "$root/$text" || fail "$text has a line end without CR"
done
cmp <(tr -d '\r' <"$root/LICENSE.TXT") "$here/../LICENSE" || fail "LICENSE.TXT is not the licence"
# Code page 437, not UTF-8: no UTF-8 sequence of a lead byte and its
# continuation (which in code page 437 would be a box-drawing or Greek
# character next to an accented letter, none of them in the README), and
# é as code page 437 has it.
! LC_ALL=C grep -qP '[\xc2-\xf4][\x80-\xbf]' "$root/README.TXT" || fail "README.TXT holds UTF-8"
LC_ALL=C grep -q $'\x82' "$root/README.TXT" || fail "README.TXT has no é in code page 437 (82h)"
# The README line by line: its lines of ASCII alone as they are, and as
# many lines.
perl -e 'open(my $md, "<", $ARGV[0]) or die; open(my $txt, "<", $ARGV[1]) or die;
  my @md = <$md>; my @txt = <$txt>; s/\r?\n$// for @md, @txt;
  die "lines: ".@txt.", not ".@md."\n" unless @md == @txt;
  for my $i (0 .. $#md) { die "line ".($i + 1).": $txt[$i]\n" if $md[$i] =~ /^[\x00-\x7f]*$/ && $md[$i] ne $txt[$i] }' \
  "$here/../README.md" "$root/README.TXT" || fail "README.TXT is not the README"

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
echo "the zip holds DISTANCI.COM, README.TXT and LICENSE.TXT; the program runs from it"
