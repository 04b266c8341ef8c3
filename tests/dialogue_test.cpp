// The whole program, run as a user runs it: with redirected streams, and
// at a pseudo-terminal that a test drives like a person at the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace {

constexpr const char* program = DISTANCIA_PROGRAM;
// In a cross build, the emulator that runs the program (words split at
// blanks); empty otherwise.
constexpr const char* launcher = DISTANCIA_LAUNCHER;

// Replaces this process with the program, given `argument` (or none).
[[noreturn]] void exec_program(const char* argument = nullptr) {
    std::vector<std::string> words;
    for (const char* p = launcher; *p != '\0';) {
        const char* end = std::strchr(p, ' ');
        if (end == nullptr) end = p + std::strlen(p);
        if (end != p) words.emplace_back(p, end);
        p = *end == ' ' ? end + 1 : end;
    }
    words.emplace_back(program);
    if (argument != nullptr) words.emplace_back(argument);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

const std::string title = ".DISTANCIA ENTRE DOS PUNTOS.";
const std::string ask_p = "Ingrese las coordenadaS del punto p:";
const std::string ask_q = "Ingrese las coordenadaS del punto q:";
const std::string result_label = "La distancia entre los dos puntos es:   ";

// The whole redirected output for a given result: prompts side by side, no
// echo, no line end after the result.
std::string redirected_dialogue(const std::string& result) {
    return title + "\n\n" + ask_p + "\nPx   Py   \n\n" + ask_q + "\nQx   Qy   \n\n" + result_label + result;
}

struct run_result {
    std::string output;
    int status;  // the exit status, or -1 if the program did not exit normally
};

// Runs the program with standard input from a file holding `input` and
// standard output into a file, and no controlling terminal.
run_result run_redirected(const std::string& input) {
    char in_path[] = "/tmp/distancia-in-XXXXXX";
    char out_path[] = "/tmp/distancia-out-XXXXXX";
    const int in = mkstemp(in_path);
    const int out = mkstemp(out_path);
    EXPECT_GE(in, 0);
    EXPECT_GE(out, 0);
    EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(in, 0, SEEK_SET);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal, as in CI
        dup2(in, 0);
        dup2(out, 1);
        exec_program("an ignored argument");
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    std::string output;
    char chunk[4096];
    lseek(out, 0, SEEK_SET);
    for (ssize_t n; (n = read(out, chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<std::size_t>(n));
    close(in);
    close(out);
    unlink(in_path);
    unlink(out_path);
    return {output, WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1};
}

TEST(DialogueRedirected, WritesTheDialogueByteForByte) {
    // 512 bytes hold the four answers, so the reader takes exactly those
    // and the final key is the byte after them.
    std::string long_input = "1 2 4 6";
    long_input += std::string(512 - long_input.size(), ' ') + "A and more";
    struct Case {
        std::string input;
        std::string result;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {"1\n2\n4\n6\n", "5.00", 0, "the typical run; input exhausted at the key, status 0"},
        {"1 2 4 6\n", "5.00", 0, "several answers on one line"},
        {"1\nx\n4\n6\n", "1.00", 0, "a failed read: later prompts written, q stays (0, 0)"},
        {"3 4", "5.00", 0, "end of input before four numbers: q is (0, 0)"},
        {"", "0.00", 0, "no input at all"},
        {"0 0 0 0\n", "0.00", 0, "equal points"},
        {long_input, "5.00", 'A', "the key is the byte after the 512 the reader took"},
        {"-1e39 -1e39 1e39 1e39\n", "962463819304700558000000000000000000000.0", 0, "the largest distance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const run_result run = run_redirected(c.input);
        EXPECT_EQ(run.output, redirected_dialogue(c.result));
        EXPECT_EQ(run.status, c.status);
    }
}

// A pseudo-terminal with the program on its slave side, as its controlling
// terminal.  A small stand-in for a shell sits between: it leads the
// terminal's session and starts the program in a process group of its own
// in the foreground, as a shell with job control does (a stop signal to a
// session leader's own group would be discarded), then mirrors the
// program's end.  The test keeps the slave open too, to read its settings.
class terminal_session {
public:
    terminal_session() {
        winsize size{24, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
        tcgetattr(slave_, &initial_);
        int pid_pipe[2];
        if (pipe(pid_pipe) != 0) ADD_FAILURE() << "pipe";
        shell_ = fork();
        if (shell_ == 0) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            close(master_);
            close(pid_pipe[0]);
            login_tty(slave_);
            run_program(pid_pipe[1]);
        }
        close(pid_pipe[1]);
        if (read(pid_pipe[0], &pid_, sizeof pid_) != sizeof pid_) ADD_FAILURE() << "no program started";
        close(pid_pipe[0]);
    }

    ~terminal_session() {
        if (shell_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }

    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    // Reads the screen output until `text` has appeared after what earlier
    // calls consumed; false after five seconds without it.
    bool expect(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            if (const auto at = screen_.find(text, seen_); at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[1024];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0) return false;
            screen_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Types `keys`, all in one write, as a key's sequence arrives.
    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Waits until the program has put the terminal in single-key mode.
    bool wait_for_key_mode() {
        for (int i = 0; i < 500; ++i) {
            if ((settings().c_lflag & ICANON) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // True when the program is still running after `ms` milliseconds.
    bool still_running_after(int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return waitpid(shell_, &wait_status_, WNOHANG) == 0;
    }

    // Waits for the program to end; its wait status.
    int wait_status() {
        if (!exited_) {
            waitpid(shell_, &wait_status_, 0);
            exited_ = true;
        }
        return wait_status_;
    }

    // The program's state letter in /proc: 'T' while stopped.
    char process_state() const {
        const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
        FILE* stat = std::fopen(path.c_str(), "r");
        if (stat == nullptr) return '?';
        char state = '?';
        // "pid (name) state ...": the name holds no blank here.
        if (std::fscanf(stat, "%*d %*s %c", &state) != 1) state = '?';
        std::fclose(stat);
        return state;
    }

    // Waits until the program's state is `state`.
    bool wait_for_state(char state) const {
        for (int i = 0; i < 500; ++i) {
            if (process_state() == state) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    int exit_status() {
        const int status = wait_status();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid() const { return pid_; }

    termios settings() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }

    bool settings_as_before() const {
        const termios now = settings();
        return now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag &&
               now.c_cflag == initial_.c_cflag && now.c_lflag == initial_.c_lflag &&
               std::memcmp(now.c_cc, initial_.c_cc, sizeof now.c_cc) == 0;
    }

    // What is left unread in the terminal's input once the program is gone.
    std::string unread_input() {
        termios raw = settings();
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        std::string left;
        pollfd ready{slave_, POLLIN, 0};
        char chunk[64];
        while (poll(&ready, 1, 100) > 0) {
            const ssize_t n = read(slave_, chunk, sizeof chunk);
            if (n <= 0) break;
            left.append(chunk, static_cast<std::size_t>(n));
        }
        return left;
    }

    // Answers all four prompts and waits until the final key is awaited.
    void reach_final_wait() {
        ASSERT_TRUE(expect("Px   "));
        type("1 2 4 6\r");
        ASSERT_TRUE(expect(result_label + "5.00"));
        ASSERT_TRUE(wait_for_key_mode());
    }

private:
    // In the stand-in shell: starts the program in the foreground, sends
    // its pid up the pipe, and ends as the program ends.
    [[noreturn]] static void run_program(int pid_pipe) {
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            std::signal(SIGTTOU, SIG_IGN);  // take the foreground from behind
            tcsetpgrp(0, getpgrp());
            std::signal(SIGTTOU, SIG_DFL);
            setenv("TERM", "xterm", 1);
            exec_program();
        }
        setpgid(child, child);
        if (write(pid_pipe, &child, sizeof child) != sizeof child) _exit(126);
        close(pid_pipe);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            std::signal(WTERMSIG(status), SIG_DFL);
            kill(getpid(), WTERMSIG(status));
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }

    int master_ = -1;
    int slave_ = -1;
    termios initial_{};
    pid_t shell_ = -1;
    pid_t pid_ = -1;
    int wait_status_ = 0;
    bool exited_ = false;
    std::string screen_;
    std::size_t seen_ = 0;
};

TEST(DialogueTerminal, EachPromptIsVisibleBeforeTheWait) {
    terminal_session session;
    ASSERT_TRUE(session.expect("\x1b[H\x1b[2J")) << "the screen is cleared first";
    ASSERT_TRUE(session.expect(title + "\r\n\r\n" + ask_p + "\r\nPx   "));
    session.type("1\r");
    ASSERT_TRUE(session.expect("1\r\nPy   ")) << "the echo of the Enter ends the line";
    session.type("2\r");
    ASSERT_TRUE(session.expect("2\r\n\r\n\r\n" + ask_q + "\r\nQx   "));
    session.type("4\r");
    ASSERT_TRUE(session.expect("Qy   "));
    session.type("6\r");
    ASSERT_TRUE(session.expect("6\r\n\r\n\r\n" + result_label + "5.00"));
    ASSERT_TRUE(session.wait_for_key_mode());
    session.type("x");
    EXPECT_EQ(session.exit_status(), 'x');
    EXPECT_TRUE(session.settings_as_before());
}

TEST(DialogueTerminal, OneLineAnswersTwoPromptsAndExtraTextIsNoKey) {
    terminal_session session;
    ASSERT_TRUE(session.expect("Px   "));
    session.type("1 2\r");
    ASSERT_TRUE(session.expect("Py   " + std::string("\r\n\r\n") + ask_q + "\r\nQx   "))
        << "the second answer was already typed: no wait at Py";
    session.type("4 6 9\r");
    ASSERT_TRUE(session.expect(result_label + "5.00"));
    EXPECT_TRUE(session.still_running_after(300)) << "the 9 after the last number is not the key";
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
}

TEST(DialogueTerminal, KeysAndTheirCodes) {
    struct Case {
        std::string keys;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {"\x1b[A", 0, "cursor up: a sequence, consumed whole"},
        {"\x1b[15~", 0, "F5"},
        {"\x1bOP", 0, "F1"},
        {"\x1bx", 0, "Alt-x"},
        {"\x1b", 27, "Escape alone"},
        {"\x03", 3, "Ctrl-C is a key here, not a signal"},
        {"\x1a", 26, "Ctrl-Z too"},
        {"\r", 13, "Enter arrives as 13"},
        {"\xc3\xa9", 0xe9, "a UTF-8 character below 256 gives its code point"},
        {"\xe2\x82\xac", 0, "one above 256 gives 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        terminal_session session;
        session.reach_final_wait();
        session.type(c.keys);
        EXPECT_EQ(session.exit_status(), c.status);
        EXPECT_TRUE(session.settings_as_before());
        EXPECT_EQ(session.unread_input(), "") << "nothing of the key is left for the shell";
    }
}

TEST(DialogueTerminal, SignalsRestoreTheTerminal) {
    struct Case {
        int signal;
        const char* why;
    };
    const Case cases[] = {
        {SIGTERM, "terminated from outside"},
        {SIGHUP, "the terminal hung up"},
        {SIGINT, "interrupted from outside"},
        {SIGQUIT, "quit from outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        terminal_session session;
        session.reach_final_wait();
        kill(session.pid(), c.signal);
        const int status = session.wait_status();
        ASSERT_TRUE(WIFSIGNALED(status)) << "ends by the same signal";
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_TRUE(session.settings_as_before());
    }
}

TEST(DialogueTerminal, StopAndContinueDuringTheWait) {
    terminal_session session;
    session.reach_final_wait();
    kill(session.pid(), SIGTSTP);
    ASSERT_TRUE(session.wait_for_state('T'));
    EXPECT_TRUE(session.settings_as_before()) << "the shell gets its terminal back while stopped";
    kill(session.pid(), SIGCONT);
    ASSERT_TRUE(session.wait_for_key_mode()) << "single-key mode comes back";
    session.type("q");
    EXPECT_EQ(session.exit_status(), 'q');
    EXPECT_TRUE(session.settings_as_before());
}

TEST(DialogueTerminal, CtrlCWhileTypingEndsTheProgram) {
    terminal_session session;
    ASSERT_TRUE(session.expect("Px   "));
    session.type("12\x03");
    const int status = session.wait_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(session.settings_as_before());
}

}  // namespace
