#!/usr/bin/env bash
# tools/translations.sh after a change of the English, in a copy of the
# sources: for each document, one English message changed makes po4a
# discard its Spanish file, and the tool keeps the last whole one in its
# place, byte for byte, while --check fails; once the message is translated,
# the tool writes the file anew with the new translation, also when every
# file has one time, and --check passes.
#   translations_test.sh             (run by .ci/run's translations job)
source "$(dirname "$0")/../support/test_script.sh"
sources=$(cd "$(dirname "$0")/../.." && pwd)
export LC_ALL=C.UTF-8  # po4a's messages, which the checks read, in English
unset LANGUAGE
tree=$work/tree
mkdir -p "$tree/tools" "$tree/doc/es" "$tree/po"
cp "$sources/tools/translations.sh" "$tree/tools/"
cp "$sources/po4a.cfg" "$sources/README.md" "$sources/README.es.md" "$tree/"
cp "$sources/doc/distancia.1" "$tree/doc/"
cp "$sources/doc/es/distancia.1" "$tree/doc/es/"
cp "$sources/po/distancia.pot" "$sources/po/es.po" "$sources/po/"*.add "$tree/po/"

why="the sources' translation"
"$tree/tools/translations.sh" --check >"$work/check.log" 2>&1 ||
  abort "--check fails on the sources as they are: $(cat "$work/check.log")"

# sed's regular expression for TEXT, and its replacement text.
regex() { sed 's/[]\/$*.^[\\]/\\&/g' <<<"$1"; }
replacement() { sed 's/[\/&\\]/\\&/g' <<<"$1"; }

# English source | its message | the message changed | that message's new
# Spanish | the Spanish file.  Each message is one whole line of its source
# and of po/es.po, so that sed changes it there alone.
cases=(
  "doc/distancia.1|What is particular to the Windows console:|What is peculiar to the Windows console:|Lo peculiar de la consola de Windows:|doc/es/distancia.1"
  "README.md|**The keys**, as exit status:|**The keys**, as exit statuses:|**Las teclas**, como estados de salida:|README.es.md"
)
for row in "${cases[@]}"; do
  IFS='|' read -r english message changed spanish translated <<<"$row"
  why="$translated after \"$changed\""
  grep -qxF -- "$message" "$tree/$english" || abort "$english has no line \"$message\""
  cp "$tree/$translated" "$work/last_whole"
  sed -i "s/^$(regex "$message")\$/$(replacement "$changed")/" "$tree/$english"

  "$tree/tools/translations.sh" >"$work/run.log" 2>&1 || abort "the tool failed: $(cat "$work/run.log")"
  grep -q "^Discard $translated " "$work/run.log" ||
    fail "po4a discarded no $translated, so nothing was kept: $(cat "$work/run.log")"
  if [ ! -f "$tree/$translated" ]; then
    fail "the tool left no $translated"
  elif ! cmp -s "$work/last_whole" "$tree/$translated"; then
    fail "$translated is not the last whole one"
  fi
  grep -q "^Kept $translated " "$work/run.log" || fail "the tool did not say that it kept $translated"
  if "$tree/tools/translations.sh" --check >"$work/check.log" 2>&1; then
    fail "--check passed with \"$changed\" untranslated"
  fi

  # Translated as a translator would: the message's msgstr written, its
  # fuzzy mark and previous English dropped.  A Markdown paragraph's
  # message ends in its line end.
  msgid=$changed msgstr=$spanish
  [ "$english" = README.md ] && msgid+='\n' msgstr+='\n'
  sed -i "/^msgid \"$(regex "$msgid")\"\$/{n;s/^msgstr .*/msgstr \"$(replacement "$msgstr")\"/}" "$tree/po/es.po"
  msgattrib --clear-fuzzy --clear-previous -o "$tree/po/es.po" "$tree/po/es.po"
  # Every file of one time, as a checkout that brings the English and its
  # translation together leaves them within a second: po4a's own check of
  # times would take the Spanish file for current.
  find "$tree" -type f -exec touch -d "@$(date +%s)" {} +
  "$tree/tools/translations.sh" >"$work/run.log" 2>&1 || abort "the tool failed: $(cat "$work/run.log")"
  grep -qF -- "$spanish" "$tree/$translated" || fail "$translated was not written anew with the new translation"
  "$tree/tools/translations.sh" --check >"$work/check.log" 2>&1 ||
    fail "--check fails once \"$changed\" is translated: $(cat "$work/check.log")"
done
end_checks "each Spanish file kept whole while its document is not, and written anew once it is"
