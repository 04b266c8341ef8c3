// The standard output stream of the dialogue: text written in pieces, with
// line ends as separate writes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "coordinate_reader.h"

namespace distancia {

// Writes all of `text` to fd, retrying when a signal interrupts; gives up
// silently on an error, which the dialogue has nothing to do about.
void write_fully(int fd, std::string_view text);

// Writes to a file descriptor.  On a terminal every write reaches it at
// once; otherwise text is held in a buffer that is written out at every line
// end, at every flush (the input stream flushes it before each read) and
// when the stream is destroyed, always in the order it was written.  Write
// errors are not reported: the dialogue has nothing to do about them.
class output_stream final : public flushable {
public:
    explicit output_stream(int fd);
    ~output_stream();
    output_stream(const output_stream&) = delete;
    output_stream& operator=(const output_stream&) = delete;

    void write(std::string_view text);
    // One newline, then a flush unless every write already reached the file.
    void line_end();
    void flush() override;

private:
    int fd_;
    bool unbuffered_;
    std::array<char, 256> buffer_{};
    std::size_t size_ = 0;
};

}  // namespace distancia
