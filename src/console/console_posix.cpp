// The console services on a POSIX terminal (Linux).
//
// Control sequences written by clrscr (ECMA-48), to the terminal that the
// dialogue runs on: standard output's, else standard input's, else (both
// redirected) the controlling terminal (/dev/tty):
//   ESC [ H     cursor to row 1, column 1
//   ESC [ 2 J   erase the whole screen to blanks in the current colours;
//               no attribute reset, and the scrollback is kept
//
// The answers are read with the terminal's settings as found.  In line
// input a read takes one whole typed line, which standard_input hands on in
// parts as large as the reader asks for (see typed_line).  Without line
// input (ICANON off, left so by another program) a read waits for the first
// byte alone and takes no more than FIONREAD says are there, so neither
// VMIN nor VTIME decides when an answer arrives; and without ICRNL too (stty
// raw) a carriage return is taken as the line end that Enter means.
//
// Terminal flags that getch turns off while it waits (termios), so that a
// key gives its own code whatever the settings found:
//   ICANON      line input: keys arrive one by one, without Enter
//   ECHO        the key is not shown
//   ISIG        Ctrl-C, Ctrl-\ and Ctrl-Z arrive as the characters 3, 28
//               and 26 instead of raising signals
//   IEXTEN      Ctrl-V and Ctrl-O arrive as characters
//   IXON        Ctrl-S and Ctrl-Q arrive as characters, not flow control
//   ICRNL       Enter arrives as 13, not translated to 10
//   IGNCR       Enter is not thrown away
//   INLCR       Ctrl-J arrives as 10, not translated to 13
//   ISTRIP      bytes keep their eighth bit
//   PARMRK      the byte 0xff arrives alone, not doubled
// with VMIN 1 and VTIME 0: a read returns as soon as one byte is there.
// The settings change with TCSANOW, so keys typed ahead stay queued;
// the descriptor's own flags (O_NONBLOCK) are left as they are found.
// The key's bytes are decoded as key_decoder.h lists: sequences whole,
// reports and strings that the terminal sends of its own accord no key.
//
// The guard (raw_mode) holds single-key mode for the wait, and every way
// out of the wait restores the settings that it found:
//   - the key, or a hang-up of the terminal (the read ends): the guard's
//     end restores the settings, then the signal dispositions and mask;
//   - a signal whose default action ends the process, with or without a
//     core dump (SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS,
//     SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
//     SIGSTKFLT but on MIPS, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
//     SIGPWR, SIGSYS, SIGEMT on MIPS, SIGRTMIN to SIGRTMAX): the handler restores
//     the settings, then the process ends by that same signal with its
//     default action, so the exit status and any core dump are what they
//     would have been;
//   - SIGTSTP: the handler restores the settings and the process stops by
//     SIGTSTP.  When it is continued, or when the kernel throws the stop
//     away (it does for a program that leads its own session), the handler
//     re-arms itself and the wait sets single-key mode again.
// The handlers restore unless the terminal is the controlling one and
// another process group has it: a job killed while stopped in the
// background would be stopped again by SIGTTOU for trying, and the shell
// that has the terminal has its own settings.  A terminal that is not the
// controlling one (tcgetpgrp fails: su, setsid, a harness) has no job
// control, and nothing stops the restore there.
// SIGKILL, SIGSTOP and the real-time signals 32 and 33 (which the C library
// keeps for itself) cannot be caught, and SIGTTIN and SIGTTOU sent from
// outside stop the process as SIGSTOP does: after them the terminal stays as
// the wait left it, until a job-control shell or `stty sane` mends it.
// Signals inherited as ignored stay ignored, but for SIGCONT, which
// continues the process all the same and is handled so that the wait takes
// single-key mode back; signals inherited as blocked stay blocked.
//
// No handler ever sets single-key mode.  Only the wait itself does: once
// at the start, and again each time a signal interrupts it (SIGCONT after
// any stop, SIGTSTP after its stop or its discarded stop).  SIGTSTP and
// SIGCONT are blocked for the guard's whole life except inside the wait's
// ppoll, so their handlers cannot run while the guard begins or ends, and
// nothing can switch single-key mode on once the guard has begun to end.
// The terminating handlers never return.
#include "console/console.h"
#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace distancia {

namespace {

// Waits until fd is ready for `events` (or has failed), through
// interruptions by signals.
void wait_until_ready(int fd, short events) {
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// How many bytes a terminal's read would find at once (FIONREAD): without
// line input, all that has arrived; in line input, what complete lines
// hold.  0 on an error.
int bytes_waiting(int fd) {
    int n = 0;
    // ioctl(2) is variadic for its one argument, a pointer here.
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;  // NOLINT(cppcoreguidelines-pro-type-vararg)
}

// Reads at most `capacity` bytes of fd, waiting for at least one: retried
// when a signal interrupts, and waited for with poll when fd is
// non-blocking.  0 at the end of input or on an error.
std::size_t read_some(int fd, char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, capacity);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (would_block(errno)) {
            wait_until_ready(fd, POLLIN);
        } else if (errno != EINTR) {
            return 0;
        }
    }
}

// Writes all of `text` to fd: retried when a signal interrupts, and waited
// for with poll when fd is non-blocking.  Gives up silently on an error.
void write_fully(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && would_block(errno)) {
            wait_until_ready(fd, POLLOUT);
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

// Puts a terminal in single-key mode for the guard's lifetime and restores
// its settings on every way out (see the top of this file).  One guard at
// a time.
class raw_mode {
public:
    explicit raw_mode(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        raw_ = saved_;
        raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | IGNCR | INLCR | ISTRIP | PARMRK);
        raw_.c_cc[VMIN] = 1;
        raw_.c_cc[VTIME] = 0;
        sigset_t deferred;
        sigemptyset(&deferred);
        sigaddset(&deferred, SIGTSTP);
        sigaddset(&deferred, SIGCONT);
        // wait_mask_ keeps the mask as found, for the wait and the end.
        sigprocmask(SIG_BLOCK, &deferred, &wait_mask_);
        guarded_ = guarded_signals();
        active_.store(this);
        for (int signal = 1; signal < NSIG; ++signal) {
            if (sigismember(&guarded_, signal) != 1) continue;
            sigaction(signal, nullptr, &old_action(signal));
            // An ignored SIGCONT continues the process all the same: handling
            // it changes nothing but lets the wait take single-key mode back.
            if (old_action(signal).sa_handler == SIG_IGN && signal != SIGCONT) continue;
            hand_to(signal, signal == SIGTSTP   ? on_stop
                            : signal == SIGCONT ? on_continue
                                                : on_terminating_signal);
        }
        engaged_ = tcsetattr(fd_, TCSANOW, &raw_) == 0;
    }

    ~raw_mode() {
        if (active_.load() != this) return;
        tcsetattr(fd_, TCSANOW, &saved_);
        for (int signal = 1; signal < NSIG; ++signal) {
            if (sigismember(&guarded_, signal) == 1) sigaction(signal, &old_action(signal), nullptr);
        }
        active_.store(nullptr);
        // A SIGTSTP or SIGCONT that came meanwhile now meets the disposition
        // found, with the settings already restored.
        sigprocmask(SIG_SETMASK, &wait_mask_, nullptr);
    }

    raw_mode(const raw_mode&) = delete;
    raw_mode& operator=(const raw_mode&) = delete;

    bool engaged() const { return engaged_; }

    // Returns the next byte of the terminal, waiting at most timeout_ms
    // (forever when negative); -1 when none came in time or the terminal
    // hung up.  Each time a signal interrupts the wait, single-key mode is
    // set again: a stop and its continuation, or a stop that was thrown
    // away, left the terminal in the settings that the guard restored.
    int read_byte(int timeout_ms) const {
        using clock = std::chrono::steady_clock;
        const clock::time_point deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            timespec left{};
            if (timeout_ms >= 0) {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - clock::now()).count();
                if (ns > 0) left = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
            }
            pollfd ready{fd_, POLLIN, 0};
            const int n = ppoll(&ready, 1, timeout_ms >= 0 ? &left : nullptr, &wait_mask_);
            if (n < 0 && errno == EINTR) {
                tcsetattr(fd_, TCSANOW, &raw_);
                continue;
            }
            if (n <= 0) return -1;
            char byte;
            const ssize_t got = ::read(fd_, &byte, 1);
            if (got == 1) return static_cast<unsigned char>(byte);
            // Non-blocking, and another reader took the byte: wait again.
            if (got < 0 && (would_block(errno) || errno == EINTR)) continue;
            return -1;
        }
    }

private:
    // Every signal that the guard handles: those whose default action ends
    // the process (on Linux), and SIGTSTP and SIGCONT.
    static sigset_t guarded_signals() {
        // A packed table, with the signals a system may lack:
        // clang-format off
        static constexpr std::array fixed = {
            SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGUSR1,
            SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM,
            SIGPROF, SIGTSTP, SIGCONT,
#ifdef SIGSTKFLT
            SIGSTKFLT,
#endif
#ifdef SIGEMT
            SIGEMT,
#endif
#ifdef SIGIO
            SIGIO,
#endif
#ifdef SIGPWR
            SIGPWR,
#endif
#ifdef SIGSYS
            SIGSYS,
#endif
        };
        // clang-format on
        sigset_t set;
        sigemptyset(&set);
        for (int signal : fixed) sigaddset(&set, signal);
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
        return set;
    }

    // Hands `signal` to `handler`, with every guarded signal blocked while
    // the handler runs.
    void hand_to(int signal, void (*handler)(int)) const {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_mask = guarded_;
        sigaction(signal, &action, nullptr);
    }

    static void reset_to_default(int signal) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigaction(signal, &action, nullptr);
    }

    static void unblock(int signal) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }

    // Handlers, and what they call: only async-signal-safe calls.

    // Puts the settings found back, unless another process group has the
    // terminal (see the top of this file).
    static void restore_unless_background(const raw_mode* mode) {
        if (mode == nullptr) return;
        const pid_t foreground = tcgetpgrp(mode->fd_);
        if (foreground < 0 || foreground == getpgrp()) tcsetattr(mode->fd_, TCSANOW, &mode->saved_);
    }

    static void on_terminating_signal(int signal) {
        restore_unless_background(active_.load());
        reset_to_default(signal);
        (void)raise(signal);
        unblock(signal);  // the process ends here, by its default action
    }

    static void on_stop(int) {
        const int saved_errno = errno;
        const raw_mode* mode = active_.load();
        restore_unless_background(mode);
        reset_to_default(SIGTSTP);
        (void)raise(SIGTSTP);
        unblock(SIGTSTP);  // the process stops here, unless the stop is thrown away
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        sigprocmask(SIG_BLOCK, &stop, nullptr);
        if (mode != nullptr) mode->hand_to(SIGTSTP, on_stop);
        errno = saved_errno;
    }

    // Its work is to interrupt the wait, which then sets single-key mode
    // again: the shell may have set its own settings while the program was
    // stopped, even by SIGSTOP.
    static void on_continue(int) {}

    // The one guard the handlers restore: they can reach it no other way.
    static inline std::atomic<const raw_mode*> active_{nullptr};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
    // Handlers read it, so it must not be built on a lock: one could find the
    // lock held by the code it interrupted.  0 would mean a lock.  On ARMv5
    // (armel) the processor has no atomic instructions and GCC goes through
    // the kernel's helpers (__kuser_cmpxchg, __kuser_memory_barrier), which are
    // lock-free but which the compiler does not count as always so: 1 there,
    // 2 everywhere else.
    static_assert(ATOMIC_POINTER_LOCK_FREE >= 1);

    int fd_;
    termios saved_{};
    termios raw_{};
    bool engaged_ = false;
    sigset_t guarded_{};
    sigset_t wait_mask_{};
    // The disposition each guarded signal had, by signal number.
    struct sigaction& old_action(int signal) {
        return old_actions_[static_cast<std::size_t>(signal)];
    }
    std::array<struct sigaction, NSIG> old_actions_{};
};

// The terminal as the key decoder reads it.
class terminal_bytes final : public key_byte_source {
public:
    explicit terminal_bytes(const raw_mode& terminal) : terminal_(terminal) {}
    int next_byte(int timeout_ms) override { return terminal_.read_byte(timeout_ms); }

private:
    const raw_mode& terminal_;
};

// Reads at most `capacity` bytes of a terminal without line input, whose
// settings are `settings`, as they arrive: at least one, waiting for it;
// 0 at a hang-up or on an error.
std::size_t read_without_line_input(int input, const termios& settings, char* buffer, std::size_t capacity) {
    // Without line input the terminal's MIN and TIME decide what a read
    // waits for: nothing at all (MIN 0), or more bytes than one answer has
    // (MIN 5), and with TIME 0 poll too waits for MIN bytes.  But a read
    // of one byte never waits for more than one, and with MIN 0 poll waits
    // for the first.  So: the first byte alone, then no more than are
    // there (FIONREAD), which no MIN can hold back.
    const bool read_waits = settings.c_cc[VMIN] > 0;
    // On a descriptor left non-blocking no read waits; and with TIME 0,
    // poll reports input only once MIN bytes are there: above 1, look
    // again every few milliseconds instead.
    const int nonblocking_poll_ms = settings.c_cc[VMIN] > 1 && settings.c_cc[VTIME] == 0 ? 10 : -1;
    for (;;) {
        pollfd ready{input, POLLIN, 0};
        if (!read_waits && poll(&ready, 1, -1) < 0 && errno != EINTR) return 0;
        const ssize_t n = ::read(input, buffer, 1);
        if (n == 1) break;
        if (n < 0 && would_block(errno)) {
            pollfd again{input, POLLIN, 0};
            (void)poll(&again, 1, nonblocking_poll_ms);
            continue;
        }
        // An error ends the input, and so does a hang-up; any other 0 is
        // "nothing yet", not the end.
        const bool hung_up = n == 0 && (read_waits || (ready.revents & POLLHUP) != 0);
        if ((n < 0 && errno != EINTR) || hung_up) return 0;
    }
    const int available = bytes_waiting(input);
    std::size_t n = 1;
    if (capacity > 1 && available > 0) {
        const ssize_t more = ::read(input, buffer + 1, std::min(capacity - 1, static_cast<std::size_t>(available)));
        n += static_cast<std::size_t>(std::max<ssize_t>(more, 0));
    }
    // Without ICRNL (stty raw, as a crashed program leaves it) Enter comes
    // as a carriage return, which the input stream removes: it is the line
    // end here, or the answers would run together.
    if ((settings.c_iflag & (ICRNL | IGNCR)) == 0) std::replace(buffer, buffer + n, '\r', '\n');
    return n;
}

// A typed line, as a terminal with line input gives it: read whole, so
// that its end is known, and handed on in parts as large as the reader
// asks for.  A read only as large as the reader's buffer could not tell a
// line that goes on from one that Ctrl-D ended there: Linux drops Ctrl-D's
// mark along with a read that the line fills exactly, and the next read
// gives the next line.  A read never goes past the end of a line, and
// Linux's line input holds at most 4095 characters and the line's end, so
// one read of 4096 bytes takes a whole line.
class typed_line {
public:
    bool has_rest() const { return next_ != end_; }

    // Hands on what is left of the line, at most `capacity` bytes of it;
    // when nothing is, reads the next line of fd first, waiting for it.  0
    // at the end of input or on an error.
    std::size_t read(int fd, char* buffer, std::size_t capacity) {
        if (!has_rest()) {
            next_ = 0;
            end_ = read_some(fd, bytes_.data(), bytes_.size());
        }
        const std::size_t n = std::min(capacity, end_ - next_);
        std::copy_n(bytes_.data() + next_, n, buffer);
        next_ += n;
        return n;
    }

private:
    std::array<char, 4096> bytes_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

// The line that standard input's reads hand on: one, as there is one
// standard_input at a time.
typed_line& line_being_read() {
    static typed_line line;
    return line;
}

}  // namespace

standard_input::standard_input() : terminal_(isatty(0) == 1) {}
standard_input::~standard_input() = default;

std::size_t standard_input::read(char* buffer, std::size_t capacity) {
    constexpr int input = 0;
    typed_line& line = line_being_read();
    termios settings{};
    const bool at_terminal = terminal_ && tcgetattr(input, &settings) == 0;
    if (line.has_rest() || (at_terminal && (settings.c_lflag & ICANON) != 0)) return line.read(input, buffer, capacity);
    if (at_terminal) return read_without_line_input(input, settings, buffer, capacity);
    return read_some(input, buffer, capacity);
}

standard_output::standard_output() = default;
standard_output::~standard_output() = default;

void standard_output::write(std::string_view text) { write_fully(1, text); }

bool standard_output::is_terminal() { return isatty(1) == 1; }

void clrscr() {
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) return;
    constexpr std::string_view clear = "\x1b[H\x1b[2J";
    // The terminal that the dialogue runs on: standard output's; else
    // standard input's, written through the controlling terminal when that
    // is the same one (standard input may be open for reading only); else,
    // with both streams redirected, the controlling terminal, the user's.
    // Never a redirected output, and never another terminal than the
    // dialogue's when it has one (a harness may hand it a terminal that is
    // not the controlling one).
    if (isatty(1) == 1) {
        write_fully(1, clear);
        return;
    }
    // open(2) is variadic only for the mode of a file it creates: none here.
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    int screen = tty;
    if (isatty(0) == 1) {
        struct stat input {};
        struct stat controlling {};
        const bool same = tty >= 0 && fstat(0, &input) == 0 && fstat(tty, &controlling) == 0 &&
                          input.st_rdev == controlling.st_rdev;
        // fcntl(2) is variadic only for the commands that take an argument.
        const int flags = fcntl(0, F_GETFL);  // NOLINT(cppcoreguidelines-pro-type-vararg)
        const bool writable = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
        screen = same ? tty : writable ? 0
                                       : -1;
    }
    if (screen >= 0) write_fully(screen, clear);
    if (tty >= 0) close(tty);
}

void skip_rest_of_typed_line() {
    constexpr int input = 0;
    termios settings{};
    // In line input a read takes the whole line (typed_line): nothing of it
    // is left in the terminal.
    if (isatty(input) != 1 || tcgetattr(input, &settings) != 0 || (settings.c_lflag & ICANON) != 0) return;
    // Without line input only a line feed ends a line: one byte at a time
    // up to it, so that nothing after it is taken.  (poll here would wait
    // for MIN bytes when TIME is 0.)
    while (bytes_waiting(input) > 0) {
        char byte;
        const ssize_t got = ::read(input, &byte, 1);
        if (got < 0 && (errno == EINTR || would_block(errno))) continue;
        if (got <= 0 || byte == '\n') return;
    }
}

int getch() {
    constexpr int input = 0;
    if (isatty(input) == 1) {
        const raw_mode terminal(input);
        if (terminal.engaged()) {
            terminal_bytes bytes(terminal);
            return read_key(bytes);
        }
    }
    char byte;
    return read_some(input, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : 0;
}

}  // namespace distancia
