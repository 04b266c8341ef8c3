// The wait for one key at a POSIX terminal (Linux): getch.
//
// The wait holds single-key mode (terminal_settings.h) and hands the
// signals that could end or stop it to handlers (signal_guard.h), and every
// way out of the wait restores the settings that it found:
//   - the key, or a hang-up of the terminal (the read ends): the end of
//     single_key_mode restores the settings, then the end of signal_guard
//     the signal dispositions and mask;
//   - a signal whose default action ends the process, and SIGTSTP: their
//     handlers restore the settings (the list is in signal_guard.h).
// The key's bytes are decoded as key_decoder.h lists: sequences whole,
// reports and strings that the terminal sends of its own accord no key.
#include <cerrno>
#include <chrono>

#include <unistd.h>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/posix/descriptor.h"
#include "console/posix/signal_guard.h"
#include "console/posix/terminal_settings.h"
#include "console/redirected_key.h"

namespace distancia {

namespace {

// The terminal in single-key mode, as the key decoder reads it.
class terminal_bytes final : public key_byte_source {
public:
    terminal_bytes(int fd, const posix::terminal_settings& terminal, const posix::signal_guard& signals)
        : fd_(fd), terminal_(terminal), signals_(signals) {}

    // The next byte of the terminal, waiting at most timeout_ms (for ever
    // when negative); -1 when none came in time or the terminal hung up.
    // The wait lets in the signals that the guard holds back elsewhere;
    // each time one interrupts it, single-key mode is set again: a stop and
    // its continuation, or a stop that was thrown away, left the terminal
    // in the settings that the guard restored.
    int next_byte(int timeout_ms) override {
        posix::read_wait wait;
        if (timeout_ms >= 0) wait.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        wait.let_in = &signals_.wait_mask();
        for (;;) {
            char byte;
            const ssize_t got = posix::read_retrying(fd_, &byte, 1, wait);
            if (got == 1) return static_cast<unsigned char>(byte);
            if (got == 0 || errno != EINTR) return -1;
            (void)terminal_.set_single_key();
        }
    }

private:
    int fd_;
    const posix::terminal_settings& terminal_;
    const posix::signal_guard& signals_;
};

// The key typed at the terminal on fd, read in single-key mode; -1 when
// the terminal's settings could not be read or single-key mode not set.
int key_in_single_key_mode(int fd) {
    const posix::terminal_settings terminal(fd);
    if (!terminal.found()) return -1;
    // In this order, so that the settings are restored before the signal
    // guard lets the signals it held back through.
    const posix::signal_guard signals(terminal);
    const posix::single_key_mode mode(terminal);
    if (!mode.engaged()) return -1;
    terminal_bytes bytes(fd, terminal, signals);
    return read_key(bytes);
}

}  // namespace

int getch() {
    constexpr int input = 0;
    if (isatty(input) == 1) {
        if (const int key = key_in_single_key_mode(input); key >= 0) return key;
    }
    posix::descriptor_bytes bytes(input);
    return redirected_key(bytes);
}

}  // namespace distancia
