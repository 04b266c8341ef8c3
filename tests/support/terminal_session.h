// The program at a pseudo-terminal, driven as a person at the keyboard
// drives it: the test types keys, reads the screen, looks at the
// terminal's settings and sends the program signals.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "scratch_file.h"

namespace distancia::harness {

// Which terminal is the controlling terminal of the program's session.
enum class terminal_control {
    // The dialogue's terminal, as at a shell in a terminal window.
    controlling,
    // None: the stand-in shell leads a session of its own, the terminal on
    // the standard streams but not the controlling terminal (no
    // TIOCSCTTY), as under su or `setsid -w`; it cannot give the program
    // the terminal.
    not_controlling,
    // Another pseudo-terminal, with the dialogue's on the standard streams
    // all the same, as when a harness at a terminal hands the program a
    // terminal of its own.
    other_controlling,
};

// How the program is started at the pseudo-terminal.
struct start_options {
    // The program leads the terminal's session itself, as after `exec
    // distancia` or `setsid distancia`, with no shell around it.
    bool session_leader = false;
    // Signals that the program inherits as ignored, as from nohup.
    std::vector<int> ignored;
    // Signals that the program inherits as blocked.
    std::vector<int> blocked;
    // The stand-in shell takes the terminal back when the program stops.
    bool shell_takes_terminal_when_stopped = false;
    // The terminal's descriptor made non-blocking, as another program may
    // leave it, and its output queue full when the program starts: the
    // session is made once it is full.
    bool nonblocking = false;
    // Standard output into a file; the terminal keeps its part otherwise.
    bool output_to_file = false;
    // The terminal's settings as another program may leave them (stty
    // -icanon, igncr, ...), changed before the program starts.
    void (*found)(termios&) = nullptr;
    terminal_control control = terminal_control::controlling;
    // Typed before the program starts: it is all there at the first read.
    std::string typed_before_start;
    const char* term = "xterm";
    // Further environment variables, name and value.
    std::vector<std::pair<const char*, const char*>> environment;
};

// A pseudo-terminal with the program on its slave side.  Unless the program
// is to lead the session itself, a small stand-in for a shell sits between:
// it leads the terminal's session and starts the program in a process
// group of its own in the foreground, as a shell with job control does (a
// stop signal to a session leader's own group would be discarded), then
// mirrors the program's end.  The test keeps the slave open too, to read
// its settings.  No core files: the signals that dump one are sent with the
// core size limit at 0.  A session that ends with the program still running
// kills it.
class terminal_session {
public:
    // Starts the program; fails the test where a part of the start fails.
    explicit terminal_session(start_options options = {});
    ~terminal_session();
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    // Reads the screen output until `text` has appeared after what earlier
    // calls consumed; false after five seconds without it.
    bool expect(const std::string& text);

    // What has come on the screen after what expect() consumed, up to a
    // marker that the test writes to the terminal now, as the next program
    // would write its first byte: all the terminal shows before that moment,
    // without waiting for a quiet screen.  The marker is consumed too.
    std::string rest_of_screen();

    // What the other controlling terminal shows (nothing, if all is well).
    std::string other_terminal_output() const;

    // Types `keys`, all in one write, as a key's sequence arrives.
    void type(const std::string& keys);

    // Closes the terminal's master side: the line hangs up.
    void hang_up();

    // Waits, at most five seconds, until the program has put the terminal
    // in single-key mode.
    bool wait_for_key_mode() const;

    // True when the program is still running after `ms` milliseconds.
    bool still_running_after(int ms);

    // Waits for the program to end, at most ten seconds (then it fails the
    // test and kills the program); its wait status.
    int wait_status();

    // The exit status, or -1 where the program did not exit normally.
    int exit_status();

    // The program's state letter in /proc: 'T' while stopped.
    char process_state() const;

    // Waits, at most five seconds, until the program's state is `state`.
    bool wait_for_state(char state) const;

    // Waits, at most five seconds, until the stand-in shell has taken the
    // terminal back, as a shell with job control does before its user can
    // type anything about the stopped job.
    bool wait_for_shell_in_foreground() const;

    // True when the program sleeps at each of ten looks, 10 ms apart.
    bool sleeps() const;

    // Waits, at most two and a half seconds, until a signal sent to the
    // program is no longer pending: the system has handed it to the
    // program.  False at once where the program is gone.
    bool wait_until_taken(int signal) const;

    pid_t pid() const { return pid_; }

    // The terminal's settings now, and as they were when the program
    // started.
    termios settings() const;
    const termios& initial_settings() const { return initial_; }
    bool settings_as_before() const;

    // Runs `command` with sh, on the terminal as its standard input, as a
    // user types it at the shell once the program is gone; waits for it,
    // and fails the test unless it succeeds.
    void run_at_terminal(const char* command) const;

    // Puts the settings back as they were before the program, as a shell
    // does when it takes the terminal back from a stopped job.
    void restore_initial_settings() const;

    // What is left unread in the terminal's input once the program is gone.
    std::string unread_input();

    // What the program wrote to its standard output file.
    std::string file_output() const;

    // Once the first prompt is there: types each answer, 1, 2, 4 and 6,
    // after checking that the program waits for it, and sees the next
    // prompt (at last the result) come at once.
    void answer_each_prompt_in_turn();

    // Answers all four prompts and waits until the final key is awaited.
    void reach_final_wait();

private:
    // Opens the dialogue's terminal, and the other one if there is to be
    // one.
    void open_terminals();
    // Changes the terminal's settings to those the program is to find.
    void set_found_settings();
    // Forks the stand-in shell (or the program itself, as the session's
    // leader), and learns the program's pid from it; with nonblocking,
    // waits until the program's process has filled the output queue.
    void start_shell();
    // In the child: the stand-in shell, which runs the program and sends
    // its pid up the pipe; or, as the session's leader, the program itself,
    // which sends its own.
    [[noreturn]] void be_the_shell(int pid_pipe) const;
    // In the stand-in shell: makes the session's controlling terminal the
    // one the options name, and the dialogue's terminal the standard
    // streams.
    void take_terminals() const;
    // In the stand-in shell: starts the program in the foreground, sends
    // its pid up the pipe, and ends as the program ends.
    [[noreturn]] void run_program(int pid_pipe) const;
    // In the program's process, with the terminal on 0, 1 and 2.
    [[noreturn]] void start_program() const;

    // Reads the screen until `text` appears after what expect() consumed,
    // at most five seconds; where it starts, or npos.
    std::size_t screen_through(const std::string& text);
    // Appends to the screen what the terminal shows within `ms`
    // milliseconds; false when nothing came.
    bool read_screen(int ms);

    start_options options_;
    int master_ = -1;
    int slave_ = -1;
    int other_master_ = -1;  // the other controlling terminal, if any
    int other_slave_ = -1;
    std::optional<scratch_file> output_;  // with output_to_file
    termios initial_{};
    pid_t shell_ = -1;
    int filled_ = -1;  // with nonblocking, in the children: the pipe's end that says the queue is full
    pid_t pid_ = -1;
    int wait_status_ = 0;
    bool exited_ = false;
    std::string screen_;
    std::size_t seen_ = 0;
};

}  // namespace distancia::harness
