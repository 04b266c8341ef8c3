#!/usr/bin/env bash
# The program built for another processor, run under its emulator with
# redirected streams, against the native build of the same sources: on the
# reader's seed inputs and on generated ones, the same output byte for byte
# and the same exit status.  The generated inputs sit where processors part
# ways: coordinates on and beside the midpoint of two neighbouring singles,
# the overflow and underflow limits, distances on a half cent (where a
# binary fraction has one) and near it, and beyond 10^16 (where the digits
# stop), differences that one rounding and two round apart, sums of squares
# and roots next to a rounding boundary, long answers across the 512-byte
# block, plain random decimals, and the shared table of redirected_cases.sh.
#   redirected_emulated_test.sh PROGRAM NATIVE_PROGRAM CORPUS_DIR LAUNCHER...
# Both read the input from a file, or through a pipe with
# DISTANCIA_REDIRECTION=pipe (redirected_run.sh).
source "$(dirname "$0")/../support/test_script.sh"
program=$1
native_program=$2
corpus=$3
shift 3
launcher=("$@")

# The generated inputs, one file each, the same on every run (a fixed seed).
mkdir "$work/generated"
perl - "$work/generated" <<'EOF'
use strict;
use warnings;
my $dir = shift;
srand(16);
my $count = 0;
sub input { open(my $f, '>', sprintf('%s/%03d', $dir, $count++)) or die; print $f @_; close $f; }
sub pick { $_[int(rand(@_))] }
sub digits { join '', map { int(rand(10)) } 1 .. $_[0] }

# A random decimal in any of the reader's forms.
sub decimal {
    my $int = digits(int(rand(8)));
    my $frac = rand() < 0.7 ? '.' . digits(int(rand(12))) : '';
    $int = '0' if $int eq '' && ($frac eq '' || $frac eq '.');
    my $exp = rand() < 0.5 ? pick('e', 'E') . pick('', '+', '-') . int(rand(46)) : '';
    return pick('', '-', '+') . $int . $frac . $exp;
}

# Exact decimal text of a double (every binary fraction ends in decimal).
sub exact { my $text = sprintf('%.200e', $_[0]); $text =~ s/0+e/e/; $text =~ s/\.e/e/; return $text; }

# The midpoint of a random single and the next one up (exact in double),
# and the decimals just above and just below it.
sub single_midpoints {
    my $bits = int(rand(0x7f000000));
    my ($low, $high) = map { unpack('f', pack('L', $_)) } $bits, $bits + 1;
    my $middle = exact(($low + $high) / 2);
    (my $above = $middle) =~ s/e/1e/;
    (my $below = $middle) =~ s/(\d)(e)/($1 - 1) . '9' . $2/e if $middle =~ /\.\d*[1-9]e/;
    return ($middle, $above, $below // $middle);
}

input(join(" ", map { decimal() } 1 .. 4), "\n") for 1 .. 150;
for (1 .. 50) { my @m = single_midpoints(); input(join("\n", $m[0], pick(@m), $m[1], $m[2]), "\n"); }
for my $limit ('3.4028235e38', '3.40282356779733661637539395458142568448e38', '3.4028236e38', '1e39',
    '1.40129846432481707092372958328991613128e-45', '7.00649232162408535461864791644958065640e-46', '7e-46',
    '1.1754943508222875e-38', '1.1754942e-38') {
    input("0 0 $limit 0\n");
    input("-$limit $limit $limit -$limit\n");
}
# Distances of a few cents and a half, scaled by 3-4-5 triangles and not.
for (1 .. 40) {
    my $cents = int(rand(100000)) . '.' . digits(2) . '5' . pick('', '0', '1', '9' x 8, '0' x 8 . '1');
    my $scale = pick(1, 3, 0.5, 7);
    input(pick("0 0 $cents 0\n", "$cents 0 0 0\n", "0 -$cents 0 0\n", "1 1 1 " . ($cents + 1) . "\n",
        sprintf("0 0 %.9g %.9g\n", 3 * $cents / 5 * $scale, 4 * $cents / 5 * $scale)));
}
# Differences where one rounding to double and two (through extended) part
# ways: qx = m 2^e, with m of 24 bits, and px = -2^j (1 + t 2^-23), j half a
# unit of double below qx, so that qx - px is just above that tie by a bit
# past the 64 that extended holds.  Rounded once, as double arithmetic does
# it, the difference is qx and one unit; through extended it meets the tie
# and goes to even, qx.  Both are far past 10^16, where the digits show it.
sub single { sprintf('%.8e', $_[0] * 2**$_[1]) }    # 9 digits: the single itself
for (1 .. 30) {
    my $e = 31 + int(rand(73));
    input(single(-(0x800000 + 1 + int(rand(255))), $e - 53), ' 0 ', single(0x800000 + int(rand(0x800000)), $e), " 0\n");
}
# Points whose sum of squares, or whose root, lies next to a rounding
# boundary of double, found by a search against an exact rational model: the
# sum rounded once to double instead of through extended, or the root taken
# of the double sum and rounded once, changes the text at each.
for my $points (
    '0 0 5065780028205481066496 17281150955290624',
    '0 0 342526085839368772784352133120 853275028843726749210509312',
    '0 0 21756021546418176 8587026890752',
    '0 0 6931978288487042252942606336 188803210909602283520',
    '0 0 719935924829034484072448 754350532402872320',
    '0 0 170323559552385024 7704024576',
    '0 0 1038576926495740590647410688 110295301121000865792',
    '0 0 13318557291668828514680832 34585337043396381900800',
) {
    input("$points\n");
}
# Distances past 10^16, where only 18 significant digits are formed.
input(join(' ', map { pick('', '-') . digits(1 + int(rand(4))) . 'e' . (15 + int(rand(24))) } 1 .. 4), "\n") for 1 .. 30;
# Answers that cross the 512-byte block, and a key after them.
for my $length (500, 510, 511, 512, 513, 520, 1023, 1024, 1025, 1100) {
    my $padding = ' ' x ($length - 5);
    input($padding, "1 2\n", '0' x $length, "4.5 6 ", pick('A', "\n", "\x1a", "\xc3\xb1"));
}
EOF

# And the inputs of the table that the Windows and DOS tests share, among
# them keys right after the 512 bytes of a block.
source "$support/redirected_cases.sh"
for ((i = 0; i < ${#redirected_cases[@]}; i += 4)); do
  printf '%s' "${redirected_cases[i]}" >"$work/generated/case-$((i / 4))"
done

source "$support/redirected_run.sh"

inputs=0
for file in "$corpus"/* "$work"/generated/*; do
  cp "$file" "$work/input"
  inputs=$((inputs + 1))
  run "$work/emulated" "${launcher[@]}" "$program"
  emulated_status=$status
  run "$work/native" "$native_program"
  if ! cmp -s "$work/native" "$work/emulated" || [ "$emulated_status" != "$status" ]; then
    why=$(basename "$file")
    fail "$(head -c 200 "$work/input" | od -An -c | head -4)"
    echo "  native (status $status):   $(tail -c 60 "$work/native")"
    echo "  emulated (status $emulated_status): $(tail -c 60 "$work/emulated")"
  fi
done
echo "$inputs inputs"
end_checks
