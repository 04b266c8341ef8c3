/*
 * Turns each chunk of source bytes into the text that peek() hands out, filtering it in place
 * before next_ and end_ expose it.
 */
#include "input_stream.h"

#include <algorithm>
#include <cstring>

namespace distancia {

bool input_stream::refill() {
    while (!ended_) {
        char* const begin = buffer_.data();
        const std::size_t n = source_.read(begin, buffer_size);
        ended_inside_line_ = n > 0 && begin[n - 1] != '\n';
        if (n == 0) {
            ended_ = true;
            break;
        }
        char* end = begin + n;
        // With 26 as the first byte nothing is left to deliver, and ended_ stops the loop.
        if (void* stop = std::memchr(begin, 26, n)) {
            end = static_cast<char*>(stop);
            ended_ = true;
        }
        if (std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)) != nullptr) {
            end = std::remove(begin, end, '\r');
        }
        next_ = begin;
        end_ = end;
        // A chunk of nothing but carriage returns delivers nothing: read on.
        if (next_ != end_) return true;
    }
    // Equal pointers send a later peek() back here, where ended_ makes it fail at once.
    next_ = end_ = buffer_.data();
    return false;
}

}  // namespace distancia
