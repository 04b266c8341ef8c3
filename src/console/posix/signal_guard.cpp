#include "console/posix/signal_guard.h"

#include <cerrno>

namespace distancia::posix {

namespace {

void reset_to_default(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
}

void change_mask(int how, int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(how, &set, nullptr);
}

}  // namespace

signal_guard::signal_guard(const terminal_settings& terminal) : terminal_(terminal) {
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
        hand_to(signal, handler_for(signal));
    }
}

signal_guard::~signal_guard() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&guarded_, signal) == 1) sigaction(signal, &old_action(signal), nullptr);
    }
    active_.store(nullptr);
    // A SIGTSTP or SIGCONT that came meanwhile now meets the disposition
    // found, with the settings already restored.
    sigprocmask(SIG_SETMASK, &wait_mask_, nullptr);
}

sigset_t signal_guard::guarded_signals() {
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

signal_guard::handler signal_guard::handler_for(int signal) {
    if (signal == SIGTSTP) return on_stop;
    if (signal == SIGCONT) return on_continue;
    return on_terminating_signal;
}

void signal_guard::hand_to(int signal, handler to) const {
    struct sigaction action {};
    action.sa_handler = to;
    action.sa_mask = guarded_;
    sigaction(signal, &action, nullptr);
}

void signal_guard::on_terminating_signal(int signal) {
    if (const signal_guard* guard = active_.load()) guard->terminal_.restore_unless_background();
    reset_to_default(signal);
    (void)raise(signal);
    change_mask(SIG_UNBLOCK, signal);  // the process ends here, by its default action
}

void signal_guard::on_stop(int) {
    const int saved_errno = errno;
    const signal_guard* guard = active_.load();
    if (guard != nullptr) guard->terminal_.restore_unless_background();
    reset_to_default(SIGTSTP);
    (void)raise(SIGTSTP);
    change_mask(SIG_UNBLOCK, SIGTSTP);  // the process stops here, unless the stop is thrown away
    change_mask(SIG_BLOCK, SIGTSTP);
    if (guard != nullptr) guard->hand_to(SIGTSTP, on_stop);
    errno = saved_errno;
}

}  // namespace distancia::posix
