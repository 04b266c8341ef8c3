#!/usr/bin/env bash
# The bytes of DISTANCI.COM per source, from the link map of a dos build:
# the input sections of code, constants and data that the link kept (the
# discarded ones are listed before the memory map), as a Markdown table.
#   bench/dos_size.sh [BUILD_DIR]        (default build-dos)
set -euo pipefail
build=${1:-build-dos}
echo "DISTANCI.COM: $(stat -c %s "$build/DISTANCI.COM") bytes"
perl -e '
my $in_map = 0;
my ($pending, %size);
while (<>) {
    $in_map = 1 if /^Linker script and memory map/;
    next unless $in_map;
    if (/^ \.(?:text|rodata|data)\S*\s*$/) { $pending = 1; next }
    if ($pending && /^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)/) { $size{$3} += hex $2; $pending = 0; next }
    $pending = 0;
    if (/^ \.(?:text|rodata|data)\S*\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)/) { $size{$3} += hex $2 }
}
my $total = 0;
for (sort { $size{$b} <=> $size{$a} } keys %size) {
    next unless $size{$_};
    (my $name = $_) =~ s{.*[/(]}{};
    $name =~ s{\.obj\)?$}{};
    printf "| `%s` | %d |\n", $name, $size{$_};
    $total += $size{$_};
}
printf "| total | %d |\n", $total;
' "$build/distancia.map"
