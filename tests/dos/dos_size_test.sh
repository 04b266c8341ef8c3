#!/usr/bin/env bash
# The .COM program is at most LIMIT bytes.
#   dos_size_test.sh PROGRAM LIMIT
source "$(dirname "$0")/../support/test_script.sh"
size=$(stat -c %s "$1")
echo "$(basename "$1"): $size bytes, at most $2"
[ "$size" -le "$2" ] || { echo "FAIL: $size bytes is above $2"; exit 1; }
