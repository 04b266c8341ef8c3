#!/usr/bin/env bash
# Every install file of a release, made from the commit checked out, into
# dist/ with their SHA256SUMS:
#   distancia_<version>_<architecture>.deb   for each release architecture
#   distancia-<version>-win64.zip            the Windows zip
#   distancia-<version>-dos.zip              the DOS zip
#   distancia.html                           the page
#   distancia-<version>-linux-x86_64.tar.gz  the static Linux archive
#   distancia-<version>.tar.gz               the source tree (git archive)
#   SHA256SUMS
# Each file's bytes depend on the commit alone (its time is
# SOURCE_DATE_EPOCH, as the packages take it: cmake/package_staging.cmake),
# so two runs on one commit give the same SHA256SUMS.
#   tools/dist.sh    (from anywhere, on a tree with no change left to commit;
#                     the builds go to build-dist/, made anew)
# The release architectures: this machine's, built by the package preset,
# and each of the processors' table (cmake/processors.txt) whose package
# column says release, built by package-<architecture> (Debian 12's
# release architectures: this amd64 machine's, arm64, armel, armhf, i386,
# mips64el, mipsel, ppc64el and s390x).  The Linux archive is this machine's
# build too, and so needs an x86-64 one.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "FAIL: $*" >&2; exit 1; }

native=$(dpkg --print-architecture)
release_architectures=("$native")
# The table's rows as CMake reads them, which stops on a malformed one.
rows=$(cmake -P tools/processors.cmake)
while read -r _ _ _ architecture _ package _; do
  [ "$package" = release ] && [ "$architecture" != "$native" ] && release_architectures+=("$architecture")
done <<<"$rows"

git diff --quiet HEAD -- ||
  fail "this tree has changes not committed; dist/ is made of a commit: commit them first"
[ "$(uname -m)" = x86_64 ] || fail "the Linux archive is the x86-64 build of this machine, which is $(uname -m)"
# The time of every file: the last commit's, unless given.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
# Zip entries carry local times.
export TZ=UTC
version=$(sed -n 's/^project(distancia VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"

builds=$PWD/build-dist
rm -rf dist "$builds"
mkdir -p dist "$builds"
log=$builds/log

# build PRESET [CACHE_SETTING...]: the configure preset's build in
# build-dist/PRESET, without its tests, its log in build-dist/log/.
build() {
  local preset=$1
  shift
  mkdir -p "$log"
  echo "-- $preset"
  { cmake --preset "$preset" -B "$builds/$preset" -DDISTANCIA_TESTS=OFF "$@" &&
    cmake --build "$builds/$preset" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"; } \
    >"$log/$preset.log" 2>&1 || { cat "$log/$preset.log"; fail "the $preset build"; }
}
# pack PRESET: its build's package (CPack) into dist/.
pack() {
  cpack --config "$builds/$1/CPackConfig.cmake" -B "$builds/$1/packages" >>"$log/$1.log" 2>&1 ||
    { cat "$log/$1.log"; fail "packing the $1 build"; }
  find "$builds/$1/packages" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' \) -exec mv -t dist {} +
}

for architecture in "${release_architectures[@]}"; do
  preset=package-$architecture
  [ "$architecture" = "$native" ] && preset=package
  build "$preset"
  pack "$preset"
done
for preset in windows dos; do
  build "$preset"
  pack "$preset"
done
build web
cmake --build "$builds/web" --target page >>"$log/web.log" 2>&1 || { cat "$log/web.log"; fail "the page"; }
cp "$builds/web/distancia.html" dist/

# The static Linux archive: the static preset's install (the program
# stripped, the manual pages, the copyright and the changelog), the READMEs
# and the licence, in one folder; every entry in name order, with the
# commit's time, owner and group 0 and modes that no umask changed, and gzip
# without a name or time of its own.
build static
name=distancia-$version-linux-x86_64
stage=$builds/static/stage
cmake --install "$builds/static" --prefix "$stage/$name" --strip >>"$log/static.log" 2>&1 ||
  { cat "$log/static.log"; fail "installing the static build"; }
cp README.md README.es.md LICENSE "$stage/$name/"
tar --create --directory="$stage" --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" \
  --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX "$name" | gzip -9n >"dist/$name.tar.gz"

# The source: the commit's tree, as git archive gives it (the commit's
# time, owner 0), in one folder.
git archive --format=tar --prefix="distancia-$version/" HEAD | gzip -9n >"dist/distancia-$version.tar.gz"

(cd dist && LC_ALL=C sha256sum -- * >SHA256SUMS)
echo "-- dist/"
(cd dist && ls -l --time-style=+ -- * && sha256sum --quiet -c SHA256SUMS)
