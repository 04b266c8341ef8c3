#!/usr/bin/env bash
# The DOS program needs no coprocessor: the code sections of its linked ELF
# (not the flat .COM, where data would decode as code) hold no x87
# instruction, the escape opcodes D8h to DFh or FWAIT.  The code is 32-bit
# code in a 16-bit segment, disassembled as such.
#   no_x87_test.sh OBJDUMP PROGRAM_ELF
set -euo pipefail
objdump=$1
program=$2
listing=$("$objdump" -d -M i8086 -j .text "$program")
instructions=$(grep -cP '^\s+[0-9a-f]+:\t' <<<"$listing")
[ "$instructions" -gt 1000 ] || { echo "FAIL: only $instructions instructions disassembled"; exit 1; }
# A line: address, the bytes, the mnemonic, perhaps after prefixes (data32,
# a segment, rep).  x87 mnemonics start with f (fld, fstp, fnstsw, ...), and
# FWAIT is wait; the fs prefix alone is no instruction.
prefixes='((data16|data32|addr16|addr32|[c-gs]s|rep[a-z]*|lock) )*'
x87=$(grep -P "^\\s+[0-9a-f]+:\\t[0-9a-f ]+\\t$prefixes(f(?!s\\b)[a-z0-9]*|wait)\\b" <<<"$listing" || true)
if [ -n "$x87" ]; then
  echo "FAIL: x87 instructions:"
  echo "$x87"
  exit 1
fi
echo "$instructions instructions, none of the x87"
