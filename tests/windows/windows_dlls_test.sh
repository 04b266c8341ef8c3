#!/usr/bin/env bash
# The Windows program runs on a bare Windows: every DLL it imports is one
# that Windows itself ships, none of the compiler's runtime.
#   windows_dlls_test.sh OBJDUMP PROGRAM
source "$(dirname "$0")/../support/test_script.sh"
objdump=$1
program=$2
dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no imports found in $program"; exit 1; }
status=0
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) echo "imports $dll (part of Windows)" ;;
    *) echo "imports $dll, which Windows does not ship"; status=1 ;;
  esac
done <<<"$dlls"
exit $status
