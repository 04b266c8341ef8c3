// Waits, reads and writes on a descriptor, through interruptions by
// signals and on a descriptor that another program left non-blocking
// (EAGAIN): the loops that every read and write of the POSIX console goes
// through.  Their callers keep only their own policy: how long to wait, and
// how much to take.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include <sys/types.h>
#include <csignal>

#include "byte_stream.h"

namespace distancia::posix {

using time_point = std::chrono::steady_clock::time_point;

// The deadline of a wait that ends only when its descriptor is ready.
inline constexpr time_point no_deadline = time_point::max();

enum class wait_result {
    readable,     // input is there, or the descriptor failed: a read tells
    hung_up,      // the terminal hung up (a read that finds nothing finds the end)
    timed_out,    // the deadline passed first
    interrupted,  // a signal came that the wait let in
    failed,       // the wait itself failed
};

// Waits until fd has input, at most until `deadline`.  With `let_in`, the
// wait runs with that signal mask (ppoll), so that signals blocked
// elsewhere come only here, and a signal ends it (interrupted); without,
// the wait goes on through interruptions.
wait_result wait_readable(int fd, time_point deadline, const sigset_t* let_in = nullptr);

// Waits until fd can take output, or has failed, through interruptions.
void wait_writable(int fd);

// One read(2), repeated when a signal interrupts it: the count, or -1 with
// errno (would_block(errno) when fd is non-blocking and has nothing yet).
ssize_t read_retrying(int fd, char* buffer, std::size_t n);

// True for the errors of a non-blocking descriptor that has nothing yet.
bool would_block(int error);

// How many bytes a terminal's read would find at once (FIONREAD): without
// line input, all that has arrived; in line input, what complete lines
// hold.  0 on an error.
int bytes_waiting(int fd);

// Reads at most `capacity` bytes of fd, waiting for at least one, also
// when fd is non-blocking.  0 at the end of input or on an error.
std::size_t read_some(int fd, char* buffer, std::size_t capacity);

// Writes all of `text` to fd, waiting for it to take more when it is
// non-blocking.  Gives up silently on an error.
void write_fully(int fd, std::string_view text);

// A descriptor's bytes as read_some reads them.
class descriptor_bytes final : public byte_source {
public:
    explicit descriptor_bytes(int fd) : fd_(fd) {}
    std::size_t read(char* buffer, std::size_t capacity) override { return read_some(fd_, buffer, capacity); }

private:
    int fd_;
};

}  // namespace distancia::posix
