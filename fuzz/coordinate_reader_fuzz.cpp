// libFuzzer target for the coordinate reader.  The first byte of an input
// seeds the sizes of the chunks that the rest arrives in (one per read, as
// lines from a console or pieces from a pipe); five coordinates are read,
// then more, and the reader's promises are checked after each read:
//   - the state changes at most once, from good to failed, and stays;
//   - a failed stream takes nothing: no byte, no flush, no source read, and
//     the coordinate keeps its value;
//   - every stored value is finite and within the float range;
//   - the characters taken never exceed what the source gave, after the
//     text translation (carriage returns out, nothing from Ctrl-Z on);
//   - the source is never asked for more than 512 bytes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "coordinate_reader.h"
#include "input_stream.h"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        __builtin_printf("invariant broken: %s\n", what);
        std::abort();
    }
}

class fuzz_source final : public distancia::byte_source {
public:
    fuzz_source(const std::uint8_t* data, std::size_t size, std::uint32_t seed)
        : data_(data), size_(size), state_(seed * 2654435761u + 1) {}

    std::size_t read(char* buffer, std::size_t capacity) override {
        ++reads;
        check(capacity <= distancia::input_stream::buffer_size, "asked for more than 512 bytes");
        state_ = state_ * 1103515245u + 12345u;
        const std::size_t wanted = 1 + (state_ >> 16) % 700;
        const std::size_t n = std::min({wanted, capacity, size_ - offset_});
        std::memcpy(buffer, data_ + offset_, n);
        // What the stream may deliver of these bytes after translation.
        for (std::size_t i = 0; i < n && !saw_end_of_text_; ++i) {
            if (data_[offset_ + i] == 26) saw_end_of_text_ = true;
            else if (data_[offset_ + i] != '\r') ++deliverable;
        }
        offset_ += n;
        return n;
    }

    int reads = 0;
    std::size_t deliverable = 0;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    std::uint32_t state_;
    bool saw_end_of_text_ = false;
};

class counting_tie final : public distancia::flushable {
public:
    void flush() override { ++flushes; }
    int flushes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz_source source(data + 1, size - 1, data[0]);
    counting_tie tie;
    distancia::input_stream in(source, tie);
    // Characters taken = characters delivered - characters still buffered.
    const auto taken = [&] {
        return source.deliverable - static_cast<std::size_t>(in.buffered_end() - in.buffered_begin());
    };
    unsigned failed_state = 0;
    std::size_t taken_before = 0;
    for (int i = 0; i < 8; ++i) {
        const int reads = source.reads, flushes = tie.flushes;
        const bool was_good = in.good();
        float coordinate = 1234.5f;
        distancia::read_coordinate(in, coordinate);
        check(source.deliverable >= static_cast<std::size_t>(in.buffered_end() - in.buffered_begin()),
              "more characters buffered than delivered");
        check(taken() >= taken_before, "characters given back");
        if (!was_good) {
            check(in.state() == failed_state, "the failed state changed");
            check(source.reads == reads && tie.flushes == flushes && taken() == taken_before,
                  "a failed stream took something");
            check(coordinate == 1234.5f, "a failed stream stored a value");
        } else if (in.good()) {
            check(std::isfinite(coordinate) && std::fabs(coordinate) <= FLT_MAX, "value out of range");
        } else {
            failed_state = in.state();
            check((failed_state & distancia::input_stream::failbit) != 0, "failed without failbit");
            check(coordinate == 1234.5f, "a failed read stored a value");
        }
        taken_before = taken();
    }
    return 0;
}
