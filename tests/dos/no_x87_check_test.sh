#!/usr/bin/env bash
# no_x87_test.sh fed the program's ELF with one more executable section:
# it must fail, both when that section holds no x87 instruction (it is not
# .text) and when it holds one (which the check must find there, with the
# section's name).  The program as built passes.
#   no_x87_check_test.sh OBJDUMP OBJCOPY PROGRAM_ELF
source "$(dirname "$0")/../support/test_script.sh"
objdump=$1
objcopy=$2
program=$3
here=$(dirname "$0")

# with_section NAME BYTES: the program with a code section NAME holding
# BYTES (hex), as $work/NAME.elf.
with_section() {
  printf '%s' "$2" | xxd -r -p >"$work/bytes"
  # objcopy warns that the section lies in no segment: the check reads
  # sections, not segments.
  "$objcopy" --add-section "$1=$work/bytes" --set-section-flags "$1=alloc,load,readonly,code,contents" \
    "$program" "$work/$1.elf" 2>"$work/objcopy.log" || { cat "$work/objcopy.log"; exit 1; }
}
check() {
  local output status=0
  output=$(bash "$here/no_x87_test.sh" "$objdump" "$1" 2>&1) || status=$?
  [ "$status" = "$2" ] || fail "exit status $status, not $2: $output"
  [ -z "${3:-}" ] || grep -qP "$3" <<<"$output" || fail "no line matches $3: $output"
}

why="the program as built"
check "$program" 0
why="an extra section of integer code: not .text"
with_section .text.extra 31c0c3 # xor ax,ax; ret
check "$work/.text.extra.elf" 1 '^FAIL: executable sections other than \.text: \.text\.extra$'
why="an extra section with an x87 instruction: found there"
with_section .init d9e8c3 # fld1; ret
check "$work/.init.elf" 1 '\tfld1'
end_checks "checked: the x87 check reads every executable section"
