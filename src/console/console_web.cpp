// The console services of the WebAssembly module (WASI): in the page's
// terminal, or under any WASI host with redirected streams (the Node runner).
//
// The module asks the system for no more than the standard streams
// (fd_read, fd_write), isatty (fd_fdstat_get), the environment (TERM) and
// the exit (proc_exit), through WASI.  What the settings of a POSIX terminal
// do elsewhere, the host's terminal does here, through the module's own
// imports (module "distancia"):
//   key_mode(on)           on: each key's bytes pass raw, without echo and
//                          without Enter, Ctrl-C as 3; what is typed but not
//                          read yet, and the line being typed, come first.
//                          off: line input again
//   key_byte(timeout_ms)   in key mode, the next byte, waiting at most
//                          timeout_ms (for ever when negative); -1 when none
//                          came in time or the input has ended
//   skip_typed_line()      drops what line input still holds of the line
//                          that the last read of standard input began, up to
//                          and including its end; nothing when that read
//                          took the line whole
// and one export, suspension_area(), for the host's runner (below).
//
// Standard input at the page's terminal is line input as a POSIX terminal
// gives it: a read takes at most one line, which Enter ended (its line end
// included) or Ctrl-D (without one); Ctrl-D on an empty line is a read of 0,
// the end of input.  The page writes each line end as CR LF.
//
// clrscr writes the control sequences of terminal_screen.h to standard
// output when that is the page's terminal.
//
// A read of standard input and key_byte wait for the person at the page,
// whose script cannot block: the build passes the module through binaryen's
// asyncify, which lets those two imports suspend it (the module's calls are
// kept in the suspension area) and resume it once the page has the bytes.
// Under a host whose imports block (Node's WASI) nothing is ever suspended.
// The host hands streams that block (the Node runner waits itself on a
// standard input that another program left non-blocking); an error on a
// read ends the input, and one on a write drops the rest of that write.
#include "console/console.h"
#include "console/key_decoder.h"
#include "console/redirected_key.h"
#include "console/terminal_screen.h"

#include <array>
#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace {

extern "C" {
__attribute__((import_module("distancia"), import_name("key_mode"))) void host_key_mode(int on);
__attribute__((import_module("distancia"), import_name("key_byte"))) int host_key_byte(int timeout_ms);
__attribute__((import_module("distancia"), import_name("skip_typed_line"))) void host_skip_typed_line();
}

// What asyncify keeps of the module's calls while a wait has suspended it:
// the next free byte and the end of the area, as the host's runner hands
// them to asyncify (which moves `next`, so the runner puts it back before
// each suspension).  The deepest wait, a read inside the coordinate reader,
// keeps a few hundred bytes.
struct suspension_header {
    std::byte* next;
    std::byte* end;
};
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the host writes them
alignas(16) std::array<std::byte, 8192> suspended_calls;
suspension_header suspension{suspended_calls.data(), suspended_calls.data() + suspended_calls.size()};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Holds the host's terminal in key mode for the guard's lifetime.
class key_mode {
public:
    key_mode() { host_key_mode(1); }
    ~key_mode() { host_key_mode(0); }
    key_mode(const key_mode&) = delete;
    key_mode& operator=(const key_mode&) = delete;
};

// The host's key bytes as the key decoder reads them.
class host_key_bytes final : public distancia::key_byte_source {
public:
    int next_byte(int timeout_ms) override { return host_key_byte(timeout_ms); }
};

// Reads at most `capacity` bytes of fd, waiting for at least one; retried
// when interrupted.  0 at the end of input or on an error.
std::size_t read_some(int fd, char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, capacity);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return 0;
    }
}

// Standard input's bytes as read_some reads them.
class standard_input_bytes final : public distancia::byte_source {
public:
    std::size_t read(char* buffer, std::size_t capacity) override { return read_some(0, buffer, capacity); }
};

// Writes all of `text` to fd, retried when interrupted; gives up silently
// on an error.
void write_fully(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

}  // namespace

extern "C" __attribute__((export_name("suspension_area"))) void* suspension_area() { return &suspension; }

namespace distancia {

standard_input::standard_input() : terminal_(isatty(0) == 1) {}
standard_input::~standard_input() = default;

std::size_t standard_input::read(char* buffer, std::size_t capacity) { return read_some(0, buffer, capacity); }

standard_output::standard_output() = default;
standard_output::~standard_output() = default;

void standard_output::write(std::string_view text) { write_fully(1, text); }

bool standard_output::is_terminal() { return isatty(1) == 1; }

void clrscr() {
    if (term_is_dumb()) return;
    if (isatty(1) == 1) write_fully(1, clear_screen_sequence);
}

void skip_rest_of_typed_line() {
    if (isatty(0) == 1) host_skip_typed_line();
}

int getch() {
    if (isatty(0) == 1) {
        const key_mode keys;
        host_key_bytes bytes;
        return read_key(bytes);
    }
    standard_input_bytes bytes;
    return redirected_key(bytes);
}

}  // namespace distancia
