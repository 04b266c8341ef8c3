#!/usr/bin/env bash
# The Debian package, end to end, on this machine: two builds from the same
# commit, in two build directories, at two times, give the same bytes;
# lintian finds no error, no warning and no note but the README's; apt
# installs it; distancia runs from PATH on a redirected input, its manual
# page is found and its copyright file is machine-readable; apt purges it and
# nothing of it is left.
#   package_test.sh        (as root, from anywhere; run by .ci/run)
# It installs into the running system, so it refuses to start while another
# distancia is installed, and purges its own package however it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
# CPack gives the members of the .deb's ar archive the modes of the files it
# writes them from, under the umask; 022 is the one builds are made under.
umask 022

fail() { echo "FAIL: $*"; exit 1; }

if dpkg-query -W -f='${db:Status-Status}' distancia 2>/dev/null | grep -qv '^not-installed$'; then
  fail "a distancia package is installed already ($(dpkg-query -W -f='${Version}' distancia));" \
    "this test would replace it: remove it first (apt-get purge distancia)"
fi
if previous=$(command -v distancia); then
  fail "$previous is on PATH already and would hide or lose the package's /usr/bin/distancia"
fi

second_build=$(mktemp -d)
work=$(mktemp -d)
installed=no
cleanup() {
  [ "$installed" = no ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq distancia >/dev/null || true
  rm -rf "$second_build" "$work"
}
trap cleanup EXIT

echo "-- two builds of the package"
cmake --workflow --preset package --fresh >"$work/first.log" 2>&1 || { cat "$work/first.log"; fail "first build"; }
debs=(build-package/distancia_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package in build-package/, found: ${debs[*]}"
deb=$(realpath "${debs[0]}")
# The second one also in another time zone.
( export TZ=Pacific/Kiritimati
  cmake --preset package -B "$second_build" --fresh && cmake --build "$second_build" &&
  cpack --config "$second_build/CPackConfig.cmake" -B "$second_build" ) >"$work/second.log" 2>&1 ||
  { cat "$work/second.log"; fail "second build"; }
again="$second_build/$(basename "$deb")"
sha256sum "$deb" "$again"
if ! cmp -s "$deb" "$again"; then
  diff <(dpkg-deb -I "$deb"; dpkg-deb -c "$deb") <(dpkg-deb -I "$again"; dpkg-deb -c "$again") || true
  fail "the two builds differ"
fi
echo "identical, $(stat -c %s "$deb") bytes"
# The first build packed once more under umask 077: the same files and
# directories with the same modes.
( umask 077; cpack --config build-package/CPackConfig.cmake -B "$work/umask" ) >"$work/umask.log" 2>&1 ||
  { cat "$work/umask.log"; fail "packing under umask 077"; }
for member in control.tar.gz data.tar.xz; do
  cmp <(ar p "$deb" $member) <(ar p "$work/umask/$(basename "$deb")" $member) ||
    fail "$member differs when packed under umask 077"
done
echo "the same contents under umask 077"

echo "-- lintian"
# Any error or warning fails, and so does any note but the one the README
# explains.
status=0
lintian --display-info --pedantic --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ $status -eq 0 ] || fail "lintian found an error or a warning"
unexplained=$(grep -E '^[A-Z]: ' "$work/lintian" | grep -v -e ' hardening-no-fortify-functions ' || true)
[ -z "$unexplained" ] || fail "lintian notes that the README does not explain: $unexplained"

echo "-- install"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }
[ "$(command -v distancia)" = /usr/bin/distancia ] || fail "distancia on PATH is '$(command -v distancia)'"

echo "-- run from PATH on a redirected input"
printf '1 2 4 6\n' >"$work/answers"
expected='.DISTANCIA ENTRE DOS PUNTOS.\n\nIngrese las coordenadaS del punto p:\nPx   Py   \n\n'
expected+='Ingrese las coordenadaS del punto q:\nQx   Qy   \n\nLa distancia entre los dos puntos es:   5.00'
printf '%b' "$expected" >"$work/expected"
status=0
distancia <"$work/answers" >"$work/output" || status=$?
cmp "$work/expected" "$work/output" || { diff "$work/expected" "$work/output" || true; fail "output"; }
[ $status -eq 0 ] || fail "exit status $status, expected 0 (input exhausted at the final key)"

echo "-- manual page"
page=$(man -w distancia 2>&1) || {
  grep -rs 'path-exclude.*/man' /etc/dpkg/dpkg.cfg.d/ && echo "(dpkg is set to leave manual pages out)"
  fail "man -w distancia: $page"
}
[ "$page" = /usr/share/man/man1/distancia.1.gz ] || fail "man -w distancia gives $page"
echo "$page"

echo "-- copyright file"
# Debian's own parser of the machine-readable format, strict; the notice and
# the permission text are those of LICENSE.
/usr/bin/python3 - /usr/share/doc/distancia/copyright LICENSE <<'EOF'
import sys
from debian.copyright import Copyright

copyright_path, license_path = sys.argv[1:]
with open(copyright_path) as f:
    parsed = Copyright(f, strict=True)
title, notice, *permission = open(license_path).read().strip().split("\n\n")
(files,) = parsed.all_files_paragraphs()
found = (files.files, files.copyright, files.license.synopsis, files.license.text)
wanted = (("*",), notice.removeprefix("Copyright (c) "), "Expat", "\n\n".join(permission))
if found != wanted:
    sys.exit(f"FAIL: copyright file says {found},\n  LICENSE says {wanted}")
print("machine-readable, Expat, the text of LICENSE")
EOF

echo "-- remove"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 distancia >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get purge"; }
installed=no
dpkg-query -W -f='${db:Status-Status}' distancia 2>/dev/null | grep -qv '^not-installed$' &&
  fail "dpkg still knows distancia: $(dpkg-query -W -f='${db:Status-Abbrev}' distancia)"
ls /var/lib/dpkg/info/distancia.* 2>/dev/null && fail "dpkg's records of distancia are left"
# Every path of the package must be gone, except directories that another
# package owns too (/usr/bin, /usr/share/man/man1, ...).
while read -r path; do
  path=${path#.}
  path=${path%/}
  [ -n "$path" ] && [ -e "$path" ] || continue
  [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  fail "left after removal: $path"
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
hash -r
command -v distancia >/dev/null && fail "distancia is still on PATH"
echo "nothing left"
