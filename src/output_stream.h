// The standard output stream of the dialogue: text written in pieces, with
// line ends as separate writes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "byte_stream.h"

namespace distancia {

// Writes to a sink.  Unbuffered (at a terminal), every write reaches the
// sink at once; buffered, text is held and written out at every line end,
// at every flush (the input stream flushes it before each read) and when
// the stream is destroyed, always in the order it was written.
class output_stream final : public flushable {
public:
    output_stream(byte_sink& sink, bool unbuffered) : sink_(sink), unbuffered_(unbuffered) {}
    ~output_stream();
    output_stream(const output_stream&) = delete;
    output_stream& operator=(const output_stream&) = delete;

    void write(std::string_view text);
    // One newline, then a flush unless every write already reached the sink.
    void line_end();
    void flush() override;

private:
    byte_sink& sink_;
    bool unbuffered_;
    std::array<char, 256> buffer_{};
    std::size_t size_ = 0;
};

}  // namespace distancia
