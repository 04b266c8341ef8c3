/*
 * Captures a terminal's settings once, derives a single-key variant from that copy, and switches
 * between the two. If the capture failed, neither switch touches the terminal.
 */
#include "console/posix/terminal_settings.h"

#include <cerrno>

#include <unistd.h>

namespace distancia::posix {

namespace {

// Sets the terminal's settings at once, repeated when a signal interrupts
// the call.  Async-signal-safe.
bool set_settings(int fd, const termios& settings) {
    for (;;) {
        if (tcsetattr(fd, TCSANOW, &settings) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

terminal_settings::terminal_settings(int fd) : fd_(fd), found_(tcgetattr(fd, &found_settings_) == 0) {
    if (!found_) return;
    single_key_ = found_settings_;
    // Without ISIG, Ctrl-C arrives as byte 3 instead of raising SIGINT.
    single_key_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    single_key_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | IGNCR | INLCR | ISTRIP | PARMRK);
    // A read waits for one byte, with no timer.
    single_key_.c_cc[VMIN] = 1;
    single_key_.c_cc[VTIME] = 0;
}

bool terminal_settings::set_single_key() const { return found_ && set_settings(fd_, single_key_); }

void terminal_settings::restore() const {
    if (found_) (void)set_settings(fd_, found_settings_);
}

void terminal_settings::restore_unless_background() const {
    // From a background process group, tcsetattr would raise SIGTTOU, which by default stops the
    // process. When tcgetpgrp fails (-1), the restore is still tried.
    const pid_t foreground = tcgetpgrp(fd_);
    if (foreground < 0 || foreground == getpgrp()) restore();
}

}  // namespace distancia::posix
