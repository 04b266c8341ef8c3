// The signals of the wait for a key: every way out of the wait by a signal
// puts the terminal's settings back (terminal_settings.h).
//
// The guard hands each of these signals to a handler:
//   - a signal whose default action ends the process, with or without a
//     core dump (SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS,
//     SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
//     SIGSTKFLT but on MIPS, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
//     SIGPWR, SIGSYS, SIGEMT on MIPS, SIGRTMIN to SIGRTMAX): the handler
//     restores the settings, then the process ends by that same signal
//     with its default action, so the exit status and any core dump are
//     what they would have been;
//   - SIGTSTP: the handler restores the settings and the process stops by
//     SIGTSTP.  When it is continued, or when the kernel throws the stop
//     away (it does for a program that leads its own session), the handler
//     re-arms itself and the wait sets single-key mode again;
//   - SIGCONT: the handler does nothing, but the signal interrupts the
//     wait, which then sets single-key mode again: the shell may have set
//     its own settings while the program was stopped, even by SIGSTOP.
// The handlers restore through terminal_settings::restore_unless_background,
// which leaves a terminal that another process group has alone.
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
// SIGCONT are blocked for the guard's whole life except inside the wait
// (wait_mask), so their handlers cannot run while the guard begins or ends,
// and nothing can switch single-key mode on once the guard has begun to
// end.  The terminating handlers never return.
#pragma once

#include <array>
#include <atomic>
#include <csignal>

#include "console/posix/terminal_settings.h"

namespace distancia::posix {

// Hands the signals above to handlers that restore `terminal`, for the
// guard's lifetime; at its end, the dispositions and the signal mask are
// as found.  One guard at a time, begun before single_key_mode and ended
// after it: a SIGTSTP or SIGCONT held back meets the settings restored.
class signal_guard {
public:
    explicit signal_guard(const terminal_settings& terminal);
    ~signal_guard();
    signal_guard(const signal_guard&) = delete;
    signal_guard& operator=(const signal_guard&) = delete;

    // The signal mask for the wait: the one found, so that SIGTSTP and
    // SIGCONT come through there and nowhere else.
    const sigset_t& wait_mask() const { return wait_mask_; }

private:
    // Every signal that the guard handles.
    static sigset_t guarded_signals();

    using handler = void (*)(int);

    // The handler of a guarded signal.
    static handler handler_for(int signal);

    // Hands `signal` to `to`, with every guarded signal blocked while the
    // handler runs.
    void hand_to(int signal, handler to) const;

    // The handlers: only async-signal-safe calls.
    static void on_terminating_signal(int signal);
    static void on_stop(int);
    static void on_continue(int) {}

    // The disposition each guarded signal had, by signal number.
    struct sigaction& old_action(int signal) {
        return old_actions_[static_cast<std::size_t>(signal)];
    }

    // The one guard the handlers restore through: they can reach it no
    // other way.
    static inline std::atomic<const signal_guard*> active_{nullptr};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
    // Handlers read it, so it must not be built on a lock: one could find the
    // lock held by the code it interrupted.  0 would mean a lock.  On ARMv5
    // (armel) the processor has no atomic instructions and GCC goes through
    // the kernel's helpers (__kuser_cmpxchg, __kuser_memory_barrier), which are
    // lock-free but which the compiler does not count as always so: 1 there,
    // 2 everywhere else.
    static_assert(ATOMIC_POINTER_LOCK_FREE >= 1);

    const terminal_settings& terminal_;
    sigset_t guarded_{};
    sigset_t wait_mask_{};
    std::array<struct sigaction, NSIG> old_actions_{};
};

}  // namespace distancia::posix
