// The program with redirected standard streams and no controlling terminal
// (it leads a session of its own, as in CI): from a file into a file, or
// from a pipe that the test writes into a packet socket that the test reads
// record by record.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <signal.h>
#include <sys/types.h>

namespace distancia::harness {

struct run_result {
    std::string output;
    int status;  // the exit status, or -1 if the program did not exit normally
};

// Runs the program, given an argument that it is to ignore, with standard
// input from a file holding `input` and standard output into a file, and
// waits for it to end.
run_result run_redirected(const std::string& input);

// The program with its standard input a pipe that the test writes, and its
// standard output a packet socket, which keeps each write of the program a
// record of its own: the records show where the program flushes.  While a
// session lasts, SIGPIPE is ignored in the test, so that an answer for a
// program that has ended fails the test rather than killing it.  A session
// that ends with the program still running kills it.
class piped_session {
public:
    // With `nonblocking_input`, the program's end of the pipe is
    // non-blocking: each of its reads before an answer gives EAGAIN.
    explicit piped_session(bool nonblocking_input);
    ~piped_session();
    piped_session(const piped_session&) = delete;
    piped_session& operator=(const piped_session&) = delete;

    // The program's next write, one record of at most 4096 bytes, once it
    // has come; an empty one once the program has closed its output; none
    // where nothing came before `deadline`, or the read failed.
    std::optional<std::string> next_record(std::chrono::steady_clock::time_point deadline);

    // Writes `text` into the program's input in one write; false where the
    // write fell short.
    bool write_input(const std::string& text);

    // Closes the program's input: its reads find the end of the input.
    void close_input();

    // Waits for the program to end, however long it takes; its wait status.
    int wait_status();

private:
    // SIGPIPE ignored while this object lives, and as it was found after.
    struct sigpipe_ignored {
        struct sigaction before {};
        sigpipe_ignored();
        ~sigpipe_ignored();
        sigpipe_ignored(const sigpipe_ignored&) = delete;
        sigpipe_ignored& operator=(const sigpipe_ignored&) = delete;
    };

    // In the child: the program, on the pipe's and the socket's other ends.
    [[noreturn]] void start_program() const;

    sigpipe_ignored while_driving_;
    int input_[2] = {-1, -1};   // the pipe: the program reads 0, the test writes 1
    int output_[2] = {-1, -1};  // the socket: the test reads 0, the program writes 1
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace distancia::harness
