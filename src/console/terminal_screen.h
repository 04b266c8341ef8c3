// The clearing of a terminal's screen by control sequences (ECMA-48), as
// the POSIX console and the web console's terminal (xterm.js) take them.
// Portable: the console writes the sequence to the terminal it has found.
//
// Control sequences:
//   ESC [ H     cursor to row 1, column 1
//   ESC [ 2 J   erase the whole screen to blanks in the current colours;
//               no attribute reset, and the scrollback is kept
#pragma once

#include <string_view>

namespace distancia {

// What clrscr writes to a terminal: cursor home, then the whole screen
// erased.
inline constexpr std::string_view clear_screen_sequence = "\x1b[H\x1b[2J";

// True when the environment's TERM is "dumb": a terminal that takes no
// control sequence, where clrscr writes nothing.  Unset or any other value
// is a terminal that takes them.
bool term_is_dumb();

}  // namespace distancia
