// Waits, reads and writes on a descriptor, through interruptions by
// signals and on a descriptor that another program left non-blocking
// (EAGAIN): every read of the POSIX console goes through read_retrying and
// every write through write_fully, which alone retry EINTR and wait on
// EAGAIN.  Their callers keep only their own policy, which read_wait says
// for a read: how long to wait, and which signals the wait lets in; and how
// much to take.
//
// One caller waits before it reads, besides what read_wait does: the read
// of a terminal without line input and with MIN 0 (input.cpp), which
// returns at once with nothing, polls first, since only that poll tells a
// hang-up (the end of the input) from nothing yet.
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

// How read_retrying waits while fd has nothing for it: the caller's policy.
// The default waits until fd has input, for ever.
struct read_wait {
    // A read that has found nothing by then gives up: -1 with errno EAGAIN.
    // One that has passed (the present moment) takes what is there: a read
    // at once, given up at its first EAGAIN but for one look.
    time_point deadline = no_deadline;
    // The signal mask of the wait (wait_readable's let_in); a signal that
    // comes there ends the read: -1 with errno EINTR.
    const sigset_t* let_in = nullptr;
    // Above 0, the read is made again at least this often: for a terminal
    // whose poll would wait for more input than a read does (no line
    // input, MIN above 1 and TIME 0, where poll waits for MIN bytes).
    std::chrono::milliseconds look_again{0};
};

// One read(2) of at most n bytes: repeated when a signal interrupts it, and
// when fd is non-blocking and has nothing yet (EAGAIN), made again once the
// wait that `wait` describes has found input.  With a deadline still ahead
// or a signal mask, the wait comes before the first read too, since a read
// of a blocking descriptor would wait past the deadline, with those signals
// blocked.  The count (0 at the end of input), or -1 with errno: EAGAIN at
// the deadline, EINTR for a signal let in, else the read's or the wait's.
ssize_t read_retrying(int fd, char* buffer, std::size_t n, const read_wait& wait = {});

// How many bytes a terminal's read would find at once (FIONREAD): without
// line input, all that has arrived; in line input, what complete lines
// hold.  0 on an error.
int bytes_waiting(int fd);

// Reads at most `capacity` bytes of fd, waiting for at least one, also
// when fd is non-blocking.  0 at the end of input or on an error.
std::size_t read_some(int fd, char* buffer, std::size_t capacity);

// Writes all of `text` to fd: repeated when a signal interrupts a write,
// and when fd is non-blocking and full, made again once it can take more.
// Gives up silently on an error.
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
