# The README of one system's zip, made of the manual page: the sections that
# the page gives that system, rendered by groff as plain text, with CR LF
# line ends, in the code page given (iconv) or else in UTF-8, after the
# line FIRST_LINE (the one that names the encoding) and an empty one.
#
#   cmake -DPAGE=<page> -DSYSTEM=<system> -DOUTPUT=<file> [-DCODE_PAGE=<name>]
#         -DFIRST_LINE=<text> -DGROFF=<groff> -DICONV=<iconv> -P readme_text.cmake
#
# A section (.SH or .SS) whose heading line is followed by the comment
#   .\" systems: <system>...
# is taken only for the systems named; every other section is taken for
# all, and the subsections of a section not taken go with it.  A section
# for a system that has no zip (web, the page) goes into no README.  The mark is
# a comment, so the page shows every section, and po4a keeps it where it
# stands in a translated page, which can be rendered the same way.
#
# Every character must have its place in the code page: iconv fails on one
# that has none, rather than write a stand-in that would say something
# else.
cmake_minimum_required(VERSION 3.25)

foreach(variable PAGE SYSTEM OUTPUT FIRST_LINE GROFF ICONV)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "readme_text.cmake: ${variable} is not set")
  endif()
endforeach()

file(READ ${PAGE} page)
# The page's lines as a CMake list, which cannot hold a semicolon and
# does not split inside square brackets: those characters travel as the
# bytes 1, 2 and 3, which a manual page never holds, and come back before
# groff reads the text.
set(stand_ins "")
foreach(character ";" "[" "]")
  list(LENGTH stand_ins byte)
  math(EXPR byte "${byte} + 1")
  string(ASCII ${byte} stand_in)
  string(REPLACE "${character}" "${stand_in}" page "${page}")
  list(APPEND stand_ins "${stand_in}")
endforeach()
string(REPLACE "\n" ";" lines "${page}")

set(taken "")
set(section_taken ON)   # the current .SH's
set(unit_taken ON)      # the current .SH's or .SS's own lines
set(heading "")         # a heading whose mark, if any, is the next line
foreach(line IN LISTS lines)
  if(NOT heading STREQUAL "")
    set(systems ${SYSTEM})
    if(line MATCHES "^\\.\\\\\" systems:(.*)$")
      string(REGEX MATCHALL "[a-z]+" systems "${CMAKE_MATCH_1}")
    endif()
    if(SYSTEM IN_LIST systems)
      set(for_this ON)
    else()
      set(for_this OFF)
    endif()
    if(heading MATCHES "^\\.SH")
      set(section_taken ${for_this})
      set(unit_taken ${for_this})
    elseif(section_taken AND for_this)
      set(unit_taken ON)
    else()
      set(unit_taken OFF)
    endif()
    if(unit_taken)
      string(APPEND taken "${heading}\n")
    endif()
    set(heading "")
  endif()
  if(line MATCHES "^\\.S[HS]( |$)")
    set(heading "${line}")
  elseif(unit_taken)
    string(APPEND taken "${line}\n")
  endif()
endforeach()
foreach(character ";" "[" "]")
  list(POP_FRONT stand_ins stand_in)
  string(REPLACE "${stand_in}" "${character}" taken "${taken}")
endforeach()
# A key's name stays on one line (Ctrl-C, not Ctrl- and C on the next).
string(PREPEND taken ".cflags 0 -\n")
# A code page of DOS has no bullet of its own (its glyph at 07h is the
# bell): the page's bullets become the small square that DOS's texts use.
if(DEFINED CODE_PAGE)
  string(PREPEND taken ".char \\[bu] \\[u25A0]\n")
endif()
file(WRITE ${OUTPUT}.roff "${taken}")

# Plain text at 78 columns, as man shows the page in 80, without
# hyphenation (a word stays whole for the reader who searches for it), bold
# or underline; a translated page may be in UTF-8 (-k).
execute_process(COMMAND ${GROFF} -k -man -Tutf8 -P-cbou -rLL=78n -rHY=0 ${OUTPUT}.roff
  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
# The page's header and footer lines name a manual page, which a README is
# not: the text between them, without the blank lines around it.
# (The first line of the text, NAME, has no indentation to lose.)
string(FIND "${text}" "\n" header_end)
math(EXPR body_start "${header_end} + 1")
string(SUBSTRING "${text}" ${body_start} -1 text)
string(STRIP "${text}" text)
string(FIND "${text}" "\n" footer_start REVERSE)
string(SUBSTRING "${text}" 0 ${footer_start} text)
string(STRIP "${text}" text)
string(REPLACE "\n" "\r\n" text "${FIRST_LINE}\n\n${text}\n")

# Written under another name first, so that a failed step leaves no README.
if(DEFINED CODE_PAGE)
  file(WRITE ${OUTPUT}.utf-8 "${text}")
  execute_process(COMMAND ${ICONV} -f UTF-8 -t ${CODE_PAGE} ${OUTPUT}.utf-8
    OUTPUT_FILE ${OUTPUT}.part COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${OUTPUT}.utf-8)
else()
  file(WRITE ${OUTPUT}.part "${text}")
endif()
file(REMOVE ${OUTPUT}.roff)
file(RENAME ${OUTPUT}.part ${OUTPUT})
