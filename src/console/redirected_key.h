// The key that getch gives when standard input is neither a terminal nor a
// console (a file, a pipe): there is no key to wait for, only the input's
// next byte.  Portable: the console hands it standard input's bytes as the
// system gives them.
#pragma once

#include "byte_stream.h"

namespace distancia {

// Returns the next byte of `input`, 0 to 255, taken alone (a read of one
// byte, so that nothing after it is consumed), or 0 when the input is
// exhausted or fails (a read of 0).
int redirected_key(byte_source& input);

}  // namespace distancia
