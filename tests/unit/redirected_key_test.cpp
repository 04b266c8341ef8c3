// getch's key from a standard input that is no terminal: the next byte, as
// an unsigned code, taken alone; 0 once the input is exhausted.
#include "console/redirected_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace distancia {
namespace {

// The bytes of a file or pipe, a read of 0 at their end.
class file_bytes final : public byte_source {
public:
    explicit file_bytes(std::string bytes) : bytes_(std::move(bytes)) {}

    std::size_t read(char* buffer, std::size_t capacity) override {
        largest_request = std::max(largest_request, capacity);
        const std::size_t n = std::min(capacity, bytes_.size());
        std::copy_n(bytes_.begin(), n, buffer);
        bytes_.erase(0, n);
        return n;
    }
    const std::string& left() const { return bytes_; }

    std::size_t largest_request = 0;

private:
    std::string bytes_;
};

struct key_case {
    std::string bytes;
    int key;
    std::string left;
    const char* why;
};

TEST(RedirectedKey, NextByteOrZero) {
    const key_case cases[] = {
        {"", 0, "", "the input exhausted: 0 at once"},
        {"7", '7', "", "the last byte"},
        {"ab", 'a', "b", "only the first byte is taken: the rest stays for whoever reads next"},
        {"\n", 10, "", "a line end is a key like any other"},
        {"\xe9z", 0xe9, "z", "a byte from 128 up gives its unsigned code, not a negative one"},
        {"\xff", 255, "", "the highest byte is 255, not the end of input"},
        {std::string("\0x", 2), 0, "x", "the byte 0 gives 0 too, and is taken"},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.why);
        file_bytes input(c.bytes);
        EXPECT_EQ(redirected_key(input), c.key);
        EXPECT_EQ(input.left(), c.left);
        EXPECT_EQ(input.largest_request, 1u) << "a read of one byte";
    }
}

}  // namespace
}  // namespace distancia
