// The small interfaces between the portable core and the system: where
// input bytes come from, where output bytes go, and the tie between the two
// streams.  The program's own are the standard streams of the console
// services; the tests fake them.
#pragma once

#include <cstddef>
#include <string_view>

namespace distancia {

// Where an input stream's bytes come from.
class byte_source {
public:
    // Reads at most `capacity` bytes into `buffer`, waiting for at least one:
    // a console delivers one typed line per call.  Returns the number read,
    // 0 at the end of input (or on an error, which ends the input as well).
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;

protected:
    ~byte_source() = default;
};

// Where an output stream's bytes go.
class byte_sink {
public:
    // Writes all of `text`, or gives up silently on an error: the dialogue
    // has nothing to do about one.
    virtual void write(std::string_view text) = 0;

protected:
    ~byte_sink() = default;
};

// What an input stream is tied to (its output): flushed before every read
// that finds the stream good, so that a prompt is visible before the wait.
class flushable {
public:
    virtual void flush() = 0;

protected:
    ~flushable() = default;
};

}  // namespace distancia
