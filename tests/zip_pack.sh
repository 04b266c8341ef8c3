# What the zip tests share; sourced, with `work` (a scratch folder) and
# `fail` (which ends the test) set.
#   pack_zip BUILD_DIR SYSTEM   packs the build's zip with CPack into
#                               $work/out; sets `name` to
#                               distancia-<version>-SYSTEM and `zip` to the
#                               zip's path
pack_zip() {
  local build=$1 version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  name="distancia-$version-$2"
  # Zip entries carry local times: the packing is done in UTC.
  (cd "$build" && TZ=UTC cpack -G ZIP -B "$work/out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
  zip="$work/out/$name.zip"
  [ -f "$zip" ] || fail "no $name.zip: $(ls "$work/out")"
  echo "$name.zip: $(stat -c %s "$zip") bytes"
}
