# What the zip tests share; sourced after the frame of the test script
# (../support/test_script.sh), whose `work`, `fail` and `abort` it uses.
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
    { cat "$work/cpack.log"; abort "cpack"; }
  zip="$work/out/$name.zip"
  [ -f "$zip" ] || abort "no $name.zip: $(ls "$work/out")"
  echo "$name.zip: $(stat -c %s "$zip") bytes"
}

#   check_readme FILE CHARSET   a README as the zip's system shows it: every
#                               line ended by CR LF and at most 79 columns
#                               (a line of 80 would leave an empty one
#                               after it on an 80-column screen), every
#                               byte a character of CHARSET (UTF-8 or
#                               a code page such as CP437), no control
#                               character but CR and LF
#   readme_words FILE CHARSET   the README's text in UTF-8, its words
#                               joined by single blanks, as a reader who
#                               searches it sees them across lines
#   check_first_line FILE CHARSET LINE
#                               the README's first line is LINE, and reads
#                               the same in code page 437, DOS's default,
#                               so that a reader sees the file's encoding
#                               named whatever the console shows it in
#   check_covers FILE CHARSET PHRASE WHY...
#   check_omits FILE CHARSET PHRASE WHY...
#                               the README holds (or does not hold) each
#                               PHRASE, for the reason WHY
check_readme() {
  local file=$1 charset=$2
  ! grep -qv $'\r$' "$file" || fail "$file has a line end without CR"
  iconv -f "$charset" -t UTF-8 "$file" >/dev/null 2>&1 || fail "$file is not in $charset"
  local widest
  widest=$(iconv -f "$charset" -t UTF-8 "$file" | tr -d '\r' | LC_ALL=C.UTF-8 wc -L)
  [ "$widest" -le 79 ] || fail "$file has a line of $widest columns"
  ! LC_ALL=C grep -qP '[\x00-\x09\x0b\x0c\x0e-\x1f\x7f]' "$file" || fail "$file holds a control character"
}
check_first_line() {
  local first as_437
  first=$(head -n 1 "$1" | tr -d '\r' | iconv -f "$2" -t UTF-8)
  [ "$first" = "$3" ] || fail "$1's first line is \"$first\", not \"$3\""
  as_437=$(head -n 1 "$1" | tr -d '\r' | iconv -f CP437 -t UTF-8)
  [ "$as_437" = "$3" ] || fail "$1's first line reads \"$as_437\" in code page 437"
}
readme_words() { iconv -f "$2" -t UTF-8 "$1" | tr -s ' \r\n' '   '; }
check_covers() {
  local words
  words=$(readme_words "$1" "$2")
  shift 2
  while [ $# -gt 0 ]; do
    [[ $words == *"$1"* ]] || fail "the README does not say \"$1\" ($2)"
    shift 2
  done
}
check_omits() {
  local words
  words=$(readme_words "$1" "$2")
  shift 2
  while [ $# -gt 0 ]; do
    [[ $words != *"$1"* ]] || fail "the README says \"$1\" ($2)"
    shift 2
  done
}
