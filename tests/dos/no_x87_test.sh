#!/usr/bin/env bash
# The DOS program needs no coprocessor: the code of its linked ELF (not the
# flat .COM, where data would decode as code) holds no x87 instruction, the
# escape opcodes D8h to DFh or FWAIT.  Every executable section is
# disassembled, and .text must be the only one: com.ld puts every input
# code section there, so another one is code that escaped that rule (ld
# would still place it in the image).  The code is 32-bit code in a 16-bit
# segment, disassembled as such.
#   no_x87_test.sh OBJDUMP PROGRAM_ELF
source "$(dirname "$0")/../support/test_script.sh"
objdump=$1
program=$2
# The section table, one section a line (-w): the names of those with code.
code_sections=$("$objdump" -h -w "$program" | awk '$1 ~ /^[0-9]+$/ && /CODE/ { print $2 }')
others=$(grep -vx '\.text' <<<"$code_sections" || true)
if [ -n "$others" ]; then
  fail "executable sections other than .text:" $others
fi
listing=$("$objdump" -d -M i8086 "$program")
instructions=$(grep -cP '^\s+[0-9a-f]+:\t' <<<"$listing")
[ "$instructions" -gt 1000 ] || abort "only $instructions instructions disassembled"
# A line: address, the bytes, the mnemonic, perhaps after prefixes (data32,
# a segment, rep).  x87 mnemonics start with f (fld, fstp, fnstsw, ...), and
# FWAIT is wait; the fs prefix alone is no instruction.
prefixes='((data16|data32|addr16|addr32|[c-gs]s|rep[a-z]*|lock) )*'
x87=$(grep -P "^\\s+[0-9a-f]+:\\t[0-9a-f ]+\\t$prefixes(f(?!s\\b)[a-z0-9]*|wait)\\b" <<<"$listing" || true)
if [ -n "$x87" ]; then
  fail "x87 instructions:"
  echo "$x87"
fi
end_checks "$instructions instructions in" $code_sections", none of the x87"
