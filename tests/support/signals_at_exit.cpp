// Preloaded into the program (LD_PRELOAD): writes the signals that are
// blocked, and those of the terminal's and the common ones that are
// ignored or handled, once as the program starts (before main) and once as
// it exits (after main), one line each, to the descriptor that
// DISTANCIA_SIGNALS_LOG_FD names, which the program inherits.  What the wait for a key left behind shows
// as two lines that differ, although the program ends right after it.
// The signals that AddressSanitizer handles itself are left out.
#include <array>
#include <csignal>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// The line of the signals' state now: "blocked N...; ignored N...;
// handled N...".
std::string signals_now() {
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::string line = "blocked";
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&blocked, signal) == 1) line += ' ' + std::to_string(signal);
    }
    std::string ignored = "; ignored", handled = "; handled";
    for (int signal : std::array{SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGTSTP, SIGCONT}) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN) ignored += ' ' + std::to_string(signal);
        if (action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL) handled += ' ' + std::to_string(signal);
    }
    return line + ignored + handled + '\n';
}

void log_signals() {
    const char* fd = std::getenv("DISTANCIA_SIGNALS_LOG_FD");
    if (fd == nullptr) return;
    const std::string line = signals_now();
    (void)write(std::atoi(fd), line.data(), line.size());
}

__attribute__((constructor)) void at_start() { log_signals(); }
__attribute__((destructor)) void at_exit() { log_signals(); }

}  // namespace
