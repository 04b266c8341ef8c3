#!/usr/bin/env bash
# The bytes of DISTANCI.COM per source, from the link map of a dos build
# (after its memory budget):
# the input sections of code, constants and data that the link kept (the
# discarded ones are listed before the memory map), as a Markdown table.
#   bench/dos_size.sh [BUILD_DIR]        (default build-dos)
set -euo pipefail
build=${1:-build-dos}
echo "DISTANCI.COM: $(stat -c %s "$build/DISTANCI.COM") bytes"
# The memory budget as this build has it: the arena that the whole 64 KiB
# segment leaves, at most (the start-up's own frame takes a few bytes more),
# beside the sizes that the build sets (cmake/dos_program.cmake).
perl -ne '$v{$2} = hex $1 if /^\s+0x([0-9a-f]+)\s+(__bss_end|stack_reserve|arena_minimum|arena_reserve) = /;
  END { printf "the image and its BSS: %d bytes; the stack: %d; the arena: %d at most, at least %d to start, %d kept for the deepest exponents\n",
    $v{__bss_end} - 0x100, $v{stack_reserve}, 0x10000 - $v{stack_reserve} - $v{__bss_end}, $v{arena_minimum}, $v{arena_reserve} }' \
  "$build/distancia.map"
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
