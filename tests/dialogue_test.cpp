// The whole program, run as a user runs it: with redirected streams, and
// at a pseudo-terminal that a test drives like a person at the keyboard.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
        {"3e 4 0 0\n", "0.00", 0, "an exponent without a digit fails the read: every coordinate 0"},
        {"1 2\x1a"
         "4 6\n",
         "2.24", 0, "the byte 26 ends the input: q is (0, 0), and no key is left"},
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

// Waits until fd is readable; false when `deadline` passes first.
bool readable_before(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) > 0) return true;
    }
}

// Drives the dialogue as a program would through pipes: each answer is
// written only once its prompt has arrived, so a missing flush leaves both
// sides waiting (here, until a deadline).  Standard output is a packet
// socket, which keeps every write of the program a record of its own: the
// records show the flush at each line end, before each read and before the
// wait.  A non-blocking input gives EAGAIN at every read before its answer.
void drive_dialogue(bool nonblocking_input) {
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, output), 0);
    if (nonblocking_input) fcntl(input[0], F_SETFL, O_NONBLOCK);
    // An answer for a program that has ended fails the test, not kills it.
    struct sigpipe_ignored {
        struct sigaction before {};
        sigpipe_ignored() {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, &before);
        }
        ~sigpipe_ignored() { sigaction(SIGPIPE, &before, nullptr); }
    } while_driving;
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        setsid();
        dup2(input[0], 0);
        dup2(output[1], 1);
        for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
        exec_program();
    }
    close(input[0]);
    close(output[1]);
    // Ends the program if the test gives up on it.
    struct reaper {
        pid_t pid;
        int status = 0;
        bool reaped = false;
        ~reaper() {
            if (reaped) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } program_process{pid};
    struct Step {
        std::string record;  // one write of the program
        std::string answer;  // written once the record has arrived
    };
    const Step steps[] = {
        {title + "\n", ""},
        {"\n", ""},
        {ask_p + "\n", ""},
        {"Px   ", "1\n"},
        {"Py   ", "2\n"},
        {"\n", ""},
        {"\n", ""},
        {ask_q + "\n", ""},
        {"Qx   ", "4\n"},
        {"Qy   ", "6\n"},
        {"\n", ""},
        {"\n", ""},
        {result_label + "5.00", "k"},
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.record);
        ASSERT_TRUE(readable_before(output[0], deadline)) << "the record never came: a flush is missing";
        char record[4096];
        const ssize_t n = read(output[0], record, sizeof record);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(record, static_cast<std::size_t>(n)), step.record);
        if (!step.answer.empty()) {
            // Late enough that a non-blocking read meets an empty pipe.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_EQ(write(input[1], step.answer.data(), step.answer.size()),
                      static_cast<ssize_t>(step.answer.size()));
        }
    }
    close(input[1]);
    ASSERT_TRUE(readable_before(output[0], deadline));
    char after[64];
    EXPECT_EQ(read(output[0], after, sizeof after), 0) << "nothing after the result";
    close(output[0]);
    waitpid(pid, &program_process.status, 0);
    program_process.reaped = true;
    EXPECT_TRUE(WIFEXITED(program_process.status));
    EXPECT_EQ(WEXITSTATUS(program_process.status), 'k') << "the key came after the result";
}

TEST(DialogueRedirected, EachPromptArrivesBeforeItsAnswerIsWritten) {
    struct Case {
        bool nonblocking_input;
        const char* why;
    };
    const Case cases[] = {
        {false, "a pipe as standard input"},
        {true, "a non-blocking pipe: EAGAIN is no end of input, nor of the key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        drive_dialogue(c.nonblocking_input);
    }
}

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
    // leave it, and its output queue full when the program starts.
    bool nonblocking = false;
    // Standard output into a file; the terminal stays the controlling one.
    bool output_to_file = false;
    // The terminal's settings as another program may leave them (stty
    // -icanon, igncr, ...), changed before the program starts.
    void (*found)(termios&) = nullptr;
    // False: the stand-in shell leads a session of its own, the terminal on
    // the standard streams but not the controlling terminal (no TIOCSCTTY),
    // as under su or `setsid -w`; it cannot give the program the terminal.
    bool controlling_terminal = true;
    // With controlling_terminal false: the program's session has another
    // pseudo-terminal as its controlling one, as when a harness at a
    // terminal hands the program a terminal of its own.
    bool another_controlling_terminal = false;
    // Typed before the program starts: it is all there at the first read.
    std::string typed_before_start;
    const char* term = "xterm";
    // Further environment variables, name and value.
    std::vector<std::pair<const char*, const char*>> environment;
};

// Settings found at the start, as another program may leave them.
void without_line_input(termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ICANON); }

// A pseudo-terminal with the program on its slave side, as its controlling
// terminal.  Unless the program is to lead the session itself, a small
// stand-in for a shell sits between: it leads the terminal's session and
// starts the program in a process group of its own in the foreground, as a
// shell with job control does (a stop signal to a session leader's own
// group would be discarded), then mirrors the program's end.  The test
// keeps the slave open too, to read its settings.  No core files: the
// signals that dump one are sent with the core size limit at 0.
class terminal_session {
public:
    explicit terminal_session(start_options options = {}) : options_(std::move(options)) {
        winsize size{24, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
        if (options_.another_controlling_terminal &&
            openpty(&other_master_, &other_slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty";
        }
        tcgetattr(slave_, &initial_);
        if (options_.found != nullptr) {
            options_.found(initial_);
            tcsetattr(slave_, TCSANOW, &initial_);
            tcgetattr(slave_, &initial_);
        }
        type(options_.typed_before_start);
        if (options_.output_to_file) {
            char path[] = "/tmp/distancia-out-XXXXXX";
            output_ = mkstemp(path);
            unlink(path);
        }
        int pid_pipe[2];
        if (pipe(pid_pipe) != 0) ADD_FAILURE() << "pipe";
        shell_ = fork();
        if (shell_ == 0) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            close(master_);
            close(pid_pipe[0]);
            if (options_.controlling_terminal) {
                login_tty(slave_);
            } else {
                if (options_.another_controlling_terminal) {
                    close(other_master_);
                    login_tty(other_slave_);
                } else {
                    setsid();
                }
                for (int fd = 0; fd <= 2; ++fd) dup2(slave_, fd);
                close(slave_);
            }
            if (options_.session_leader) {
                const pid_t self = getpid();
                if (write(pid_pipe[1], &self, sizeof self) != sizeof self) _exit(126);
                close(pid_pipe[1]);
                start_program();
            }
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
        if (master_ >= 0) close(master_);
        close(slave_);
        for (const int fd : {other_master_, other_slave_}) {
            if (fd >= 0) close(fd);
        }
        if (output_ >= 0) close(output_);
    }

    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    // Reads the screen output until `text` has appeared after what earlier
    // calls consumed; false after five seconds without it.
    bool expect(const std::string& text) {
        const auto at = screen_through(text);
        if (at == std::string::npos) return false;
        seen_ = at + text.size();
        return true;
    }

    // What has come on the screen after what expect() consumed, up to a
    // marker that the test writes to the terminal now, as the next program
    // would write its first byte: all the terminal shows before that moment,
    // without waiting for a quiet screen.  The marker is consumed too.
    std::string rest_of_screen() {
        const std::string marker = end_marker;
        EXPECT_EQ(write(slave_, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
        const auto at = screen_through(marker);
        EXPECT_NE(at, std::string::npos) << "the marker written after the program never came";
        const std::string rest = screen_.substr(seen_, at - seen_);
        seen_ = at == std::string::npos ? screen_.size() : at + marker.size();
        return rest;
    }

    // What the other controlling terminal shows (nothing, if all is well).
    std::string other_terminal_output() const {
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

    // Types `keys`, all in one write, as a key's sequence arrives.
    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Closes the terminal's master side: the line hangs up.
    void hang_up() {
        close(master_);
        master_ = -1;
    }

    // Waits until the program has put the terminal in single-key mode.
    bool wait_for_key_mode() {
        const auto single_key = static_cast<tcflag_t>(ICANON | ECHO);
        for (int i = 0; i < 500; ++i) {
            if ((settings().c_lflag & single_key) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // True when the program is still running after `ms` milliseconds.
    bool still_running_after(int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (exited_) return false;
        if (waitpid(shell_, &wait_status_, WNOHANG) == 0) return true;
        exited_ = true;
        return false;
    }

    // Waits for the program to end, at most ten seconds (then it fails the
    // test and kills the program); its wait status.
    int wait_status() {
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

    // Waits, at most five seconds, until the stand-in shell has taken the
    // terminal back, as a shell with job control does before its user can
    // type anything about the stopped job.
    bool wait_for_shell_in_foreground() const {
        for (int i = 0; i < 500; ++i) {
            if (tcgetpgrp(master_) == getpgid(shell_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // True when the program sleeps at each of ten looks, 10 ms apart.
    bool sleeps() const {
        for (int i = 0; i < 10; ++i) {
            if (process_state() != 'S') return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Waits until a signal sent to the program is no longer pending: the
    // system has handed it to the program.
    bool wait_until_taken(int signal) const {
        const std::string path = "/proc/" + std::to_string(pid_) + "/status";
        const unsigned long long bit = 1ull << (signal - 1);
        for (int i = 0; i < 500; ++i) {
            FILE* status = std::fopen(path.c_str(), "r");
            if (status == nullptr) return false;
            char line[256];
            unsigned long long pending = bit;
            while (std::fgets(line, sizeof line, status) != nullptr) {
                if (std::sscanf(line, "ShdPnd: %llx", &pending) == 1) break;
            }
            std::fclose(status);
            if ((pending & bit) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

    const termios& initial_settings() const { return initial_; }

    // Runs `command` with sh, on the terminal as its standard input, as a
    // user types it at the shell once the program is gone; waits for it.
    void run_at_terminal(const char* command) const {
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

    // Puts the settings back as they were before the program, as a shell
    // does when it takes the terminal back from a stopped job.
    void restore_initial_settings() { tcsetattr(slave_, TCSANOW, &initial_); }

    // What is left unread in the terminal's input once the program is gone.
    std::string unread_input() {
        termios raw = settings();
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        // A marker typed now comes after everything typed before: what
        // precedes it is what was left, with no quiet period to wait for.
        type(end_marker);
        std::string left;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        pollfd ready{slave_, POLLIN, 0};
        char chunk[64];
        while (left.find(end_marker) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
               poll(&ready, 1, 100) >= 0) {
            if ((ready.revents & POLLIN) == 0) continue;
            const ssize_t n = read(slave_, chunk, sizeof chunk);
            if (n <= 0) break;
            left.append(chunk, static_cast<std::size_t>(n));
        }
        const auto at = left.find(end_marker);
        EXPECT_NE(at, std::string::npos) << "the marker typed after the program never came";
        return left.substr(0, at);
    }

    // What the program wrote to its standard output file.
    std::string file_output() const {
        std::string output;
        char chunk[4096];
        for (off_t at = 0;;) {
            const ssize_t n = pread(output_, chunk, sizeof chunk, at);
            if (n <= 0) return output;
            output.append(chunk, static_cast<std::size_t>(n));
            at += n;
        }
    }

    // Once the first prompt is there: types each answer, 1, 2, 4 and 6,
    // after checking that the program waits for it, and sees the next
    // prompt (at last the result) come at once.
    void answer_each_prompt_in_turn() {
        for (const char* answer_and_next : {"1\r|Py   ", "2\r|Qx   ", "4\r|Qy   ", "6\r|5.00"}) {
            const std::string step = answer_and_next;
            SCOPED_TRACE(step);
            EXPECT_TRUE(still_running_after(100)) << "waits for the answer";
            type(step.substr(0, step.find('|')));
            ASSERT_TRUE(expect(step.substr(step.find('|') + 1)));
        }
    }

    // Answers all four prompts and waits until the final key is awaited.
    void reach_final_wait() {
        ASSERT_TRUE(expect("Px   "));
        // Enter, unless the terminal throws it away: then a line feed.
        type((initial_.c_iflag & IGNCR) != 0 ? "1 2 4 6\n" : "1 2 4 6\r");
        ASSERT_TRUE(expect(result_label + "5.00"));
        ASSERT_TRUE(wait_for_key_mode());
    }

private:
    // Written or typed after the program, and never by it.
    static constexpr const char* end_marker = "#@#@#";

    // Reads the screen until `text` appears after what expect() consumed,
    // at most five seconds; where it starts, or npos.
    std::size_t screen_through(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            if (const auto at = screen_.find(text, seen_); at != std::string::npos) return at;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_screen(static_cast<int>(left.count()))) return std::string::npos;
        }
    }

    // Appends to the screen what the terminal shows within `ms`
    // milliseconds; false when nothing came.
    bool read_screen(int ms) {
        if (master_ < 0) return false;
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, ms) <= 0) return false;
        char chunk[1024];
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) return false;
        screen_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // In the stand-in shell: starts the program in the foreground, sends
    // its pid up the pipe, and ends as the program ends.
    [[noreturn]] void run_program(int pid_pipe) const {
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            std::signal(SIGTTOU, SIG_IGN);  // take the foreground from behind
            tcsetpgrp(0, getpgrp());
            std::signal(SIGTTOU, SIG_DFL);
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
            std::signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(0, getpgrp());
            std::signal(SIGTTOU, SIG_DFL);
        }
        if (WIFSIGNALED(status)) {
            std::signal(WTERMSIG(status), SIG_DFL);
            kill(getpid(), WTERMSIG(status));
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }

    // In the program's process, with the terminal on 0, 1 and 2.
    [[noreturn]] void start_program() const {
        for (int signal : options_.ignored) std::signal(signal, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : options_.blocked) sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        setenv("TERM", options_.term, 1);
        for (const auto& [name, value] : options_.environment) setenv(name, value, 1);
        if (output_ >= 0) dup2(output_, 1);
        if (options_.nonblocking) {
            fcntl(2, F_SETFL, fcntl(2, F_GETFL) | O_NONBLOCK);
            // Full once a write fails even after the terminal has had time
            // to move what it holds along.
            const std::string filler(4096, '.');
            do {
                while (write(2, filler.data(), filler.size()) > 0) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } while (write(2, filler.data(), 1) > 0);
        }
        exec_program();
    }

    start_options options_;
    int master_ = -1;
    int slave_ = -1;
    int other_master_ = -1;  // the other controlling terminal, if any
    int other_slave_ = -1;
    int output_ = -1;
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

// The reader takes 512 characters of a typed line at a time; what it left
// of the last line it read is still that line, not the key.
TEST(DialogueTerminal, TheRestOfALongTypedLineIsNoKey) {
    const std::string answers = "1 2 4 6";
    const auto to = [&](std::size_t length) { return answers + std::string(length - answers.size(), ' '); };
    struct Case {
        std::string typed;  // at the first prompt, in one go
        int status;         // -1: the program waits for a new key, then 'n'
        std::string left;   // what is left for the shell
        bool line_input;
        const char* why;
        bool min_5 = false;  // without line input: MIN 5, TIME 0
    };
    const Case cases[] = {
        {to(600) + "\r", -1, "", true, "600 characters: 88 blanks and the line end are left in the terminal"},
        {to(512) + "\r", -1, "", true, "512 characters: only the line end is left"},
        {to(511) + "\r" + "k\r", 'k', "\n", true,
         "511 and the line end fill the buffer exactly: the next line is type-ahead"},
        {to(600) + "\r" + "k", 'k', "", true, "a key typed after the long line still counts"},
        {to(600) + "\r" + "k\r", 'k', "\n", true, "so does a whole line typed after it"},
        {to(600) + "\x04", -1, "", true, "a long line ended by Ctrl-D: no line feed to wait for"},
        {to(600) + "\x04" + "k\r", 'k', "\n", true, "the line ended by Ctrl-D, then a whole line typed after it"},
        {to(512) + "\x04" + "abc\r", 'a', "bc\n", true,
         "512 characters ended by Ctrl-D, then a line typed after it: its first key is the key"},
        // The line after it waits for room in the terminal, which it may
        // get only once the wait has turned ICRNL off: it ends in Ctrl-J.
        {to(4095) + "\r" + "abc\n", 'a', "bc\n", true, "and so after the longest line a terminal holds"},
        {to(600) + "\r" + "k", 'k', "", false, "without line input, up to the line feed and not beyond"},
        {to(600) + "\r" + "k", 'k', "", false, "and with MIN 5, whose poll waits for five bytes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        if (!c.line_input) options.found = without_line_input;
        if (c.min_5) {
            options.found = [](termios& t) {
                without_line_input(t);
                t.c_cc[VMIN] = 5;
                t.c_cc[VTIME] = 0;
            };
        }
        // Without line input a read takes what is there: all of it, typed
        // before the program starts.
        if (!c.line_input) options.typed_before_start = c.typed;
        terminal_session session(options);
        if (c.line_input) {
            ASSERT_TRUE(session.expect("Px   "));
            session.type(c.typed);
        }
        // A line typed ahead that had to wait for room in the terminal is
        // echoed once it gets room, which may be between any two writes of
        // the dialogue: between the label and the result, say.
        ASSERT_TRUE(session.expect(result_label));
        ASSERT_TRUE(session.expect("5.00"));
        if (c.status < 0) {
            ASSERT_TRUE(session.wait_for_key_mode());
            EXPECT_TRUE(session.still_running_after(300));
            session.type("n");
            EXPECT_EQ(session.exit_status(), 'n');
        } else {
            EXPECT_EQ(session.exit_status(), c.status);
        }
        EXPECT_TRUE(session.settings_as_before());
        EXPECT_EQ(session.unread_input(), c.left) << "nothing typed after the line is lost";
    }
}

// The flags listed in src/console/posix/terminal_settings.h, as the
// terminal has them during the wait; everything else as it was.  (Linux
// honours Ctrl-V only in line input, so IEXTEN shows only here.)  Input
// flags that change a key start on, as another program may leave them (not
// IGNCR as well as INLCR, which together let no line end).
TEST(DialogueTerminal, TheWaitIsInSingleKeyMode) {
    constexpr auto iflag_off = static_cast<tcflag_t>(IXON | ICRNL | IGNCR | INLCR | ISTRIP | PARMRK);
    start_options options;
    options.found = [](termios& t) { t.c_iflag |= INLCR | ISTRIP | PARMRK; };
    terminal_session session(options);
    session.reach_final_wait();
    const termios before = session.initial_settings();
    const termios wait = session.settings();
    const auto lflag_off = static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    ASSERT_EQ(before.c_lflag & lflag_off, lflag_off) << "the terminal started with all of them on";
    ASSERT_EQ(before.c_iflag & iflag_off, iflag_off & ~static_cast<tcflag_t>(IGNCR));
    EXPECT_EQ(wait.c_lflag, before.c_lflag & ~lflag_off);
    EXPECT_EQ(wait.c_iflag, before.c_iflag & ~iflag_off);
    EXPECT_EQ(wait.c_oflag, before.c_oflag) << "output is untouched";
    EXPECT_EQ(wait.c_cflag, before.c_cflag);
    EXPECT_EQ(wait.c_cc[VMIN], 1);
    EXPECT_EQ(wait.c_cc[VTIME], 0);
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
}

// How long the program waits for the next byte of a key's sequence before
// it takes what came as the whole key (the key decoder's sequence time).
constexpr auto sequence_time = std::chrono::milliseconds(50);

// A part of a key that comes apart from the rest, as over ssh, a slow
// serial line or on a loaded machine: typed `after` the write before it.
struct later_part {
    std::chrono::milliseconds after;
    std::string keys;
};

// One key at the final wait: its code is the exit status, the settings
// come back, and nothing of it is echoed or left for the shell.
struct key_row {
    std::string keys;  // typed in one write, as a terminal sends a key
    int status;
    const char* why;
    void (*found)(termios&) = nullptr;   // the settings at the start
    std::vector<later_part> later = {};  // then typed one by one
    // What is left for the shell: a later part that is no part of the key.
    // It is echoed if it comes once the settings are back.
    std::string left = {};
};

// Types the row's keys and then its later parts.  False when the test was
// held up so long that a part meant to come within the sequence time came
// too late for the row to show what it says: then it is run again.
bool type_on_time(terminal_session& session, const key_row& row) {
    using clock = std::chrono::steady_clock;
    session.type(row.keys);
    bool on_time = true;
    for (auto written = clock::now(); const later_part& part : row.later) {
        std::this_thread::sleep_for(part.after);
        const auto now = clock::now();
        if (part.after < sequence_time && now - written > sequence_time - std::chrono::milliseconds(10)) {
            on_time = false;
        }
        session.type(part.keys);
        written = now;
    }
    return on_time;
}

void expect_keys(const std::vector<key_row>& rows) {
    for (const key_row& row : rows) {
        SCOPED_TRACE(row.why);
        start_options options;
        options.found = row.found;
        for (int attempt = 0;; ++attempt) {
            terminal_session session(options);
            session.reach_final_wait();
            if (!type_on_time(session, row) && attempt < 5) continue;
            EXPECT_EQ(session.exit_status(), row.status);
            EXPECT_TRUE(session.settings_as_before());
            EXPECT_EQ(session.unread_input(), row.left) << "nothing of the key is left for the shell";
            const std::string screen = session.rest_of_screen();
            EXPECT_TRUE(screen.empty() || screen == row.left) << "nothing of the key is echoed: " << screen;
            break;
        }
    }
}

TEST(DialogueTerminal, KeysAndTheirCodes) {
    expect_keys({
        {"\x1b[A", 0, "cursor up: a sequence, consumed whole"},
        {"\x1b[15~", 0, "F5"},
        {"\x1b[1;5A", 0, "Ctrl-Up: parameters with a separator"},
        {"\x1b[1 P", 0, "an intermediate byte before the final one"},
        {"\x1bOP", 0, "F1"},
        {"\x1bO2P", 0, "Shift-F1 as SS3 with a modifier"},
        {"\x1bO1;2P", 0, "and with a parameter and a modifier"},
        {"\x1b\x1b[A", 0, "Alt-Up as rxvt sends it: Escape, then the sequence"},
        {"\x1b[[A", 0, "F1 on the Linux console: the second [ is not a final byte"},
        {"\x1b[[E", 0, "F5 on the Linux console"},
        {"\x1bx", 0, "Alt-x"},
        {"\xc3\xb8", 248, "Alt-x as xterm sends it by default (eight-bit input): a typed o-slash"},
        {"\x1b", 27, "Escape alone"},
        {"x", 'x', "a letter, not echoed"},
        {"\x03", 3, "Ctrl-C is a key here, not a signal"},
        {"\x1a", 26, "Ctrl-Z too"},
        {"\x1c", 28, "and Ctrl-\\"},
        {"\x13", 19, "Ctrl-S is a key, not flow control"},
        {"\x11", 17, "Ctrl-Q too"},
        {"\x16", 22, "Ctrl-V is a key, not the literal-next character"},
        {"\x04", 4, "Ctrl-D is a key, not the end of the input"},
        {"\r", 13, "Enter arrives as 13"},
        {"\x7f", 127, "Backspace as a POSIX terminal sends it (the Windows console gives 8)"},
        {"\t", 9, "Tab"},
        {"\x1b[Z", 0, "Shift-Tab: a sequence (the Windows console gives 9)"},
        {"\xc3\xa9", 0xe9, "a UTF-8 character below 256 gives its code point"},
        {"\xe2\x82\xac", 0, "one above 256 gives 0"},
    });
}

// A key whose bytes come apart, each part within the sequence time of the
// one before, is still one key; a part that comes later is none of it.
TEST(DialogueTerminal, AKeyWhosePartsComeApartIsOneKey) {
    using std::chrono::milliseconds;
    expect_keys({
        {"\x1b", 0, "cursor up, its [A 20 ms after the Escape", nullptr, {{milliseconds(20), "[A"}}},
        {"\xc3", 0xe9, "e acute, its second byte 20 ms after the first", nullptr, {{milliseconds(20), "\xa9"}}},
        {"\x1b]0;", 'z', "an OSC string in three parts, then a letter", nullptr, {{milliseconds(20), "title"}, {milliseconds(20), "\x07z"}}},
        {"\x1b", 27, "[A 200 ms after the Escape: Escape alone, and [A is left", nullptr, {{milliseconds(200), "[A"}}, "[A"},
    });
}

// What a terminal sends of its own accord is no key: the letter after it is.
TEST(DialogueTerminal, ReportsAndStringsAreNoKey) {
    expect_keys({
        {"\x1b[M !!z", 'z', "an X10 mouse report"},
        {"\x1b[<0;12;7Mz", 'z', "an SGR mouse report"},
        {"\x1b[Iz", 'z', "focus in"},
        {"\x1b[Oz", 'z', "focus out"},
        {"\x1b]11;rgb:0000/0000/0000\x1b\\z", 'z', "an OSC colour reply ended by ESC \\"},
        {"\x1b]0;title\x07z", 'z', "an OSC string ended by BEL"},
        {"\x1bP1$r0m\x1b\\z", 'z', "DCS"},
        {"\x1bPdcs\x07z", 'z', "DCS ended by BEL"},
        {"\x1b_Gi=1;OK\x1b\\z", 'z', "APC"},
        {"\x1b_apc\x07z", 'z', "APC ended by BEL"},
        {"\x1b^pm\x1b\\z", 'z', "PM"},
        {"\x1b^pm\x07z", 'z', "PM ended by BEL"},
        {"\x1bXsos\x1b\\z", 'z', "SOS"},
        {"\x1bXsos\x07z", 'z', "SOS ended by BEL"},
    });
}

// A terminal's reply in the form of a key's sequence is that key: no
// decoder can tell a cursor-position report ESC [ 1 ; 5 R from Ctrl-F3.
TEST(DialogueTerminal, RepliesInAKeysFormAreThatKey) {
    expect_keys({
        {"\x1b[12;5R", 0, "a cursor-position report, row 12, column 5"},
        {"\x1b[?1;2c", 0, "a device-attributes reply"},
    });
}

// Long and malformed forms are one key each, read whole.
TEST(DialogueTerminal, LongAndMalformedFormsAreOneKey) {
    expect_keys({
        {"\x1b[" + std::string(197, '1') + "A", 0, "a CSI of 200 bytes"},
        {"\xe0\x81\x81", 0, "an overlong A gives 0, not 65"},
        {"\xc0\x80", 0, "an overlong NUL gives 0, not 192"},
        {"\xed\xa0\x80", 0, "a surrogate"},
        {"\xf4\x90\x80\x80", 0, "past U+10FFFF"},
        {"\x80", 128, "a lone continuation byte keeps its value"},
        {"\xa9", 169, "a Latin-1 byte keeps its value"},
    });
}

// Input flags that another program left on do not change the key, and
// come back as they were found.
TEST(DialogueTerminal, InputFlagsFoundDoNotChangeTheKey) {
    expect_keys({
        {"\r", 13, "igncr: Enter still ends the wait, as 13",
         [](termios& t) { t.c_iflag |= IGNCR; }},
        {"\n", 10, "inlcr: Ctrl-J is 10, not 13", [](termios& t) { t.c_iflag |= INLCR; }},
        {"\xc3\xa9", 233, "istrip: e acute keeps its eighth bits", [](termios& t) { t.c_iflag |= ISTRIP; }},
        {"\xff", 255, "parmrk -ignpar cs8: the byte 0xff is not doubled",
         [](termios& t) {
             t.c_iflag = (t.c_iflag | PARMRK) & ~static_cast<tcflag_t>(IGNPAR | ISTRIP);
             t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
         }},
    });
}

// Without line input, left so by another program with any MIN and TIME,
// each answer is taken as it is typed, and a read that finds nothing yet
// is no end of the input.
TEST(DialogueTerminal, AnswersWithoutLineInputAreTakenAsTyped) {
    const auto min_5 = [](termios& t) {
        without_line_input(t);
        t.c_cc[VMIN] = 5;
        t.c_cc[VTIME] = 0;
    };
    struct Case {
        void (*found)(termios&);
        const char* why;
        bool nonblocking = false;
    };
    const Case cases[] = {
        {[](termios& t) {
             without_line_input(t);
             t.c_cc[VMIN] = 0;
             t.c_cc[VTIME] = 0;
         },
         "-icanon min 0 time 0: a read returns at once"},
        {[](termios& t) {
             without_line_input(t);
             t.c_cc[VMIN] = 0;
             t.c_cc[VTIME] = 5;
         },
         "-icanon min 0 time 5: a read gives up after half a second"},
        {min_5, "-icanon min 5: a read would wait for five bytes"},
        {min_5, "and non-blocking: poll would wait for five bytes", true},
        {[](termios& t) { cfmakeraw(&t); }, "stty raw: Enter comes as a carriage return, which ends the answer all the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.found = c.found;
        options.nonblocking = c.nonblocking;
        terminal_session session(options);
        // Its output queue fills up only while nobody reads the screen.
        if (c.nonblocking) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(session.expect("Px   "));
        EXPECT_TRUE(session.still_running_after(700));
        EXPECT_EQ(session.rest_of_screen(), "") << "nothing more before the first answer";
        // A blocked read or poll, not a loop of reads that find nothing
        // (non-blocking, it looks again every few milliseconds).
        if (!c.nonblocking) {
            EXPECT_TRUE(session.sleeps()) << "the program waits without running";
        }
        session.answer_each_prompt_in_turn();
        ASSERT_TRUE(session.wait_for_key_mode());
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        EXPECT_TRUE(session.settings_as_before());
    }
}

// Without line input the last answer's line is still being typed when the
// result is written: what comes of it later, up to its end, is not the key.
TEST(DialogueTerminal, TheRestOfTheLastLineTypedLaterIsNoKeyWithoutLineInput) {
    struct Case {
        void (*found)(termios&);
        const char* line_end;
        const char* why;
    };
    const Case cases[] = {
        {without_line_input, "\r", "-icanon: Enter comes as a line feed"},
        {[](termios& t) { cfmakeraw(&t); }, "\r", "stty raw: Enter comes as a carriage return, which ends the line"},
        {[](termios& t) {
             without_line_input(t);
             t.c_cc[VMIN] = 5;
             t.c_cc[VTIME] = 0;
         },
         "\n", "-icanon min 5: a read would wait for five bytes; Ctrl-J ends the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.found = c.found;
        terminal_session session(options);
        ASSERT_TRUE(session.expect("Px   "));
        session.type("1 2 4 6 ");
        ASSERT_TRUE(session.expect(result_label));
        ASSERT_TRUE(session.expect("5.00"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        session.type("xyz");
        EXPECT_TRUE(session.still_running_after(300)) << "the line goes on: x is not the key";
        session.type(c.line_end);
        ASSERT_TRUE(session.wait_for_key_mode());
        EXPECT_TRUE(session.still_running_after(300)) << "the line's end is not the key";
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        EXPECT_TRUE(session.settings_as_before());
        EXPECT_EQ(session.unread_input(), "") << "nothing of the line is left for the shell";
    }
}

// Every signal whose default action ends the process: the settings come
// back, and the process still ends by that signal.
TEST(DialogueTerminal, SignalsRestoreTheTerminal) {
    struct Case {
        int signal;
        std::string why;
        bool controlling_terminal = true;
    };
    std::vector<Case> cases = {
        {SIGHUP, "the terminal hung up"},
        {SIGINT, "interrupted from outside"},
        {SIGQUIT, "quit from outside; a core dump by default"},
        {SIGILL, "a core dump by default"},
        {SIGTRAP, "a core dump by default"},
        {SIGABRT, "abort"},
        {SIGBUS, "a core dump by default"},
        {SIGFPE, "a core dump by default"},
        {SIGUSR1, "a user signal ends the process by default"},
        {SIGSEGV, "a core dump by default"},
        {SIGUSR2, "the other user signal"},
        {SIGPIPE, "a broken pipe"},
        {SIGALRM, "an alarm that someone else set"},
        {SIGTERM, "terminated from outside"},
#ifdef SIGSTKFLT
        {SIGSTKFLT, "Linux: ends the process by default"},
#endif
#ifdef SIGEMT
        {SIGEMT, "MIPS: a core dump by default"},
#endif
        {SIGXCPU, "the CPU time limit"},
        {SIGXFSZ, "the file size limit"},
        {SIGVTALRM, "a virtual timer"},
        {SIGPROF, "a profiling timer"},
        {SIGIO, "Linux: ends the process by default"},
        {SIGPWR, "Linux: ends the process by default"},
        {SIGSYS, "a bad system call; a core dump by default"},
        // Under su or setsid the terminal is not the controlling one, and
        // the shell that gets it back keeps what the program leaves.
        {SIGTERM, "terminated, at a terminal that is not the controlling one", false},
        {SIGINT, "interrupted there", false},
        {SIGHUP, "hung up there", false},
        {SIGQUIT, "quit there", false},
    };
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        cases.push_back({signal, "real-time signal SIGRTMIN+" + std::to_string(signal - SIGRTMIN)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why + " (" + std::to_string(c.signal) + ")");
        start_options options;
        options.controlling_terminal = c.controlling_terminal;
        terminal_session session(options);
        session.reach_final_wait();
        if (kill(session.pid(), c.signal) != 0) {
            // qemu-user 7.2 gives the emulated program only the real-time
            // signals that it can map onto the host's, which start two
            // higher: the last two do not exist there, and no process can
            // send them (kill fails with EINVAL).
            ASSERT_TRUE(*launcher != '\0' && errno == EINVAL) << std::strerror(errno);
            std::printf("signal %d does not exist under %s: nothing can send it\n", c.signal, launcher);
            continue;
        }
        const int status = session.wait_status();
        ASSERT_TRUE(WIFSIGNALED(status)) << "ends by the same signal";
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_TRUE(session.settings_as_before());
    }
}

// SIGCONT without end while the key ends the wait: no handler may take
// single-key mode back once the guard has begun to restore the settings.
TEST(DialogueTerminal, ContinueSignalsDuringTheKeyPressLeaveTheTerminalRestored) {
    start_options options;
    // In the sanitizer build: LeakSanitizer stops the program at its exit
    // by ptrace, with a SIGSTOP that each SIGCONT cancels, and would wait
    // for ever.  The program allocates nothing to leak.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        terminal_session session(options);
        session.reach_final_wait();
        std::atomic<bool> ended{false};
        std::thread storm([&] {
            while (!ended.load()) kill(session.pid(), SIGCONT);
        });
        session.type("k");
        const int status = session.exit_status();
        ended = true;
        storm.join();
        EXPECT_EQ(status, 'k');
        ASSERT_TRUE(session.settings_as_before());
    }
}

TEST(DialogueTerminal, StopAndContinueTwiceDuringTheWait) {
    struct Case {
        bool controlling_terminal;
        const char* why;
    };
    const Case cases[] = {
        {true, "at the controlling terminal"},
        {false, "at a terminal that is not the controlling one, where the stop restores all the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.controlling_terminal = c.controlling_terminal;
        terminal_session session(options);
        session.reach_final_wait();
        for (const char* why : {"the first stop", "the second stop: the stop handler is armed again"}) {
            SCOPED_TRACE(why);
            kill(session.pid(), SIGTSTP);
            ASSERT_TRUE(session.wait_for_state('T'));
            EXPECT_TRUE(session.settings_as_before()) << "the shell gets its terminal back while stopped";
            kill(session.pid(), SIGCONT);
            ASSERT_TRUE(session.wait_for_key_mode()) << "single-key mode comes back";
        }
        session.type("q");
        EXPECT_EQ(session.exit_status(), 'q');
        EXPECT_TRUE(session.settings_as_before());
        EXPECT_EQ(session.rest_of_screen(), "") << "the key is not echoed";
    }
}

// SIGSTOP cannot be caught: the settings stay as the wait left them.  A
// shell then takes its own settings back; the continued wait sets
// single-key mode again.
TEST(DialogueTerminal, ContinuedAfterSigstopTheWaitTakesSingleKeyModeBack) {
    struct Case {
        std::vector<int> ignored;
        const char* why;
    };
    const Case cases[] = {
        {{}, "the shell set its own settings while the program was stopped"},
        {{SIGCONT}, "an ignored SIGCONT continues the program all the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.ignored = c.ignored;
        terminal_session session(options);
        session.reach_final_wait();
        kill(session.pid(), SIGSTOP);
        ASSERT_TRUE(session.wait_for_state('T'));
        session.restore_initial_settings();
        kill(session.pid(), SIGCONT);
        ASSERT_TRUE(session.wait_for_key_mode());
        session.type("q");
        EXPECT_EQ(session.exit_status(), 'q');
        EXPECT_TRUE(session.settings_as_before());
    }
}

// After SIGKILL the settings stay as the wait set them.  `stty sane ixon`
// brings back each flag that the wait turns off and that a fresh terminal
// has on; `stty sane` alone all of them but flow control, which it leaves
// as it finds it.
TEST(DialogueTerminal, AfterSigkillSttySaneIxonMendsTheTerminal) {
    struct Case {
        const char* command;
        bool flow_control;
    };
    const Case cases[] = {{"stty sane ixon", true}, {"stty sane", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        terminal_session session;
        session.reach_final_wait();
        kill(session.pid(), SIGKILL);
        session.wait_status();
        session.run_at_terminal(c.command);
        const termios now = session.settings();
        const termios& before = session.initial_settings();
        constexpr auto local = static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        EXPECT_EQ(now.c_lflag & local, before.c_lflag & local);
        EXPECT_EQ(now.c_iflag & ICRNL, before.c_iflag & ICRNL);
        EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
        EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
        ASSERT_NE(before.c_iflag & IXON, 0U) << "a fresh terminal has flow control on";
        EXPECT_EQ((now.c_iflag & IXON) != 0, c.flow_control);
    }
}

// `kill %1` on a job stopped in the wait: the shell has the terminal, and
// the program ends by the signal as soon as it is continued, without
// touching the shell's settings (which would stop it again, by SIGTTOU).
TEST(DialogueTerminal, KilledWhileStoppedInTheBackgroundEndsBySignal) {
    start_options options;
    options.shell_takes_terminal_when_stopped = true;
    terminal_session session(options);
    session.reach_final_wait();
    kill(session.pid(), SIGTSTP);
    ASSERT_TRUE(session.wait_for_state('T'));
    ASSERT_TRUE(session.wait_for_shell_in_foreground());
    kill(session.pid(), SIGTERM);
    kill(session.pid(), SIGCONT);
    const int status = session.wait_status();
    ASSERT_TRUE(WIFSIGNALED(status)) << "still stopped or ended otherwise";
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(session.settings_as_before());
}

// A program that leads its own session has no shell to continue it, and
// the kernel throws its stop away: the guard has restored the settings by
// then, and the wait must set single-key mode again.
TEST(DialogueTerminal, SessionLeaderStoppedInTheWaitStillTakesTheKey) {
    start_options options;
    options.session_leader = true;
    terminal_session session(options);
    session.reach_final_wait();
    kill(session.pid(), SIGTSTP);
    ASSERT_TRUE(session.wait_until_taken(SIGTSTP));
    // Let the handler restore the settings before the key comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k') << "the key ends the wait without Enter";
    EXPECT_TRUE(session.settings_as_before());
    EXPECT_EQ(session.rest_of_screen(), "") << "the key is not echoed";
}

TEST(DialogueTerminal, SignalsInheritedAsIgnoredOrBlockedStaySo) {
    struct Case {
        int signal;
        bool blocked;  // otherwise ignored
        const char* why;
    };
    const Case cases[] = {
        {SIGHUP, false, "started by nohup"},
        {SIGINT, false, "a background job of a shell without job control"},
        {SIGTERM, false, "ignored by whoever started it"},
        {SIGTSTP, false, "a stop that was ignored does not restore the settings"},
        {SIGTERM, true, "blocked by whoever started it: it stays pending through the wait"},
        {SIGTSTP, true, "a blocked stop too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        (c.blocked ? options.blocked : options.ignored) = {c.signal};
        terminal_session session(options);
        session.reach_final_wait();
        kill(session.pid(), c.signal);
        EXPECT_TRUE(session.still_running_after(200));
        EXPECT_EQ(session.settings().c_lflag & ICANON, 0u) << "still in single-key mode";
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        EXPECT_TRUE(session.settings_as_before());
    }
}

// A hang-up ends the input, and the program, also where a read finding
// nothing would otherwise be "nothing yet".
TEST(DialogueTerminal, AHangUpEndsTheWait) {
    struct Case {
        bool at_the_final_wait;
        void (*found)(termios&);
        const char* why;
    };
    const Case cases[] = {
        {true, nullptr, "at the final wait"},
        {false,
         [](termios& t) {
             without_line_input(t);
             t.c_cc[VMIN] = 0;
             t.c_cc[VTIME] = 0;
         },
         "during an answer, without line input and MIN 0: no read ever waits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.session_leader = true;  // no shell to die of the hang-up first
        options.ignored = {SIGHUP};     // so that the hang-up itself ends the wait
        options.found = c.found;
        terminal_session session(options);
        if (c.at_the_final_wait) {
            session.reach_final_wait();
        } else {
            ASSERT_TRUE(session.expect("Px   "));
        }
        session.hang_up();
        EXPECT_EQ(session.exit_status(), 0);
    }
}

// Another program may leave the terminal's descriptor non-blocking: reads
// and writes then give EAGAIN, which means "not yet", never the end.
TEST(DialogueTerminal, ANonBlockingTerminalStillWaitsForEachAnswerAndTheKey) {
    start_options options;
    options.nonblocking = true;
    options.term = "dumb";  // so the first write meets the full output queue
    terminal_session session(options);
    EXPECT_TRUE(session.still_running_after(300)) << "waits while the output queue is full";
    ASSERT_TRUE(session.expect(title + "\r\n\r\n" + ask_p + "\r\nPx   ")) << "no text was dropped";
    session.answer_each_prompt_in_turn();
    ASSERT_TRUE(session.wait_for_key_mode());
    EXPECT_TRUE(session.still_running_after(200)) << "waits for the key";
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
    EXPECT_TRUE(session.settings_as_before());
}

// The screen is cleared on the terminal the dialogue runs on, and never
// in a file that standard output goes to: with the terminal as the
// controlling one or not, standard output on it or in a file.
TEST(DialogueTerminal, TheScreenIsClearedOnTheTerminalOnly) {
    struct Case {
        const char* term;
        bool output_to_file;
        bool controlling_terminal;
        bool clears;
        const char* why;
        bool another_controlling_terminal = false;
    };
    const Case cases[] = {
        {"xterm", true, true, true, "output to a file: the controlling terminal is cleared"},
        {"dumb", true, true, false, "a dumb terminal: nothing is cleared"},
        {"xterm", false, false, true, "not the controlling terminal: the one standard output is"},
        {"xterm", true, false, true, "neither, output to a file: the one standard input is"},
        {"xterm", false, false, true, "another terminal is the controlling one: the dialogue's is cleared", true},
        {"xterm", true, false, true, "and so with output to a file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.output_to_file = c.output_to_file;
        options.controlling_terminal = c.controlling_terminal;
        options.another_controlling_terminal = c.another_controlling_terminal;
        options.term = c.term;
        terminal_session session(options);
        if (c.clears) {
            ASSERT_TRUE(session.expect("\x1b[H\x1b[2J")) << "first on the screen";
        }
        if (c.output_to_file) {
            session.type("1 2 4 6\r");
        } else {
            session.reach_final_wait();
        }
        ASSERT_TRUE(session.wait_for_key_mode());
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        if (c.output_to_file) {
            EXPECT_EQ(session.rest_of_screen(), "1 2 4 6\r\n") << "then only the echo of the answers";
            EXPECT_EQ(session.file_output(), redirected_dialogue("5.00"));
        }
        EXPECT_EQ(session.other_terminal_output(), "") << "no byte to another terminal";
        EXPECT_TRUE(session.settings_as_before());
    }
}

TEST(DialogueTerminal, CtrlDOnAnEmptyLineEndsTheInput) {
    terminal_session session;
    ASSERT_TRUE(session.expect("Px   "));
    session.type("\x04");
    ASSERT_TRUE(session.expect("Py   \r\n\r\n" + ask_q + "\r\nQx   Qy   \r\n\r\n" + result_label + "0.00"))
        << "the remaining prompts without waiting, all four coordinates 0";
    ASSERT_TRUE(session.wait_for_key_mode()) << "the key is still awaited at a terminal";
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
}

TEST(DialogueTerminal, CtrlZWhileTypingSuspendsTheProgram) {
    terminal_session session;
    ASSERT_TRUE(session.expect("Px   "));
    session.type("\x1a");
    ASSERT_TRUE(session.wait_for_state('T'));
    kill(session.pid(), SIGCONT);  // as the shell's fg does
    session.type("1 2 4 6\r");
    ASSERT_TRUE(session.expect(result_label + "5.00")) << "the input did not end";
    ASSERT_TRUE(session.wait_for_key_mode());
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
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
