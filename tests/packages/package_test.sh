#!/usr/bin/env bash
# The Debian package, end to end, on this machine: two builds of one commit,
# one in this tree and one in a fresh clone elsewhere (another path, another
# file system where /dev/shm gives one, another umask and time zone, another
# time), give the same bytes, and so does a packing under umask 077; the
# control fields are the package's; packing stops on a time it cannot trust;
# lintian finds no error, no warning and no note but the README's; apt
# installs it; distancia runs from PATH on a redirected input, its manual
# pages are found (the Spanish one by man -L es) and its copyright file is
# machine-readable; apt purges it and
# nothing of it is left.
# A package for another architecture (the preset package-ARCHITECTURE) gets
# the same checks, but for the install: it cannot be installed here, so its
# files are unpacked instead, the program among them runs under its
# emulator, and the manual page and copyright file are read from there.
#   package_test.sh [ARCHITECTURE]
#                          (as root, from anywhere, on a tree with no change
#                           left to commit; run by .ci/run)
# The package for this machine is installed into the running system, so the
# test refuses to start while another distancia is installed, and purges its
# own package however it ends.
source "$(dirname "$0")/../support/test_script.sh"
cd "$(dirname "$0")/../.."
# The first build is made under the usual umask; the second one and a packing
# of the first are made under others.
umask 022

architecture=${1:-$(dpkg --print-architecture)}
preset=package
emulated=no
[ "$architecture" = "$(dpkg --print-architecture)" ] || { preset=package-$architecture; emulated=yes; }
build=build-$preset

# Only this machine's package is installed (another architecture's test may
# run meanwhile).
if [ "$emulated" = no ]; then
  if dpkg-query -W -f='${db:Status-Status}' distancia 2>/dev/null | grep -qv '^not-installed$'; then
    abort "a distancia package is installed already ($(dpkg-query -W -f='${Version}' distancia));" \
      "this test would replace it: remove it first (apt-get purge distancia)"
  fi
  if previous=$(command -v distancia); then
    abort "$previous is on PATH already and would hide or lose the package's /usr/bin/distancia"
  fi
fi
second_tree package
installed=no
at_exit '[ "$installed" = no ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq distancia >/dev/null'

echo "-- two builds of the package"
cmake --workflow --preset "$preset" --fresh >"$work/first.log" 2>&1 || { cat "$work/first.log"; abort "first build"; }
debs=("$build"/distancia_*.deb)
[ ${#debs[@]} -eq 1 ] || abort "expected one package in $build/, found: ${debs[*]}"
deb=$(realpath "${debs[0]}")
clone="$second/distancia"
git clone --quiet --no-checkout . "$clone"
git -C "$clone" checkout --quiet --detach "$(git rev-parse HEAD)"
echo "first in $PWD ($(stat -f -c %T .)), umask 022, TZ=${TZ:-(unset)}"
echo "second in $clone ($(stat -f -c %T "$clone")), umask 002, TZ=Pacific/Kiritimati"
( cd "$clone" && umask 002 && export TZ=Pacific/Kiritimati && cmake --workflow --preset "$preset" --fresh ) \
  >"$work/second.log" 2>&1 || { cat "$work/second.log"; abort "second build"; }
again="$clone/$build/$(basename "$deb")"
# What tells two packages apart: the ar members' headers, the control
# fields, the files.
differences() {
  diff <(ar tv "$1"; dpkg-deb -I "$1"; dpkg-deb -c "$1") <(ar tv "$2"; dpkg-deb -I "$2"; dpkg-deb -c "$2") || true
}
sha256sum "$deb" "$again"
cmp -s "$deb" "$again" || { differences "$deb" "$again"; abort "the two builds differ"; }
echo "identical, $(stat -c %s "$deb") bytes"
# The first build packed once more under umask 077.
( umask 077; cpack --config "$build"/CPackConfig.cmake -B "$work/umask" ) >"$work/umask.log" 2>&1 ||
  { cat "$work/umask.log"; abort "packing under umask 077"; }
cmp -s "$deb" "$work/umask/$(basename "$deb")" ||
  { differences "$deb" "$work/umask/$(basename "$deb")"; abort "packing under umask 077 gives other bytes"; }
echo "identical when packed under umask 077"

echo "-- control fields"
expect_field() {
  local found
  found=$(dpkg-deb -f "$deb" "$1")
  [ "$found" = "$2" ] || abort "$1 is '$found', expected '$2'"
}
expect_field Package distancia
expect_field Version "$(dpkg-parsechangelog -l doc/changelog -S Version)"
expect_field Architecture "$architecture"
expect_field Maintainer "$(dpkg-parsechangelog -l doc/changelog -S Maintainer)"
expect_field Section math
expect_field Priority optional
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends =~ ^libc6\ \(\>=\ [0-9][0-9.]*\)$ ]] || abort "Depends is '$depends', expected the C library alone"
description=$(dpkg-deb -f "$deb" Description)
synopsis=${description%%$'\n'*}
[ -n "$synopsis" ] && [ "$synopsis" != "$description" ] ||
  abort "Description is not a synopsis line and a long description: '$description'"
# Installed-Size as dpkg-gencontrol counts it for the package's tree: each
# file its size in KiB rounded up, each directory 1.
counted=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv |
  awk '{ kibibytes += /^-/ ? int(($3 + 1023) / 1024) : 1 } END { print kibibytes }')
expect_field Installed-Size "$counted"
echo "the fields of doc/changelog, math, optional, $depends, Installed-Size $counted"

echo "-- packing refuses a time it cannot trust"
# The first build packed once more, the time's source spoiled: each packing
# must stop and say why.
#   refused <case> <what cpack must say> <command up to cpack's own arguments>
refused() {
  local case=$1 says=$2
  shift 2
  if "$@" --config "$build"/CPackConfig.cmake -B "$work/refused" >"$work/refused.log" 2>&1; then
    abort "cpack packed with $case"
  fi
  tr -s ' \n' '  ' <"$work/refused.log" | grep -qF -- "$says" ||
    { cat "$work/refused.log"; abort "cpack refused $case without saying: $says"; }
  echo "refused: $case"
}
for value in '' 1.7e9 ' 1797960744' -1 1797960744x; do
  refused "SOURCE_DATE_EPOCH=\"$value\"" "SOURCE_DATE_EPOCH is \"$value\", not a time" \
    env SOURCE_DATE_EPOCH="$value" cpack
done
# Sources unpacked from an archive into another repository: the last commit
# there is not theirs.
outer=$(realpath "$work")/outer
git init --quiet "$outer"
git -C "$outer" -c user.name=other -c user.email=other@example.org commit --quiet --allow-empty -m other --date=@1000000000
mkdir "$outer/distancia"
git archive HEAD | tar -x -C "$outer/distancia"
refused "sources inside another repository" "$outer/distancia is not the top of a git work tree" \
  env -u SOURCE_DATE_EPOCH cpack -D CPACK_DISTANCIA_SOURCE_DIR="$outer/distancia"
# With the time given, they make the same package.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) cpack --config "$build"/CPackConfig.cmake -B "$work/archive" \
  -D CPACK_DISTANCIA_SOURCE_DIR="$outer/distancia" >"$work/archive.log" 2>&1 ||
  { cat "$work/archive.log"; abort "packing the unpacked sources with SOURCE_DATE_EPOCH set"; }
cmp -s "$deb" "$work/archive/$(basename "$deb")" || abort "the unpacked sources with SOURCE_DATE_EPOCH set give other bytes"
echo "the unpacked sources with SOURCE_DATE_EPOCH set: identical"
# A repository of another owner, which git refuses to read for root: git's own
# reason must show.  (Its settings are left out: a safe.directory there
# would let it read.)
foreign="$work/foreign"
git init --quiet "$foreign"
git -C "$foreign" -c user.name=other -c user.email=other@example.org commit --quiet --allow-empty -m other
chown -R 65534:65534 "$foreign"
refused "a repository of another owner" "detected dubious ownership in repository at '$foreign'" \
  env -u SOURCE_DATE_EPOCH GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 cpack -D CPACK_DISTANCIA_SOURCE_DIR="$foreign"

echo "-- lintian"
# Any error or warning fails, and so does any note but the one the README
# explains.
status=0
lintian --display-info --pedantic --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ $status -eq 0 ] || abort "lintian found an error or a warning"
unexplained=$(grep -E '^[A-Z]: ' "$work/lintian" | grep -v -e ' hardening-no-fortify-functions ' || true)
[ -z "$unexplained" ] || abort "lintian notes that the README does not explain: $unexplained"

printf '1 2 4 6\n' >"$work/answers"
expected='.DISTANCIA ENTRE DOS PUNTOS.\n\nIngrese las coordenadaS del punto p:\nPx   Py   \n\n'
expected+='Ingrese las coordenadaS del punto q:\nQx   Qy   \n\nLa distancia entre los dos puntos es:   5.00'
printf '%b' "$expected" >"$work/expected"
# run_redirected PROGRAM...: on the answers, the dialogue's bytes and exit
# status 0 (input exhausted at the final key).
run_redirected() {
  status=0
  "$@" <"$work/answers" >"$work/output" || status=$?
  cmp "$work/expected" "$work/output" || { diff "$work/expected" "$work/output" || true; abort "output"; }
  [ $status -eq 0 ] || abort "exit status $status, expected 0 (input exhausted at the final key)"
}

if [ "$emulated" = yes ]; then
  echo "-- unpack"
  root=$work/root
  dpkg-deb --extract "$deb" "$root"
  echo "-- run under the emulator on a redirected input"
  # The command that runs the architecture's programs here, as the cross
  # build's toolchain file gives it for the build's processor.
  toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
  processor=$(sed -n 's/^DISTANCIA_PROCESSOR:[A-Z]*=//p' "$build/CMakeCache.txt")
  cat >"$work/launcher.cmake" <<'EOF'
include(${TOOLCHAIN})
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  message(NOTICE "${word}")
endforeach()
EOF
  mapfile -t launcher < <(cmake -DDISTANCIA_PROCESSOR="$processor" -DTOOLCHAIN="$toolchain" -P "$work/launcher.cmake" 2>&1)
  echo "${launcher[*]}"
  run_redirected "${launcher[@]}" "$root/usr/bin/distancia"
  echo "-- manual pages"
  for source in distancia.1 es/distancia.1; do
    page=/usr/share/man/${source%distancia.1}man1/distancia.1.gz
    zcat "$root$page" | cmp - "doc/$source" || abort "$page is not doc/$source compressed"
    echo "$page"
  done
else
  echo "-- install"
  root=
  installed=yes
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; abort "apt-get install"; }
  [ "$(command -v distancia)" = /usr/bin/distancia ] || abort "distancia on PATH is '$(command -v distancia)'"

  echo "-- run from PATH on a redirected input"
  run_redirected distancia

  echo "-- manual pages"
  page=$(man -w distancia 2>&1) || {
    grep -rs 'path-exclude.*/man' /etc/dpkg/dpkg.cfg.d/ && echo "(dpkg is set to leave manual pages out)"
    abort "man -w distancia: $page"
  }
  [ "$page" = /usr/share/man/man1/distancia.1.gz ] || abort "man -w distancia gives $page"
  echo "$page"
fi

echo "-- the Spanish manual page, found by man"
# By man -L es, and by a Spanish locale alone (made here, since the machine
# may have none; LOCPATH points the C library to it), in the package's
# manual tree: installed, the system's; unpacked, its copy.
mkdir "$work/locale"
localedef -i es_ES -c -f UTF-8 "$work/locale/es_ES.UTF-8" ||
  abort "localedef could not make es_ES.UTF-8 (it needs Debian's locales)"
spanish=$root/usr/share/man/es/man1/distancia.1.gz
for way in "-L es" "LANG=es_ES.UTF-8"; do
  if [ "$way" = "-L es" ]; then
    found=$(env MANPATH="$root/usr/share/man" man -L es -w distancia 2>&1) || true
  else
    found=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LOCPATH="$work/locale" LANG=es_ES.UTF-8 \
      MANPATH="$root/usr/share/man" man -w distancia 2>&1) || true
  fi
  [ "$found" = "$spanish" ] || abort "man with $way finds '$found', not $spanish"
  echo "man with $way: $found"
done
MANPATH="$root/usr/share/man" MANWIDTH=80 man -L es distancia 2>/dev/null |
  grep -qx '       distancia - distancia entre dos puntos del plano' || abort "man -L es distancia shows no Spanish NOMBRE"

echo "-- copyright file"
# Debian's own parser of the machine-readable format, strict, and failing on
# what it only warns about too (an unknown format, a URL it mends: a logged
# or a Python warning); the notice and the permission text are those of
# LICENSE.
/usr/bin/python3 - "$root/usr/share/doc/distancia/copyright" LICENSE <<'EOF'
import logging
import sys
import warnings
from debian.copyright import Copyright

class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())

logged = Collect()
logging.getLogger().addHandler(logged)
warnings.simplefilter("error")
copyright_path, license_path = sys.argv[1:]
with open(copyright_path) as f:
    parsed = Copyright(f, strict=True)
if logged.messages:
    sys.exit(f"FAIL: python-debian warns about the copyright file: {logged.messages}")
with open(license_path) as f:
    title, notice, *permission = f.read().strip().split("\n\n")
(files,) = parsed.all_files_paragraphs()
found = (files.files, files.copyright, files.license.synopsis, files.license.text)
wanted = (("*",), notice.removeprefix("Copyright (c) "), "Expat", "\n\n".join(permission))
if found != wanted:
    sys.exit(f"FAIL: copyright file says {found},\n  LICENSE says {wanted}")
print("machine-readable, Expat, the text of LICENSE")
EOF

[ "$emulated" = no ] || exit 0
echo "-- remove"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 distancia >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; abort "apt-get purge"; }
installed=no
dpkg-query -W -f='${db:Status-Status}' distancia 2>/dev/null | grep -qv '^not-installed$' &&
  abort "dpkg still knows distancia: $(dpkg-query -W -f='${db:Status-Abbrev}' distancia)"
ls /var/lib/dpkg/info/distancia.* 2>/dev/null && abort "dpkg's records of distancia are left"
# Every path of the package must be gone, except directories that another
# package owns too (/usr/bin, /usr/share/man/man1, ...).
while read -r path; do
  path=${path#.}
  path=${path%/}
  [ -n "$path" ] && [ -e "$path" ] || continue
  [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  abort "left after removal: $path"
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
hash -r
command -v distancia >/dev/null && abort "distancia is still on PATH"
echo "nothing left"
