#!/usr/bin/env bash
# An install into a fresh prefix holds the program and its manual page.
#   install_test.sh BUILD_DIR PROGRAM_FILE_NAME
set -euo pipefail
program=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for file in "bin/$program" share/man/man1/distancia.1; do
  [ -f "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done
[ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable"; exit 1; }
echo "installed: bin/$program, share/man/man1/distancia.1"
