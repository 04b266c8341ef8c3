// Preloaded into the program (LD_PRELOAD) to stand for another reader of
// its terminal, as a pager that reads its keys from /dev/tty is beside the
// program that writes to it: the first read of a non-blocking terminal in
// single-key mode (neither line input nor echo) finds the bytes that are
// there taken by the other reader, just after the program's wait saw them,
// and so finds nothing (EAGAIN).  Every other read is the C library's.
#include <cerrno>
#include <cstddef>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <termios.h>

namespace {

using read_function = ssize_t (*)(int, void*, std::size_t);

bool taken = false;

bool nonblocking_in_single_key_mode(int fd) {
    termios settings{};
    const int flags = fcntl(fd, F_GETFL);
    return tcgetattr(fd, &settings) == 0 && (settings.c_lflag & (ICANON | ECHO)) == 0 && flags >= 0 &&
           (flags & O_NONBLOCK) != 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t n) {
    static const auto real = reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
    if (!taken && nonblocking_in_single_key_mode(fd)) {
        taken = true;
        char other_readers[64];
        (void)real(fd, other_readers, sizeof other_readers);
        errno = EAGAIN;
        return -1;
    }
    return real(fd, buffer, n);
}
