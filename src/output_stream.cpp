/*
 * Collects text in buffer_, where size_ counts the characters not yet handed to the sink.
 */
#include "output_stream.h"

#include <algorithm>

namespace distancia {

output_stream::~output_stream() { flush(); }

void output_stream::write(std::string_view text) {
    if (unbuffered_) {
        sink_.write(text);
        return;
    }
    // With 250 characters held, 6 more fit, but 7 force a flush first.
    if (text.size() > buffer_.size() - size_) flush();
    // Text this long has always triggered the flush above, so nothing older is still held.
    if (text.size() > buffer_.size()) {
        sink_.write(text);
        return;
    }
    std::copy(text.begin(), text.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += text.size();
}

void output_stream::line_end() {
    write("\n");
    flush();
}

void output_stream::flush() {
    if (size_ == 0) return;
    sink_.write({buffer_.data(), size_});
    size_ = 0;
}

}  // namespace distancia
