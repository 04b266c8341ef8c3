#include "console/posix/descriptor.h"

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

}  // namespace

wait_result wait_readable(int fd, time_point deadline, const sigset_t* let_in) {
    return wait_for(fd, POLLIN, deadline, let_in);
}

void wait_writable(int fd) { (void)wait_for(fd, POLLOUT, no_deadline, nullptr); }

ssize_t read_retrying(int fd, char* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, n);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

int bytes_waiting(int fd) {
    int n = 0;
    // ioctl(2) is variadic for its one argument, a pointer here.
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;  // NOLINT(cppcoreguidelines-pro-type-vararg)
}

std::size_t read_some(int fd, char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t n = read_retrying(fd, buffer, capacity);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (!would_block(errno)) return 0;
        (void)wait_readable(fd, no_deadline);
    }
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
