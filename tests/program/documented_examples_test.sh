#!/usr/bin/env bash
# The examples of the README and of the manual page, run as they stand:
# each line that pipes printf into distancia, with its result and exit
# status after a `#` on the same line or on the next one, as in
#     printf '1 2 4 6\n' | distancia     # result 5.00, status 0
# The manual page's are read from its text as man shows it.  A document
# with no such example fails, so the test never passes by finding none.
#   documented_examples_test.sh SOURCE_DIR PROGRAM [LAUNCHER...]
source "$(dirname "$0")/../support/test_script.sh"
source_dir=$1
program=$(realpath "$2")
shift 2
launcher="$*"

# `distancia` on PATH, as an installed program is.
mkdir "$work/bin"
printf '#!/bin/sh\nexec %s %s "$@"\n' "$launcher" "$program" >"$work/bin/distancia"
chmod +x "$work/bin/distancia"

groff -man -Tutf8 -P-cbou -rLL=78n "$source_dir/doc/distancia.1" >"$work/manual.txt"
groff -k -man -Tutf8 -P-cbou -rLL=78n "$source_dir/doc/es/distancia.1" >"$work/manual.es.txt"

label="La distancia entre los dos puntos es:   "
# check DOCUMENT TEXT_FILE: runs every example of the text.
check() {
  local text=$2 examples=0 command= line
  why=$1
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line#"${line%%[![:space:]]*}"}
    if [[ $line == "printf "*"| distancia"* ]]; then
      command=${line%%#*}
      [[ $line == *"#"* ]] || continue
      line="#${line#*#}"
    fi
    [ -n "$command" ] || continue
    if [[ $line =~ ^#\ (result|resultado)\ ([^ ,]+),\ (status|estado)\ ([0-9]+)$ ]]; then
      local result=${BASH_REMATCH[2]} expected_status=${BASH_REMATCH[4]} output status=0
      output=$(PATH="$work/bin:$PATH" setsid -w bash -c "$command" </dev/null 2>&1) || status=$?
      if [[ $output != *"$label$result" ]]; then
        fail "$command ends in '${output: -60}', not in the result $result"
      elif [ "$status" != "$expected_status" ]; then
        fail "$command ends with status $status, not $expected_status"
      else
        echo "ran ($why): $command"
      fi
      examples=$((examples + 1))
    else
      fail "no '# result R, status S' after: $command"
    fi
    command=
  done <"$text"
  [ "$examples" -gt 0 ] || fail "no example found"
}
check README.md "$source_dir/README.md"
check "the manual page" "$work/manual.txt"
check README.es.md "$source_dir/README.es.md"
check "the Spanish manual page" "$work/manual.es.txt"
end_checks
