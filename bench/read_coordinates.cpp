// Reads coordinates from standard input until a read fails and prints each
// value, as the program's reader sees them: the benchmark's subject.
#include <cstdio>

#include "console/console.h"
#include "coordinate_reader.h"
#include "input_stream.h"

namespace {

class no_tie final : public distancia::flushable {
public:
    void flush() override {}
};

}  // namespace

int main() {
    distancia::standard_input source;
    no_tie tie;
    distancia::input_stream in(source, tie);
    for (;;) {
        float value = 0;
        distancia::read_coordinate(in, value);
        if (!in.good()) break;
        std::printf("%a\n", static_cast<double>(value));
    }
    return 0;
}
