#!/usr/bin/env bash
# The program holds no trace of the directories it was built in: the
# compiler maps them to "." in __FILE__, assert texts and debug information.
#   build_paths_test.sh PROGRAM SOURCE_DIR BINARY_DIR
source "$(dirname "$0")/../support/test_script.sh"
for dir in "$2" "$3"; do
  if grep -qaF "$dir" "$1"; then
    echo "$1 holds the path $dir:"
    strings -a "$1" | grep -F "$dir" | head -5
    exit 1
  fi
done
echo "no build path in $1"
