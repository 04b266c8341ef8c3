/*
 * Checks TERM for null first, because strcmp needs a string; the match is exact.
 */
#include "console/terminal_screen.h"

#include <cstdlib>
#include <cstring>

namespace distancia {

bool term_is_dumb() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

}  // namespace distancia
