/*
 * Holds a file by its descriptor alone: the constructor unlinks the path as soon as mkstemp has
 * made it, and fill and contents work on fd_.
 */
#include "scratch_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

namespace distancia::harness {

scratch_file::scratch_file() {
    char path[] = "/tmp/distancia-XXXXXX";
    fd_ = mkstemp(path);
    if (fd_ < 0) {
        ADD_FAILURE() << "mkstemp";
        return;
    }
    unlink(path);
}

scratch_file::~scratch_file() {
    if (fd_ >= 0) close(fd_);
}

void scratch_file::fill(const std::string& text) {
    EXPECT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd_, 0, SEEK_SET);
}

std::string scratch_file::contents() const {
    std::string text;
    char chunk[4096];
    for (off_t at = 0;;) {
        // pread takes its own offset, so the position shared with the program's copy of the
        // descriptor does not move.
        const ssize_t n = pread(fd_, chunk, sizeof chunk, at);
        if (n <= 0) return text;
        text.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
}

}  // namespace distancia::harness
