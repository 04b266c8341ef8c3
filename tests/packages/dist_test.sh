#!/usr/bin/env bash
# tools/dist.sh, end to end: run in this tree as root and in a fresh clone
# elsewhere as another user, nobody (another path, another file system where
# /dev/shm gives one, another owner, umask, time zone and time), it gives the
# same SHA256SUMS, and sha256sum -c passes in both; dist/ holds exactly the
# files that the README's install section lists, in English and in Spanish;
# the static Linux archive holds the program, its manual pages, the READMEs
# and the licence, with owner 0 and the commit's time, and its program,
# statically linked, runs in a root that holds nothing else: the dialogue
# with 5.00 for 1 2 4 6.
#   dist_test.sh    (as root, for chroot and setpriv; from anywhere, on a
#                    tree with no change left to commit; run by .ci/run)
source "$(dirname "$0")/../support/test_script.sh"
cd "$support/../.."
umask 022

second_tree dist

echo "-- dist/ twice"
start=$SECONDS
tools/dist.sh >"$work/first.log" 2>&1 || { cat "$work/first.log"; abort "the first run"; }
echo "first in $PWD ($(stat -f -c %T .)), as $(id -un), umask 022: $((SECONDS - start)) s"
# The clone, and a home of its own, belong to nobody, who makes the second
# run: its files are nobody's as it builds and packs them.  The clone copies
# the objects, since a hard link would give this tree's to nobody too.
clone=$second/distancia
git clone --quiet --no-hardlinks --no-checkout . "$clone"
git -C "$clone" checkout --quiet --detach "$(git rev-parse HEAD)"
mkdir "$second/home"
chown -R nobody:nogroup "$second"
start=$SECONDS
( cd "$clone" && umask 002 && export TZ=Pacific/Kiritimati HOME=$second/home &&
  setpriv --reuid=nobody --regid=nogroup --clear-groups tools/dist.sh ) >"$work/second.log" 2>&1 ||
  { cat "$work/second.log"; abort "the second run"; }
echo "second in $clone ($(stat -f -c %T "$clone")), as nobody, umask 002, TZ=Pacific/Kiritimati: $((SECONDS - start)) s"
cat dist/SHA256SUMS
if ! cmp -s dist/SHA256SUMS "$clone/dist/SHA256SUMS"; then
  diff dist/SHA256SUMS "$clone/dist/SHA256SUMS" || true
  abort "the two runs give other SHA256SUMS"
fi
for run in dist "$clone/dist"; do
  (cd "$run" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c in $run"
done
echo "the same SHA256SUMS; sha256sum -c passes in both"

echo "-- each made alone"
# This machine's package and the two zips packed once more from dist's
# builds as the README packs each alone: cpack, with no SOURCE_DATE_EPOCH
# set, in another time zone, minutes later; the same bytes as in dist/.
version=$(sed -n 's/^project(distancia VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
for made in "package:distancia_${version}_$(dpkg --print-architecture).deb" \
  "windows:distancia-$version-win64.zip" "dos:distancia-$version-dos.zip"; do
  preset=${made%%:*} file=${made#*:}
  (cd "build-dist/$preset" && env -u SOURCE_DATE_EPOCH TZ=Pacific/Kiritimati cpack -B "$work/alone/$preset") \
    >"$work/alone-$preset.log" 2>&1 || { cat "$work/alone-$preset.log"; abort "packing $preset alone"; }
  cmp -s "$work/alone/$preset/$file" "dist/$file" || fail "$file made alone is not dist/'s"
done
echo "made alone, $(dpkg --print-architecture)'s package and the two zips are dist/'s"

echo "-- what dist/ holds"
# Exactly the files that the README's install section lists, in English and
# in Spanish: the names in backquotes there of a package, a zip, the page,
# an archive and SHA256SUMS.
listed_in() {
  sed -n "/^## $2\$/,/^## /p" "$1" |
    grep -oE '`(SHA256SUMS|distancia[^` /]*\.(deb|zip|html|tar\.gz))`' | tr -d '`' | LC_ALL=C sort -u
}
held=$(cd dist && LC_ALL=C ls)
for readme in README.md:Install README.es.md:Instalación; do
  listed=$(listed_in "${readme%:*}" "${readme#*:}")
  [ "$held" = "$listed" ] || fail "dist/ holds
$held
and ${readme%:*}'s section ${readme#*:} lists
$listed"
done
# A package for each release architecture of the processors' table, and
# this machine's.
rows=$(cmake -P tools/processors.cmake) || abort "the processors' table"
while read -r _ _ _ architecture _ package _; do
  [ "$package" != release ] || [ -f "dist/distancia_${version}_$architecture.deb" ] ||
    fail "dist/ has no package for the release architecture $architecture"
done <<<"$rows"
[ -f "dist/distancia_${version}_$(dpkg --print-architecture).deb" ] || fail "dist/ has no package for this machine"
echo "$(wc -l <<<"$held") files, those that README.md and README.es.md list, a package for each release architecture"

echo "-- the static Linux archive"
name=distancia-$version-linux-x86_64
TZ=UTC tar -tvzf "dist/$name.tar.gz" >"$work/entries"
files=$(awk '$1 !~ /^d/ { print $6 }' "$work/entries")
expected_files=$(printf "$name/%s\n" LICENSE README.es.md README.md bin/distancia share/doc/distancia/changelog.gz \
  share/doc/distancia/copyright share/man/es/man1/distancia.1.gz share/man/man1/distancia.1.gz)
[ "$files" = "$expected_files" ] || fail "the archive holds
$files"
awk '$2 != "0/0" { bad = 1 } END { exit bad }' "$work/entries" || fail "an entry not owned by 0/0"
commit_day=$(TZ=UTC date -d "@$(git log -1 --format=%ct)" +%F)
awk -v day="$commit_day" '$4 != day { bad = 1 } END { exit bad }' "$work/entries" ||
  fail "an entry's time is not the commit's ($commit_day)"
mkdir "$work/unpacked" "$work/root"
tar -xzf "dist/$name.tar.gz" -C "$work/unpacked"
for page in man1/distancia.1.gz:distancia.1 es/man1/distancia.1.gz:es/distancia.1; do
  zcat "$work/unpacked/$name/share/man/${page%:*}" | cmp - "doc/${page#*:}" || fail "share/man/${page%:*} is not doc/${page#*:}"
done
described=$(file -b "$work/unpacked/$name/bin/distancia")
[[ $described == *"statically linked"* ]] || fail "file says: $described"
echo "file: $described"
# The root holds the program alone: no C library, no loader, no /dev.
cp "$work/unpacked/$name/bin/distancia" "$work/root/"
printf '1 2 4 6\n' >"$work/answers"
status=0
chroot "$work/root" /distancia <"$work/answers" >"$work/output" || status=$?
expected_output='.DISTANCIA ENTRE DOS PUNTOS.\n\nIngrese las coordenadaS del punto p:\nPx   Py   \n\n'
expected_output+='Ingrese las coordenadaS del punto q:\nQx   Qy   \n\nLa distancia entre los dos puntos es:   5.00'
cmp <(printf '%b' "$expected_output") "$work/output" || fail "in a root of its own the dialogue differs: $(cat "$work/output")"
[ "$status" = 0 ] || fail "in a root of its own the program ended with $status, not 0"
end_checks "in a root holding only itself ($(ls "$work/root")), 1 2 4 6 gives the dialogue with 5.00, status 0"
