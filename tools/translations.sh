#!/usr/bin/env bash
# The Spanish documentation, made by po4a (po4a.cfg) from the English: the
# manual page doc/es/distancia.1, and README.es.md from the README's part for
# users (everything before "Building from source"), through the translations
# in po/es.po.
#   tools/translations.sh           brings po/distancia.pot, po/es.po and the
#                                   Spanish files up to date: after a change of
#                                   the English, translate what po/es.po then
#                                   marks fuzzy or leaves empty, and run it again
#   tools/translations.sh --check   changes nothing, and fails when a message
#                                   is fuzzy or untranslated, or when running
#                                   the command above would change any file
# po4a writes no Spanish file for a document less than wholly translated;
# the command above then keeps the one in the tree, the last one wholly
# translated, so that the tree keeps both Spanish pages (and the build,
# which installs them, keeps working) while a translation is unfinished.
# --check still fails then, since that file is not current.
set -euo pipefail
cd "$(dirname "$0")/.."
documents=(doc/es/distancia.1 README.es.md)
generated=(po/distancia.pot po/es.po "${documents[@]}")

# po4a in DIR, from the README's part for users there.  po4a writes the
# manual page in UTF-8, which groff reads only through preconv (as man runs
# it): preconv's own escapes (\[u00F3] for ó) make it plain ASCII, which
# groff, man and lintian read alike; its first line, .lf, names the file
# that preconv read, and goes.
run_po4a() {
  mkdir -p "$1/build-po"
  sed '/^## Building from source$/,$d' "$1/README.md" >"$1/build-po/README.user.md"
  (cd "$1" && po4a --quiet po4a.cfg) || return
  local page=$1/doc/es/distancia.1
  [ -f "$page" ] || return 0
  preconv -e UTF-8 "$page" | sed '1{/^\.lf /d}' >"$page.ascii"
  mv "$page.ascii" "$page"
}

if [ "${1:-}" != --check ]; then
  # The Spanish files go aside while po4a runs, so that it writes each one
  # anew from the sources' contents: it skips a file no older than all its
  # sources, by their times in whole seconds, which a checkout that brings
  # new English and its translation together can leave equal.  po4a writes
  # no file for a document less than wholly translated (--keep 100): that
  # one comes back as it was, the last one wholly translated, also when po4a
  # fails.
  aside=$(mktemp -d)
  keep_last_whole() {
    local file copy
    for file in "${documents[@]}"; do
      copy=$aside/${file//\//_}
      [ -f "$copy" ] || continue
      if [ -f "$file" ]; then
        rm "$copy"
      else
        mkdir -p "$(dirname "$file")"
        mv "$copy" "$file"
        echo "Kept $file as it was, the last one wholly translated (not current)"
      fi
    done
  }
  trap 'keep_last_whole; rm -rf "$aside"' EXIT
  for file in "${documents[@]}"; do
    [ ! -f "$file" ] || mv "$file" "$aside/${file//\//_}"
  done
  run_po4a .
  keep_last_whole
  msgfmt --statistics -o /dev/null po/es.po
  exit 0
fi

fail() { echo "FAIL: $*"; exit 1; }
# Every message translated, none fuzzy: msgfmt's count names only the
# translated ones then.
statistics=$(LC_ALL=C msgfmt --statistics -o /dev/null po/es.po 2>&1)
echo "po/es.po: $statistics"
[[ $statistics =~ ^[0-9]+\ translated\ messages\.$ ]] ||
  fail "po/es.po is not wholly translated: translate the fuzzy and empty messages, then run tools/translations.sh"
# A copy of the sources without the generated Spanish files, run through
# po4a: what it makes, and the catalogues it updates, must be the tree's.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/doc" "$work/po"
cp po4a.cfg README.md "$work/"
cp doc/distancia.1 "$work/doc/"
cp po/distancia.pot po/es.po po/*.add "$work/po/"
run_po4a "$work" 2>"$work/po4a.log" || { cat "$work/po4a.log"; fail "po4a"; }
stale=0
for file in "${generated[@]}"; do
  if [ ! -f "$work/$file" ]; then
    echo "po4a did not write $file (less than wholly translated):"
    cat "$work/po4a.log"
    stale=1
  elif ! cmp -s "$file" "$work/$file"; then
    echo "$file is not current:"
    diff -u "$file" "$work/$file" | head -40 || true
    stale=1
  fi
done
[ "$stale" = 0 ] || fail "the Spanish documentation is not current: run tools/translations.sh, translate, commit"
echo "the Spanish manual page and README.es.md are current and wholly translated"
