#!/usr/bin/env bash
# The manual page renders without a single groff warning.  Given the
# English page too, PAGE is its Spanish translation, and also: man shows its
# NAME and SYNOPSIS as NOMBRE and SINOPSIS and breaks no word at a line
# end, every section heading is one of the Spanish man pages' usual names,
# and every line of the dialogue that the English page shows (the
# program's own text) stands in it unchanged.
#   manual_test.sh PAGE [ENGLISH_PAGE]
source "$(dirname "$0")/../support/test_script.sh"
page=$1 english=${2:-}
why="groff's warnings"
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || abort "$warnings"
echo "renders cleanly"
[ -n "$english" ] || end_checks

why="NOMBRE and SINOPSIS"
shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -L es -l "$page" 2>&1)
grep -qx 'NOMBRE' <<<"$shown" || fail "man shows no NOMBRE"
grep -qx '       distancia - distancia entre dos puntos del plano' <<<"$shown" || fail "NOMBRE is not the Spanish one"
grep -qx 'SINOPSIS' <<<"$shown" || fail "man shows no SINOPSIS"
echo "man -L es -l shows NOMBRE and SINOPSIS"
# No word broken at a line end: groff has no Spanish hyphenation patterns,
# and its English ones break Spanish words in the wrong places (de-splazada);
# the page sets its language.
why="hyphenation"
broken=$(grep -- '‐$' <<<"$shown" | head -3 || true)
[ -z "$broken" ] || fail "man breaks words at line ends: $broken"

why="section headings"
headings=(NOMBRE SINOPSIS DESCRIPCIÓN OPCIONES ENTRADA SALIDA "FLUJOS REDIRIGIDOS" "ESTADO DE SALIDA" ENTORNO
  ARCHIVOS NOTAS ERRORES EJEMPLOS "VÉASE TAMBIÉN")
# The headings as man shows them: the lines that start at the margin,
# between the header and the footer.
mapfile -t shown_headings < <(sed '1d;$d' <<<"$shown" | grep -E '^[^ ]')
for heading in "${shown_headings[@]}"; do
  found=no
  for name in "${headings[@]}"; do [ "$heading" = "$name" ] && found=yes; done
  [ "$found" = yes ] || fail "section heading \"$heading\" is none of: ${headings[*]}"
done
[ "${#shown_headings[@]}" = "$(grep -c '^\.SH' "$page")" ] || fail "man shows ${#shown_headings[@]} headings"
echo "its sections: ${shown_headings[*]}"

# The dialogue's rows of the English page, as literal text.
why="the dialogue"
dialogue=0
while IFS= read -r row; do
  grep -qxF -- "$row" "$page" || fail "the dialogue's row \"$row\" is not in the Spanish page as it stands"
  dialogue=$((dialogue + 1))
done < <(grep -E '^ *[0-9]+  (\.DISTANCIA|Ingrese|[PQ][xy] |La distancia)' "$english")
[ "$dialogue" -gt 0 ] || fail "no dialogue row found in $english"
end_checks "the dialogue's $dialogue rows stand unchanged"
