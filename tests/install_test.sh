#!/usr/bin/env bash
# An install into a fresh prefix holds the program and its manual page.
#   install_test.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for file in bin/distancia share/man/man1/distancia.1; do
  [ -f "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done
[ -x "$prefix/bin/distancia" ] || { echo "bin/distancia is not executable"; exit 1; }
echo "installed: bin/distancia, share/man/man1/distancia.1"
