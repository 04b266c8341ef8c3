/*
 * Starts the program on a pseudo-terminal's slave side and drives it from the master side. The
 * constructor opens the terminal, applies the settings to be found, types any early keys and only
 * then forks, learning the program's pid through a pipe. Signals and looks into /proc go to pid_,
 * while waits go to shell_, the test's own child, whose end mirrors the program's; for a session
 * leader the two are the same process. What the screen shows gathers in screen_, and seen_ marks
 * how much of it earlier calls have consumed. waitpid gives an end just once, so exited_ and
 * wait_status_ keep it for later calls.
 */
#include "terminal_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include "program_start.h"

namespace distancia::harness {

namespace {

// Written or typed after the program, and never by it.
constexpr const char* end_marker = "#@#@#";

// True once `holds` does, looked at every 10 ms for five seconds.
bool within_five_seconds(const std::function<bool()>& holds) {
    for (int i = 0; i < 500; ++i) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The signals pending for the whole of process `pid` (ShdPnd in its
// /proc status), as a mask with bit n - 1 for signal n; every bit where the
// status has no such line; none where the process is gone.
std::optional<unsigned long long> shared_pending(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (status == nullptr) return std::nullopt;
    unsigned long long pending = ~0ull;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "ShdPnd: %llx", &pending) == 1) break;
    }
    std::fclose(status);
    return pending;
}

// Reads `fd`, in raw mode, until `marker` has come, at most five seconds;
// what came before it.  Fails the test where it never came.
std::string read_through(int fd, const std::string& marker) {
    std::string read_so_far;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pollfd ready{fd, POLLIN, 0};
    char chunk[64];
    // Each poll lasts at most 100 ms, so that the deadline is looked at again even when nothing
    // comes.
    while (read_so_far.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           poll(&ready, 1, 100) >= 0) {
        if ((ready.revents & POLLIN) == 0) continue;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        read_so_far.append(chunk, static_cast<std::size_t>(n));
    }
    const auto at = read_so_far.find(marker);
    EXPECT_NE(at, std::string::npos) << "the marker typed after the program never came";
    // Without the marker, `at` is npos and everything read is returned.
    return read_so_far.substr(0, at);
}

// Makes `terminal`'s descriptor non-blocking and fills the terminal's
// output queue through it: full once a write fails even after the terminal
// has had time to move what it holds along.
void fill_output_queue(int terminal) {
    fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
    const std::string filler(4096, '.');
    // The inner loop writes until the queue refuses more; the pause lets the terminal move bytes
    // on, and a single byte then tests for room. If that byte fits, the filling starts again.
    do {
        while (write(terminal, filler.data(), filler.size()) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (write(terminal, filler.data(), 1) > 0);
}

// Makes the calling process's group the terminal's foreground group, from
// behind if need be (SIGTTOU ignored meanwhile), as a shell does.
void take_foreground(int terminal) {
    // A background process that calls tcsetpgrp is sent SIGTTOU, whose default action would stop
    // it here.
    std::signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(terminal, getpgrp());
    std::signal(SIGTTOU, SIG_DFL);
}

}  // namespace

terminal_session::terminal_session(start_options options) : options_(std::move(options)) {
    open_terminals();
    set_found_settings();
    // The keys are typed after the settings are changed, because the terminal treats input as it
    // arrives by the settings of that moment.
    type(options_.typed_before_start);
    if (options_.output_to_file) output_.emplace();
    start_shell();
}

terminal_session::~terminal_session() {
    if (shell_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(shell_, nullptr, 0);
    }
    for (const int fd : {master_, slave_, other_master_, other_slave_}) {
        if (fd >= 0) close(fd);
    }
}

void terminal_session::open_terminals() {
    winsize size{24, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
    if (options_.control == terminal_control::other_controlling &&
        openpty(&other_master_, &other_slave_, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty";
    }
}

void terminal_session::set_found_settings() {
    tcgetattr(slave_, &initial_);
    if (options_.found == nullptr) return;
    options_.found(initial_);
    tcsetattr(slave_, TCSANOW, &initial_);
    // Read back because tcsetattr reports success even if it could make only some of the changes;
    // later comparisons need what the terminal really holds.
    tcgetattr(slave_, &initial_);
}

void terminal_session::start_shell() {
    int pid_pipe[2];
    if (pipe(pid_pipe) != 0) ADD_FAILURE() << "pipe";
    // A non-blocking terminal's output queue is full only if nobody reads
    // the screen while the program's process fills it: the session waits
    // until that process says it is full (filled_, closed as it starts the
    // program), however long that takes.
    int filled_pipe[2] = {-1, -1};
    if (options_.nonblocking && pipe2(filled_pipe, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
    filled_ = filled_pipe[1];
    shell_ = fork();
    if (shell_ == 0) {
        close(pid_pipe[0]);
        if (filled_pipe[0] >= 0) close(filled_pipe[0]);
        be_the_shell(pid_pipe[1]);
    }
    // With the test's copy of the writing end closed, a child that dies before sending a pid gives
    // the read below an end of file instead of blocking it.
    close(pid_pipe[1]);
    if (read(pid_pipe[0], &pid_, sizeof pid_) != sizeof pid_) ADD_FAILURE() << "no program started";
    close(pid_pipe[0]);
    if (filled_pipe[0] >= 0) {
        // For the same reason as with pid_pipe: if the children end before the queue is full, the
        // read returns 0 and the test fails.
        close(filled_pipe[1]);
        filled_ = -1;
        char filled = 0;
        if (read(filled_pipe[0], &filled, 1) != 1) ADD_FAILURE() << "the output queue was never filled";
        close(filled_pipe[0]);
    }
}

void terminal_session::be_the_shell(int pid_pipe) const {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // The line hangs up when the last copy of the master closes; one kept here would defeat
    // hang_up().
    close(master_);
    take_terminals();
    // run_program does not return, so what follows is for the session's leader only. exec keeps
    // the pid, so the one sent here is the program's.
    if (!options_.session_leader) run_program(pid_pipe);
    const pid_t self = getpid();
    if (write(pid_pipe, &self, sizeof self) != sizeof self) _exit(126);
    close(pid_pipe);
    start_program();
}

void terminal_session::take_terminals() const {
    switch (options_.control) {
    case terminal_control::controlling:
        // login_tty starts a session, makes the terminal its controlling one, puts it on 0, 1 and
        // 2 and closes the descriptor passed in, so nothing is left to do.
        login_tty(slave_);
        return;
    case terminal_control::not_controlling:
        setsid();
        break;
    case terminal_control::other_controlling:
        close(other_master_);
        // This puts the other terminal on the standard streams too; the loop below replaces it
        // there with the dialogue's, and it stays the controlling terminal.
        login_tty(other_slave_);
        break;
    }
    for (int fd = 0; fd <= 2; ++fd) dup2(slave_, fd);
    close(slave_);
}

void terminal_session::run_program(int pid_pipe) const {
    const pid_t child = fork();
    if (child == 0) {
        // Both parent and child set the group, so that it exists whichever of them runs first.
        // Here it must come before take_foreground, which hands the terminal to the caller's
        // current group.
        setpgid(0, 0);
        take_foreground(0);
        start_program();
    }
    setpgid(child, child);
    if (write(pid_pipe, &child, sizeof child) != sizeof child) _exit(126);
    close(pid_pipe);
    int status = 0;
    // A shell with job control takes the terminal back when its job
    // stops; the job then goes on, if it is continued, in the background.
    while (waitpid(child, &status, options_.shell_takes_terminal_when_stopped ? WUNTRACED : 0) == child &&
           WIFSTOPPED(status)) {
        take_foreground(0);
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

void terminal_session::start_program() const {
    // Ignored signals and the signal mask both survive exec, which is how the program comes to
    // inherit them.
    for (int signal : options_.ignored) std::signal(signal, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : options_.blocked) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    setenv("TERM", options_.term, 1);
    for (const auto& [name, value] : options_.environment) setenv(name, value, 1);
    if (output_) dup2(output_->descriptor(), 1);
    if (options_.nonblocking) {
        // Filled through descriptor 2, since 1 may be the output file by now. The non-blocking
        // flag belongs to the open terminal, not to one descriptor, so 0 is affected as well.
        fill_output_queue(2);
        if (write(filled_, "f", 1) != 1) _exit(126);
    }
    exec_program();
}

bool terminal_session::expect(const std::string& text) {
    const auto at = screen_through(text);
    if (at == std::string::npos) return false;
    seen_ = at + text.size();
    return true;
}

std::string terminal_session::rest_of_screen() {
    const std::string marker = end_marker;
    // Written on the slave side, the marker takes the same way to the screen as the program's
    // output and so comes after all of it.
    EXPECT_EQ(write(slave_, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
    const auto at = screen_through(marker);
    EXPECT_NE(at, std::string::npos) << "the marker written after the program never came";
    // With seen_ at 10 and the marker found at 25, the rest is 15 characters long, and seen_ moves
    // to 30, past the marker's five.
    const std::string rest = screen_.substr(seen_, at - seen_);
    seen_ = at == std::string::npos ? screen_.size() : at + marker.size();
    return rest;
}

std::string terminal_session::other_terminal_output() const {
    std::string shown;
    pollfd ready{other_master_, POLLIN, 0};
    char chunk[256];
    while (other_master_ >= 0 && poll(&ready, 1, 100) > 0) {
        const ssize_t n = read(other_master_, chunk, sizeof chunk);
        if (n <= 0) break;
        shown.append(chunk, static_cast<std::size_t>(n));
    }
    return shown;
}

void terminal_session::type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void terminal_session::hang_up() {
    close(master_);
    // The destructor then does not close the descriptor again, and read_screen returns false at
    // once.
    master_ = -1;
}

bool terminal_session::wait_for_key_mode() const {
    const auto single_key = static_cast<tcflag_t>(ICANON | ECHO);
    return within_five_seconds([&] { return (settings().c_lflag & single_key) == 0; });
}

bool terminal_session::still_running_after(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (exited_) return false;
    // A return of 0 means that the child has not ended. Any other result is taken as the end, and
    // the status stored here is what wait_status() returns later.
    if (waitpid(shell_, &wait_status_, WNOHANG) == 0) return true;
    exited_ = true;
    return false;
}

int terminal_session::wait_status() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!exited_) {
        if (waitpid(shell_, &wait_status_, WNOHANG) != 0) {
            exited_ = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program did not end";
            kill(pid_, SIGKILL);
            waitpid(shell_, &wait_status_, 0);
            exited_ = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return wait_status_;
}

int terminal_session::exit_status() {
    const int status = wait_status();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

char terminal_session::process_state() const {
    const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    FILE* stat = std::fopen(path.c_str(), "r");
    if (stat == nullptr) return '?';
    char state = '?';
    // "pid (name) state ...": the name holds no blank here.
    if (std::fscanf(stat, "%*d %*s %c", &state) != 1) state = '?';
    std::fclose(stat);
    return state;
}

bool terminal_session::wait_for_state(char state) const {
    return within_five_seconds([&] { return process_state() == state; });
}

bool terminal_session::wait_for_shell_in_foreground() const {
    // Asked through the master: the terminal is not the test's controlling terminal, and Linux
    // refuses this question on the slave then.
    return within_five_seconds([&] { return tcgetpgrp(master_) == getpgid(shell_); });
}

bool terminal_session::sleeps() const {
    // One look could catch a brief sleep between two steps; ten in a row span about 100 ms.
    for (int i = 0; i < 10; ++i) {
        if (process_state() != 'S') return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool terminal_session::wait_until_taken(int signal) const {
    // Signal n has bit n - 1: for SIGTERM, 15, the mask is 1 shifted by 14, or 0x4000.
    const unsigned long long bit = 1ull << (signal - 1);
    for (int i = 0; i < 500; ++i) {
        const auto pending = shared_pending(pid_);
        if (!pending) return false;
        if ((*pending & bit) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

termios terminal_session::settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

bool terminal_session::settings_as_before() const {
    const termios now = settings();
    return now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag && now.c_cflag == initial_.c_cflag &&
           now.c_lflag == initial_.c_lflag && std::memcmp(now.c_cc, initial_.c_cc, sizeof now.c_cc) == 0;
}

void terminal_session::run_at_terminal(const char* command) const {
    const pid_t child = fork();
    if (child == 0) {
        dup2(slave_, 0);
        execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

void terminal_session::restore_initial_settings() const { tcsetattr(slave_, TCSANOW, &initial_); }

std::string terminal_session::unread_input() {
    termios raw = settings();
    cfmakeraw(&raw);
    // In line mode a read would hold back an unfinished line. TCSANOW changes the mode without
    // discarding unread input, as TCSAFLUSH would. The terminal stays raw afterwards.
    tcsetattr(slave_, TCSANOW, &raw);
    // A marker typed now comes after everything typed before: what
    // precedes it is what was left, with no quiet period to wait for.
    type(end_marker);
    return read_through(slave_, end_marker);
}

std::string terminal_session::file_output() const { return output_ ? output_->contents() : std::string(); }

void terminal_session::answer_each_prompt_in_turn() {
    // Each step holds the keys before the bar and the text awaited after it: "1\r|Py   " types 1
    // and Enter, then expects the prompt for Py.
    for (const char* answer_and_next : {"1\r|Py   ", "2\r|Qx   ", "4\r|Qy   ", "6\r|5.00"}) {
        const std::string step = answer_and_next;
        SCOPED_TRACE(step);
        EXPECT_TRUE(still_running_after(100)) << "waits for the answer";
        type(step.substr(0, step.find('|')));
        ASSERT_TRUE(expect(step.substr(step.find('|') + 1)));
    }
}

void terminal_session::reach_final_wait() {
    ASSERT_TRUE(expect("Px   "));
    // Enter, unless the terminal throws it away: then a line feed.
    type((initial_.c_iflag & IGNCR) != 0 ? "1 2 4 6\n" : "1 2 4 6\r");
    // From (1, 2) to (4, 6) the differences are 3 and 4, and the root of 9 + 16 is 5.00.
    ASSERT_TRUE(expect("La distancia entre los dos puntos es:   5.00"));
    ASSERT_TRUE(wait_for_key_mode());
}

std::size_t terminal_session::screen_through(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        // Each search starts again at seen_, so a text that arrives split over two reads is still
        // found.
        if (const auto at = screen_.find(text, seen_); at != std::string::npos) return at;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_screen(static_cast<int>(left.count()))) return std::string::npos;
    }
}

bool terminal_session::read_screen(int ms) {
    if (master_ < 0) return false;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, ms) <= 0) return false;
    char chunk[1024];
    const ssize_t n = read(master_, chunk, sizeof chunk);
    if (n <= 0) return false;
    screen_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

}  // namespace distancia::harness
