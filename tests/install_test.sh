#!/usr/bin/env bash
# An install into a fresh prefix holds the program, its manual page
# (compressed, the page of the source tree), the copyright and the changelog.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
files=(bin/distancia share/man/man1/distancia.1.gz share/doc/distancia/copyright share/doc/distancia/changelog.gz)
for file in "${files[@]}"; do
  [ -f "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done
[ -x "$prefix/bin/distancia" ] || { echo "bin/distancia is not executable"; exit 1; }
gzip -dc "$prefix/share/man/man1/distancia.1.gz" | cmp - "$2/doc/distancia.1" ||
  { echo "the installed manual page is not doc/distancia.1"; exit 1; }
echo "installed: ${files[*]}"
