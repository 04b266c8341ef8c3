#include "console/posix/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace distancia::posix {

namespace {

// The time left until `deadline`, never below 0, in `left`; nullptr for
// no deadline.
const timespec* time_left(time_point deadline, timespec& left) {
    if (deadline == no_deadline) return nullptr;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (ns.count() > 0) left = {static_cast<time_t>(ns.count() / 1'000'000'000), static_cast<long>(ns.count() % 1'000'000'000)};
    return &left;
}

// What a wait that ppoll ended with `n` and `revents` comes to; nothing
// when a signal interrupted it that the wait goes on through.
std::optional<wait_result> outcome(int n, short revents, bool signals_let_in) {
    if (n > 0) return (revents & POLLHUP) != 0 ? wait_result::hung_up : wait_result::readable;
    if (n == 0) return wait_result::timed_out;
    if (errno != EINTR) return wait_result::failed;
    if (signals_let_in) return wait_result::interrupted;
    return std::nullopt;
}

// Waits until fd is ready for `events`: see wait_readable.
wait_result wait_for(int fd, short events, time_point deadline, const sigset_t* let_in) {
    for (;;) {
        timespec left{};
        pollfd ready{fd, events, 0};
        const int n = ppoll(&ready, 1, time_left(deadline, left), let_in);
        if (const std::optional<wait_result> result = outcome(n, ready.revents, let_in != nullptr)) return *result;
    }
}

// Waits until fd can take output, or has failed, through interruptions.
void wait_writable(int fd) { (void)wait_for(fd, POLLOUT, no_deadline, nullptr); }

// True for the errors of a non-blocking descriptor that has nothing yet,
// or no room.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

wait_result wait_readable(int fd, time_point deadline, const sigset_t* let_in) {
    return wait_for(fd, POLLIN, deadline, let_in);
}

namespace {

// The wait before a read of read_retrying: true when the read is to be made
// (input came, the descriptor hung up, or it is time to look again); false,
// with errno, when the read gives up: EAGAIN at the deadline, EINTR for a
// signal let in, or the wait's own error.
bool wait_to_read(int fd, const read_wait& wait) {
    const time_point until = wait.look_again.count() > 0
                                 ? std::min(wait.deadline, std::chrono::steady_clock::now() + wait.look_again)
                                 : wait.deadline;
    switch (wait_readable(fd, until, wait.let_in)) {
    case wait_result::timed_out:
        if (until != wait.deadline) return true;  // time to look again
        errno = EAGAIN;
        return false;
    case wait_result::interrupted:
        errno = EINTR;
        return false;
    case wait_result::failed:
        return false;
    case wait_result::readable:
    case wait_result::hung_up:
        break;
    }
    return true;
}

}  // namespace

ssize_t read_retrying(int fd, char* buffer, std::size_t n, const read_wait& wait) {
    bool wait_first = wait.let_in != nullptr ||
                      (wait.deadline != no_deadline && wait.deadline > std::chrono::steady_clock::now());
    for (;;) {
        if (wait_first && !wait_to_read(fd, wait)) return -1;
        const ssize_t got = ::read(fd, buffer, n);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        if (!would_block(errno)) return -1;
        wait_first = true;
    }
}

int bytes_waiting(int fd) {
    int n = 0;
    // ioctl(2) is variadic for its one argument, a pointer here.
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;  // NOLINT(cppcoreguidelines-pro-type-vararg)
}

std::size_t read_some(int fd, char* buffer, std::size_t capacity) {
    const ssize_t n = read_retrying(fd, buffer, capacity);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void write_fully(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && would_block(errno)) {
            wait_writable(fd);
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

}  // namespace distancia::posix
