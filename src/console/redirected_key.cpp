/*
 * Reads one byte and widens it unsigned: 0xff gives 255, not -1.
 */
#include "console/redirected_key.h"

namespace distancia {

int redirected_key(byte_source& input) {
    char byte = 0;
    return input.read(&byte, 1) == 1 ? static_cast<unsigned char>(byte) : 0;
}

}  // namespace distancia
