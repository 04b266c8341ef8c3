// Standard output and the clearing of the screen on a POSIX system (Linux).
//
// clrscr writes the control sequences of terminal_screen.h to the terminal
// that the dialogue runs on: standard output's, else standard input's, else
// (both redirected) the controlling terminal (/dev/tty).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "console/posix/descriptor.h"
#include "console/terminal_screen.h"

namespace distancia {

standard_output::standard_output() = default;
standard_output::~standard_output() = default;

void standard_output::write(std::string_view text) { posix::write_fully(1, text); }

bool standard_output::is_terminal() { return isatty(1) == 1; }

void clrscr() {
    if (term_is_dumb()) return;
    // The terminal that the dialogue runs on: standard output's; else
    // standard input's, written through the controlling terminal when that
    // is the same one (standard input may be open for reading only); else,
    // with both streams redirected, the controlling terminal, the user's.
    // Never a redirected output, and never another terminal than the
    // dialogue's when it has one (a harness may hand it a terminal that is
    // not the controlling one).
    if (isatty(1) == 1) {
        posix::write_fully(1, clear_screen_sequence);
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
    if (screen >= 0) posix::write_fully(screen, clear_screen_sequence);
    if (tty >= 0) close(tty);
}

}  // namespace distancia
