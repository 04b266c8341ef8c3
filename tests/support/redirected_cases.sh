# The redirected dialogue of a build whose line ends are CR LF, and its table
# of inputs, which the Windows and DOS tests share; sourced.
#   redirected_dialogue RESULT   the whole output for a given result: prompts
#                                side by side, no echo, every line end CR LF,
#                                none after the result
#   redirected_cases             rows of four: the input, the result, the
#                                exit status, why
redirected_dialogue() {
  printf '%s\r\n\r\n%s\r\nPx   Py   \r\n\r\n%s\r\nQx   Qy   \r\n\r\n%s%s' \
    ".DISTANCIA ENTRE DOS PUNTOS." "Ingrese las coordenadaS del punto p:" \
    "Ingrese las coordenadaS del punto q:" "La distancia entre los dos puntos es:   " "$1"
}

# 512 bytes hold the four answers, so the reader takes exactly those and
# the final key is the byte after them.
pad_to_512() { printf '%s%*s' "$1" $((512 - ${#1})) ''; }

redirected_cases=(
  $'1\r\n2\r\n4\r\n6\r\n' 5.00 0 "CR LF lines, as from a DOS or Windows text file; input exhausted at the key"
  $'1\n2\n4\n6\n' 5.00 0 "bare LF lines"
  $'1 2\r\n\r\n4\n6' 5.00 0 "mixed, an empty line, no line end at the end"
  $'1\r\n2\r\n4\x1a6\r\n7\r\n' 3.61 0 "Ctrl-Z in mid-input ends it: qy is never read and stays 0"
  "$(pad_to_512 '1 2 4 6')A and more" 5.00 65 "the key is the byte after the 512 the reader took"
  "$(pad_to_512 $'1\r\n2\r\n4\r\n6\r\n')z" 5.00 122 "carriage returns count in the 512 before the key"
  $'1\r\nx\r\n4\r\n6\r\n' 1.00 0 "a failed read: later prompts written, q stays (0, 0)"
  "" 0.00 0 "no input at all: the key wait ends at once with 0"
  $'-1e39 -1e39 1e39 1e39\r\n' 962463819304700558000000000000000000000.0 0 "the largest distance"
)
