/*
 * Runs the program on redirected streams in one of two ways. run_redirected fills a file, waits
 * for the program to end and returns what it wrote; a piped_session forks in its constructor and
 * lets the test exchange answers and records with the running program. In both, the child leads a
 * new session, puts its streams on 0 and 1 and leaves through exec_program, which does not return.
 */
#include "redirected_session.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "program_start.h"
#include "scratch_file.h"

namespace distancia::harness {

namespace {

// Waits until fd is readable; false when `deadline` passes first.
bool readable_before(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        // After a poll that timed out or was interrupted, the time left is worked out afresh, so
        // the deadline does not move.
        if (poll(&ready, 1, static_cast<int>(left.count())) > 0) return true;
    }
}

}  // namespace

run_result run_redirected(const std::string& input) {
    scratch_file in;
    scratch_file out;
    in.fill(input);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(in.descriptor(), 0);
        dup2(out.descriptor(), 1);
        exec_program("an ignored argument");
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    return {out.contents(), WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1};
}

piped_session::sigpipe_ignored::sigpipe_ignored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
}

piped_session::sigpipe_ignored::~sigpipe_ignored() { sigaction(SIGPIPE, &before, nullptr); }

piped_session::piped_session(bool nonblocking_input) {
    if (pipe(input_) != 0) ADD_FAILURE() << "pipe";
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, output_) != 0) ADD_FAILURE() << "socketpair";
    if (nonblocking_input) fcntl(input_[0], F_SETFL, O_NONBLOCK);
    pid_ = fork();
    if (pid_ == 0) start_program();
    // With its own copy of output_[1] open, the test would never see the end of the program's
    // output.
    close(input_[0]);
    close(output_[1]);
}

piped_session::~piped_session() {
    close_input();
    if (output_[0] >= 0) close(output_[0]);
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void piped_session::start_program() const {
    // An ignored signal stays ignored across exec, and while_driving_ ignored SIGPIPE before the
    // fork.
    std::signal(SIGPIPE, SIG_DFL);
    setsid();
    dup2(input_[0], 0);
    dup2(output_[1], 1);
    // A copy of input_[1] left open here would keep the program's input from ever ending.
    for (const int fd : {input_[0], input_[1], output_[0], output_[1]}) close(fd);
    exec_program();
}

std::optional<std::string> piped_session::next_record(std::chrono::steady_clock::time_point deadline) {
    if (!readable_before(output_[0], deadline)) return std::nullopt;
    char record[4096];
    const ssize_t n = read(output_[0], record, sizeof record);
    if (n < 0) return std::nullopt;
    return std::string(record, static_cast<std::size_t>(n));
}

bool piped_session::write_input(const std::string& text) {
    return write(input_[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void piped_session::close_input() {
    if (input_[1] >= 0) close(input_[1]);
    input_[1] = -1;
}

int piped_session::wait_status() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // The pid is free for reuse now, so the destructor must not signal it.
    reaped_ = true;
    return status;
}

}  // namespace distancia::harness
