#!/usr/bin/env bash
# An install into a fresh prefix holds what the system's package holds: on
# POSIX the program, its manual pages in English and in Spanish (compressed,
# the pages of the source tree), the copyright and the changelog; on Windows
# the program, the READMEs in English and in Spanish and the licence.  Removed as the README says, it leaves nothing behind.
#   install_test.sh BUILD_DIR SOURCE_DIR PROGRAM_FILE_NAME
source "$(dirname "$0")/../support/test_script.sh"
build=$1 source=$2 program=$3
prefix=$work
cmake --install "$build" --prefix "$prefix" >/dev/null
if [[ $program == *.exe ]]; then
  files=("bin/$program" README.txt LEAME.txt LICENSE.txt)
else
  files=("bin/$program" share/man/man1/distancia.1.gz share/man/es/man1/distancia.1.gz
    share/doc/distancia/copyright share/doc/distancia/changelog.gz)
fi
for file in "${files[@]}"; do
  [ -f "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done
[ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable"; exit 1; }
if [[ $program == *.exe ]]; then
  for text in README.txt LEAME.txt LICENSE.txt; do
    # grep sees the lines between LFs: each must end with its CR.
    ! grep -qv $'\r$' "$prefix/$text" || { echo "$text has a line end without CR"; exit 1; }
  done
else
  for page in distancia.1 es/distancia.1; do
    gzip -dc "$prefix/share/man/${page%distancia.1}man1/distancia.1.gz" | cmp - "$source/doc/$page" ||
      { echo "the installed manual page ${page%distancia.1}man1/distancia.1.gz is not doc/$page"; exit 1; }
  done
fi
# The README's way to remove an install again: every file CMake listed in
# install_manifest.txt, then the package's own documentation directory.
(cd "$build" && xargs rm -- <install_manifest.txt)
[ "$program" = distancia ] && rmdir "$prefix/share/doc/distancia"
left=$(find "$prefix" -type f -o -type l -o -name distancia)
[ -z "$left" ] || { echo "left after the removal: $left"; exit 1; }
echo "installed: ${files[*]}; removed again"
