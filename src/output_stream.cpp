#include "output_stream.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace distancia {

void write_fully(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

output_stream::output_stream(int fd) : fd_(fd), unbuffered_(isatty(fd) == 1) {}

output_stream::~output_stream() { flush(); }

void output_stream::write(std::string_view text) {
    if (unbuffered_) {
        write_fully(fd_, text);
        return;
    }
    if (text.size() > buffer_.size() - size_) flush();
    if (text.size() > buffer_.size()) {
        write_fully(fd_, text);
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
    write_fully(fd_, {buffer_.data(), size_});
    size_ = 0;
}

}  // namespace distancia
