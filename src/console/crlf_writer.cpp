/*
 * Expands line ends in one pass through the caller's buffer, without allocating.
 */
#include "console/crlf_writer.h"

#include <cassert>
#include <cstddef>

namespace distancia {

void write_crlf(std::string_view text, std::span<char> staging, byte_sink& raw) {
    assert(staging.size() >= 2);
    std::size_t size = 0;
    for (const char c : text) {
        // Room for two whatever `c` is: with 3 bytes of staging, "abc" goes out as "ab", then "c".
        if (size + 2 > staging.size()) {
            raw.write({staging.data(), size});
            size = 0;
        }
        // An existing CR is not looked for: CR LF becomes CR CR LF.
        if (c == '\n') staging[size++] = '\r';
        staging[size++] = c;
    }
    if (size > 0) raw.write({staging.data(), size});
}

}  // namespace distancia
