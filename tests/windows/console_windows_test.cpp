// The console services on a real Windows console (Wine's, in a terminal
// emulator): the screen as clrscr leaves it, and getch on the console's own
// key events, written into its input queue as the keyboard would, including
// those that a terminal cannot send (a lone Shift, mouse and focus events,
// AltGr, surrogate pairs).  Standard output goes to a file; standard input
// must be the console.
#include "console/console.h"
#include "coordinate_reader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace distancia {
namespace {

HANDLE console_input() { return GetStdHandle(STD_INPUT_HANDLE); }

INPUT_RECORD key(bool down, WORD virtual_key, wchar_t c, DWORD state = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = c;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}
INPUT_RECORD down(WORD virtual_key, wchar_t c, DWORD state = 0) { return key(true, virtual_key, c, state); }
INPUT_RECORD up(WORD virtual_key, wchar_t c, DWORD state = 0) { return key(false, virtual_key, c, state); }

INPUT_RECORD event_of_type(WORD type) {
    INPUT_RECORD record{};
    record.EventType = type;
    return record;
}

// Puts `records` in the console's input queue, as if typed.
void type(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(console_input(), records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
}

// A typed line: each character's key-down, then Enter.
std::vector<INPUT_RECORD> line(const std::string& text) {
    std::vector<INPUT_RECORD> records;
    for (const char c : text) records.push_back(down(0, static_cast<wchar_t>(c)));
    records.push_back(down(VK_RETURN, L'\r'));
    return records;
}

// What the console queues for a key typed while VT input is on: each
// byte of the key's sequence as a character's key-down and key-up.
std::vector<INPUT_RECORD> vt(const std::string& sequence) {
    std::vector<INPUT_RECORD> records;
    for (const char c : sequence) {
        records.push_back(down(0, static_cast<wchar_t>(c)));
        records.push_back(up(0, static_cast<wchar_t>(c)));
    }
    return records;
}

std::vector<INPUT_RECORD> with(std::vector<INPUT_RECORD> records, const INPUT_RECORD& last) {
    records.push_back(last);
    return records;
}

DWORD queued_events() {
    DWORD n = 0;
    GetNumberOfConsoleInputEvents(console_input(), &n);
    return n;
}

DWORD input_mode() {
    DWORD mode = 0;
    GetConsoleMode(console_input(), &mode);
    return mode;
}

// Waits until getch has set the console's mode for the wait, which then
// differs from `before`; the mode seen, or `before` after five seconds.
DWORD wait_for_key_mode(DWORD before) {
    for (int i = 0; i < 500 && input_mode() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return input_mode();
}

// Waits until the console's input mode is `expected`; the mode seen, after
// five seconds at most.
DWORD wait_for_input_mode(DWORD expected) {
    for (int i = 0; i < 500 && input_mode() != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return input_mode();
}

// Keeps a control event from ending the test program, which under Wine
// would end it with status 0, as if every test had passed.
BOOL WINAPI swallow_control_event(DWORD) { return TRUE; }

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        DWORD mode;
        ASSERT_TRUE(GetConsoleMode(console_input(), &mode)) << "standard input must be a console";
        FlushConsoleInputBuffer(console_input());
        SetConsoleCtrlHandler(swallow_control_event, TRUE);
        mode_before_ = mode;
    }
    void TearDown() override {
        SetConsoleCtrlHandler(swallow_control_event, FALSE);
        EXPECT_EQ(input_mode(), mode_before_) << "every wait restores the mode";
    }

private:
    DWORD mode_before_ = 0;
};

TEST_F(ConsoleTest, KeyEventsAndTheirCodes) {
    constexpr DWORD alt = LEFT_ALT_PRESSED, altgr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
    struct Case {
        std::vector<INPUT_RECORD> events;
        std::vector<int> codes;  // of successive getch calls
        DWORD left;              // events still queued after them
        const char* why;
    };
    const Case cases[] = {
        {{down('A', L'a')}, {'a'}, 0, "a letter"},
        {{down(VK_RETURN, L'\r')}, {13}, 0, "Enter"},
        {{down(VK_ESCAPE, 27)}, {27}, 0, "Escape, with its character"},
        {{down(VK_ESCAPE, 0)}, {27}, 0, "Escape without a character, as Wine gives it"},
        {{down(VK_UP, 0), down(VK_F5, 0), down(VK_HOME, 0), down(0, 0)}, {0, 0, 0, 0}, 0, "an arrow, a function key, Home, and Home as Wine gives it: no character, 0"},
        {{down('X', L'x', alt)}, {0}, 0, "Alt with a key"},
        {{down(VK_MENU, 0, alt), down('X', L'x', alt)}, {0}, 0, "Alt pressed alone first is no key"},
        {{down('Q', L'@', altgr)}, {'@'}, 0, "AltGr typing a character gives it"},
        {{down('E', 0x20ac, altgr)}, {0}, 0, "AltGr typing a character from 256 up"},
        {{down('A', 1, altgr)}, {0}, 0, "Ctrl+Alt+A brings its control code: Alt with a key, 0"},
        {{down(VK_OEM_MINUS, 0x1f, altgr), down(VK_SPACE, L' ', altgr)}, {0, ' '}, 0, "the last control code gives 0, a blank is the first character AltGr can type"},
        {{down('4', L'~', altgr), down(VK_BACK, 127, altgr)}, {'~', 0}, 0, "the last character below DEL is typed, DEL is a control code"},
        {{down(VK_SHIFT, 0, SHIFT_PRESSED), down('A', L'A', SHIFT_PRESSED)}, {'A'}, 0, "Shift alone is no key"},
        {{down(VK_CONTROL, 0, LEFT_CTRL_PRESSED), down(VK_RMENU, 0, RIGHT_ALT_PRESSED), down(VK_CAPITAL, 0),
          down(VK_NUMLOCK, 0), down(VK_SCROLL, 0), down(VK_LWIN, 0), down('B', L'b')},
         {'b'},
         0,
         "Ctrl, Alt, the lock keys and the Windows key alone are none either"},
        {{event_of_type(MOUSE_EVENT), event_of_type(FOCUS_EVENT), event_of_type(MENU_EVENT),
          event_of_type(WINDOW_BUFFER_SIZE_EVENT), up('Z', L'z'), down('C', L'c')},
         {'c'},
         0,
         "mouse, focus, menu, resize and key-up events are no keys"},
        {{down(0, 0xe9)}, {0xe9}, 0, "a character below 256 gives its code"},
        {{down(0, 0x20ac)}, {0}, 0, "one from 256 up gives 0"},
        {{down(0, 0xd83d), up(0, 0xd83d), down(0, 0xde00), up(0, 0xde00), down('N', L'n')}, {0, 'n'}, 0, "a surrogate pair is consumed whole: the next key is the next key"},
        {{down(0, 0xd83d), event_of_type(MOUSE_EVENT), event_of_type(FOCUS_EVENT), event_of_type(MENU_EVENT),
          down(0, 0xde00), up(0, 0xde00)},
         {0},
         0,
         "mouse, focus and menu events between the halves of a pair do not split it"},
        {{down('A', L'a'), up('A', L'a'), down('B', L'b')}, {'a'}, 2, "keys typed ahead stay queued"},
        {vt("\x1b[A"), {0}, 0, "Up typed while VT input was on: its sequence is one key"},
        {vt("\x1b[15~"), {0}, 0, "F5 so: a sequence with parameters, consumed whole"},
        {with(vt("\x1b[I\x1b[M !!"), down('Q', L'q')), {'q'}, 0, "a focus and an X10 mouse report so are no key: the next key is"},
        {vt("\x1b[Ax"), {0}, 2, "the key typed after a sequence stays queued"},
        {{down(0, 27), up(0, 27), event_of_type(MOUSE_EVENT), down(0, L'['), event_of_type(FOCUS_EVENT), up(0, L'['),
          down(0, L'A'), up(0, L'A')},
         {0},
         0,
         "mouse and focus events between the characters of a sequence do not end it"},
        {{down(0, 27), up(0, 27), down(0, 0xd83d), up(0, 0xd83d), down(0, 0xde00), up(0, 0xde00)}, {0}, 0, "Alt with a character beyond U+FFFF, typed while VT input was on: ESC and the whole pair are one key"},
        {with(with(vt("\x1b["), down(0, 0xd83d)), down(0, 0xde00)), {0}, 0, "a pair that breaks a sequence is taken whole"},
        {with(with(vt("\x1b["), down(0, 0x130)), down('A', L'A')), {0}, 1, "a character from 0x80 up ends a sequence: U+0130, whose low byte is a digit, continues none, and the A after it stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FlushConsoleInputBuffer(console_input());
        type(c.events);
        for (const int code : c.codes) EXPECT_EQ(getch(), code);
        EXPECT_EQ(queued_events(), c.left);
    }
}

// An input method or a paste may deliver the low half of a pair later than
// its high half; the pair is still one key, also with other events between.
TEST_F(ConsoleTest, ASurrogatePairWhoseHalvesComeApartIsOneKey) {
    struct Case {
        std::vector<std::vector<INPUT_RECORD>> later;  // each typed 300 ms after the one before
        const char* why;
    };
    const Case cases[] = {
        {{{down(0, 0xde00), up(0, 0xde00)}}, "the low half 300 ms after the high half"},
        {{{event_of_type(MOUSE_EVENT)}, {down(0, 0xde00), up(0, 0xde00)}},
         "a mouse event 300 ms in, the low half 300 ms after it, within the wait for it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FlushConsoleInputBuffer(console_input());
        type({down(0, 0xd83d), up(0, 0xd83d)});
        std::thread typist([&c] {
            for (const std::vector<INPUT_RECORD>& events : c.later) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                type(events);
            }
        });
        EXPECT_EQ(getch(), 0);
        typist.join();
        EXPECT_EQ(queued_events(), 0u) << "the low half is not left for the next program";
    }
}

// A key of the layout in use that is dead with AltGr, and the character
// it composes with n: Spanish ~ and French ~ compose ñ.  None when the
// layout has no such key (Wine's layouts mark no key dead on any layer).
struct dead_key {
    WORD virtual_key = 0;
    bool found = false;
};
dead_key altgr_tilde() {
    const HKL layout = GetKeyboardLayout(0);
    std::array<BYTE, 256> state{};
    state[VK_CONTROL] = state[VK_MENU] = 0x80;
    for (WORD vk = 1; vk < 256; ++vk) {
        std::array<wchar_t, 8> typed{};
        const UINT scan = MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC, layout);
        constexpr UINT keep_keyboard_state = 0x4;
        if (ToUnicodeEx(vk, scan, state.data(), typed.data(), typed.size(), keep_keyboard_state, layout) < 0 &&
            typed[0] == L'~')
            return {vk, true};
    }
    return {};
}

TEST_F(ConsoleTest, ADeadKeyWithAltGrIsNoKeyAndWhatItComposesIs) {
    const dead_key tilde = altgr_tilde();
    if (!tilde.found) GTEST_SKIP() << "the keyboard layout has no dead ~ on AltGr";
    constexpr DWORD altgr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
    type({down(tilde.virtual_key, 0, altgr), up(tilde.virtual_key, 0, altgr), down('N', 0xf1)});
    EXPECT_EQ(getch(), 0xf1);
    EXPECT_EQ(queued_events(), 0u);
}

// With processed input on, the console turns a Ctrl-C key event into a
// control event as it arrives: so it is typed during the wait, and if it
// does not end the wait, an x does.
TEST_F(ConsoleTest, CtrlCIsTheKey3WithSingleKeyModeForTheWaitOnly) {
    const DWORD test_mode = input_mode();
    ASSERT_NE(test_mode & ENABLE_PROCESSED_INPUT, 0u) << "a console starts with processed input on";
    struct Case {
        DWORD on;  // of the input mode as getch finds it
        const char* why;
    };
    const Case cases[] = {
        {0, "the mode a console starts with"},
        {ENABLE_VIRTUAL_TERMINAL_INPUT, "VT input on, as another program may leave it: off for the wait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const DWORD before = test_mode | c.on;
        ASSERT_TRUE(SetConsoleMode(console_input(), before));
        ASSERT_EQ(input_mode(), before);
        DWORD during = 0;
        std::thread typist([&] {
            during = wait_for_key_mode(before);
            type({down('C', 3, LEFT_CTRL_PRESSED)});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            type({down('X', L'x')});
        });
        EXPECT_EQ(getch(), 3);
        typist.join();
        EXPECT_EQ(during, before & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                                       ENABLE_VIRTUAL_TERMINAL_INPUT))
            << "line input off too, so that Ctrl-S and Pause reach the wait as keys; everything else as found";
        EXPECT_EQ(input_mode(), before) << "exactly the mode found back";
        FlushConsoleInputBuffer(console_input());
        SetConsoleMode(console_input(), test_mode);
    }
}

DWORD mode_seen_by_the_next_handler = 0;
bool next_handler_ran = false;

// Stands for whatever handles a control event after the console services'
// handler: by default, the end of the process.
BOOL WINAPI next_handler(DWORD) {
    mode_seen_by_the_next_handler = input_mode();
    next_handler_ran = true;
    return TRUE;
}

TEST_F(ConsoleTest, AControlEventInTheWaitRestoresTheModeFirst) {
    const DWORD before = input_mode();
    ASSERT_TRUE(SetConsoleCtrlHandler(next_handler, TRUE));
    std::thread other([before] {
        wait_for_key_mode(before);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        type({down('K', L'k')});
    });
    EXPECT_EQ(getch(), 'k');
    other.join();
    SetConsoleCtrlHandler(next_handler, FALSE);
    ASSERT_TRUE(next_handler_ran) << "the event is passed on";
    EXPECT_EQ(mode_seen_by_the_next_handler, before);

    // A control event ends the process after the handlers have run: a wait
    // that began in between would leave single-key mode behind, so after
    // one no wait changes the mode.  The tests after this one (in this
    // process) need no single-key mode of getch.
    DWORD during_next_wait = 0;
    std::thread typist([&during_next_wait] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        during_next_wait = input_mode();
        type({down('J', L'j')});
    });
    EXPECT_EQ(getch(), 'j');
    typist.join();
    EXPECT_EQ(during_next_wait, before) << "the mode as found, once a control event has come";
}

class no_tie final : public flushable {
public:
    void flush() override {}
};

TEST_F(ConsoleTest, TheRestOfALongTypedLineIsNoKey) {
    // The reader takes the first 512 bytes of a 600-character line; a key
    // typed after the line is queued behind it.
    std::vector<INPUT_RECORD> typed = line(std::string(600, '7'));
    typed.push_back(down('K', L'k'));
    type(typed);
    standard_input keyboard;
    no_tie tie;
    input_stream in(keyboard, tie);
    ASSERT_EQ(in.peek(), '7');
    ASSERT_EQ(in.buffered_end() - in.buffered_begin(), 512);
    ASSERT_TRUE(in.last_refill_ended_inside_line());

    const auto start = std::chrono::steady_clock::now();
    skip_rest_of_typed_line();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "no waiting";
    EXPECT_EQ(getch(), 'k') << "the key typed after the line still counts";

    type(line("next"));
    char next[64];
    const std::size_t n = keyboard.read(next, sizeof next);
    EXPECT_EQ(std::string(next, n), "next\r\n") << "nothing of the long line is left for whoever reads next";
}

TEST_F(ConsoleTest, ClrscrBlanksTheWindowInTheColoursUnderTheCursor) {
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    const SMALL_RECT window = info.srWindow;
    const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
    const auto height = static_cast<DWORD>(window.Bottom - window.Top + 1);

    // Text everywhere, in one set of attributes; another, with reverse
    // video and underscore, under the cursor; a third for what is written.
    constexpr WORD elsewhere = FOREGROUND_GREEN | BACKGROUND_RED;
    constexpr WORD under_cursor = FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_BLUE | BACKGROUND_INTENSITY |
                                  COMMON_LVB_REVERSE_VIDEO | COMMON_LVB_UNDERSCORE;
    DWORD n;
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        FillConsoleOutputCharacterW(screen, L'#', width, COORD{window.Left, row}, &n);
        FillConsoleOutputAttribute(screen, elsewhere, width, COORD{window.Left, row}, &n);
    }
    const COORD cursor{static_cast<SHORT>(window.Left + 5), static_cast<SHORT>(window.Top + 3)};
    FillConsoleOutputAttribute(screen, under_cursor, 1, cursor, &n);
    SetConsoleCursorPosition(screen, cursor);
    SetConsoleTextAttribute(screen, FOREGROUND_BLUE);

    std::fflush(stdout);
    LARGE_INTEGER output_before, output_after;
    ASSERT_TRUE(GetFileSizeEx(GetStdHandle(STD_OUTPUT_HANDLE), &output_before)) << "standard output must be a file";
    clrscr();
    ASSERT_TRUE(GetFileSizeEx(GetStdHandle(STD_OUTPUT_HANDLE), &output_after));
    EXPECT_EQ(output_after.QuadPart, output_before.QuadPart) << "no byte to the redirected output";

    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    EXPECT_EQ(info.dwCursorPosition.X, window.Left);
    EXPECT_EQ(info.dwCursorPosition.Y, window.Top);
    std::vector<wchar_t> characters(width);
    std::vector<WORD> attributes(width);
    int cells_not_cleared = 0;
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        ReadConsoleOutputCharacterW(screen, characters.data(), width, COORD{window.Left, row}, &n);
        ReadConsoleOutputAttribute(screen, attributes.data(), width, COORD{window.Left, row}, &n);
        for (DWORD i = 0; i < width; ++i) {
            // The colours under the cursor, bright background included; no
            // reverse video, no underscore.
            if (characters[i] != L' ' || attributes[i] != (under_cursor & 0xff)) ++cells_not_cleared;
        }
    }
    EXPECT_EQ(cells_not_cleared, 0) << "of " << width * height;
    CloseHandle(screen);
}

// The console's screen buffer, with the size and window found, put back
// when the test ends: a test may widen the buffer and scroll the window.
class screen_buffer {
public:
    screen_buffer()
        : handle_(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {
        GetConsoleScreenBufferInfo(handle_, &found_);
        GetConsoleMode(handle_, &found_mode_);
    }
    ~screen_buffer() {
        SetConsoleMode(handle_, found_mode_);
        const SMALL_RECT left{0, found_.srWindow.Top, static_cast<SHORT>(found_.srWindow.Right - found_.srWindow.Left),
                              found_.srWindow.Bottom};
        SetConsoleWindowInfo(handle_, TRUE, &left);
        SetConsoleScreenBufferSize(handle_, found_.dwSize);
        SetConsoleWindowInfo(handle_, TRUE, &found_.srWindow);
        CloseHandle(handle_);
    }
    screen_buffer(const screen_buffer&) = delete;
    screen_buffer& operator=(const screen_buffer&) = delete;

    HANDLE handle() const { return handle_; }
    CONSOLE_SCREEN_BUFFER_INFO info() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(handle_, &info);
        return info;
    }
    DWORD mode() const {
        DWORD mode = 0;
        GetConsoleMode(handle_, &mode);
        return mode;
    }
    // A buffer `width` columns wide with the window, as wide as before or
    // as the buffer, scrolled to column `left`, and `text` in every cell of
    // the rows the window shows.
    void resize_and_fill(SHORT width, SHORT left, wchar_t text) {
        const CONSOLE_SCREEN_BUFFER_INFO before = info();
        const SHORT top = before.srWindow.Top, bottom = before.srWindow.Bottom;
        const auto window_width =
            static_cast<SHORT>(std::min<int>(width, before.srWindow.Right - before.srWindow.Left + 1));
        // The window must fit in the buffer at every step.
        const SMALL_RECT narrowed{0, top, static_cast<SHORT>(window_width - 1), bottom};
        ASSERT_TRUE(SetConsoleWindowInfo(handle_, TRUE, &narrowed));
        ASSERT_TRUE(SetConsoleScreenBufferSize(handle_, COORD{width, before.dwSize.Y}));
        const SMALL_RECT window{left, top, static_cast<SHORT>(left + window_width - 1), bottom};
        ASSERT_TRUE(SetConsoleWindowInfo(handle_, TRUE, &window));
        ASSERT_EQ(info().srWindow.Left, left) << "the console scrolls its window sideways";
        DWORD n;
        const auto rows = static_cast<DWORD>(bottom - top + 1);
        FillConsoleOutputCharacterW(handle_, text, static_cast<DWORD>(width) * rows, COORD{0, top}, &n);
    }

    // The rows of the window, top to bottom, each across the buffer's full
    // width, trailing blanks dropped.
    std::vector<std::wstring> window_rows() const {
        const CONSOLE_SCREEN_BUFFER_INFO now = info();
        const auto width = static_cast<std::size_t>(now.dwSize.X);
        const auto height = static_cast<std::size_t>(now.srWindow.Bottom - now.srWindow.Top + 1);
        std::vector<wchar_t> cells(width * height);
        DWORD n = 0;
        ReadConsoleOutputCharacterW(handle_, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, now.srWindow.Top},
                                    &n);
        std::vector<std::wstring> rows;
        for (std::size_t r = 0; r < height; ++r) {
            std::wstring row(cells.data() + r * width, width);
            row.erase(row.find_last_not_of(L' ') + 1);
            rows.push_back(row);
        }
        return rows;
    }

private:
    HANDLE handle_;
    CONSOLE_SCREEN_BUFFER_INFO found_{};
    DWORD found_mode_ = 0;
};

TEST_F(ConsoleTest, ClrscrClearsFromTheBuffersFirstColumnWhenTheWindowIsScrolledSideways) {
    screen_buffer screen;
    screen.resize_and_fill(200, 50, L'#');
    const SHORT top = screen.info().srWindow.Top;
    clrscr();
    const CONSOLE_SCREEN_BUFFER_INFO info = screen.info();
    EXPECT_EQ(info.srWindow.Left, 0) << "the window back at the buffer's left edge";
    EXPECT_EQ(info.dwCursorPosition.X, 0);
    EXPECT_EQ(info.dwCursorPosition.Y, top);
    const std::vector<std::wstring> rows = screen.window_rows();
    for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], L"") << "row " << r;
}

// Wine's console keeps serving a read that a program ended during: it
// takes the next event typed.  One event no program sees as a key (a
// focus event) is put there for it, and taken, before the next program
// starts.
void feed_a_dead_read() {
    type({event_of_type(FOCUS_EVENT)});
    for (int i = 0; i < 100 && queued_events() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    FlushConsoleInputBuffer(console_input());
}

// The program itself (DISTANCIA_PROGRAM, a path of the build host: Wine
// shows its root as drive Z:), started on this console with the console
// as its standard streams.
class running_program {
public:
    running_program() {
        std::string path = DISTANCIA_PROGRAM;
        if (path.front() == '/') path = "Z:" + path;
        std::replace(path.begin(), path.end(), '/', '\\');
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
        output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input_;
        startup.hStdOutput = startup.hStdError = output_;
        started_ = CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process_) != 0;
    }
    ~running_program() {
        if (started_) {
            // A test that failed left it running.
            const bool running = WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
            if (running) TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, INFINITE);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
            if (running) feed_a_dead_read();
        }
        CloseHandle(input_);
        CloseHandle(output_);
    }
    running_program(const running_program&) = delete;
    running_program& operator=(const running_program&) = delete;

    bool started() const { return started_; }
    // True when the program has ended within `seconds`.
    bool ends_within(int seconds) const {
        return WaitForSingleObject(process_.hProcess, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0;
    }
    DWORD exit_status() const {
        DWORD status = 0;
        GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

private:
    HANDLE input_;
    HANDLE output_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// Waits until a row of the window starts with `text` (rows have no
// trailing blank); false after ten seconds.
bool screen_shows(const screen_buffer& screen, const std::wstring& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::wstring& row : screen.window_rows())
            if (row.starts_with(text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// How the program is made to end.
enum class way_out { key,
                     ctrl_c_in_an_answer,
                     control_event_in_the_wait };

// Runs the program on the console `screen` shows, with the console's input
// mode `found_input` as the program finds it, answers 1, 2, 4 and 6 (or 1
// and Ctrl-C), and ends it `how`; checks what it shows and how it ends.
void answer(const screen_buffer& screen, way_out how, DWORD found_input) {
    static const std::vector<std::wstring> dialogue = {
        L".DISTANCIA ENTRE DOS PUNTOS.",
        L"",
        L"Ingrese las coordenadaS del punto p:",
        L"Px   1",
        L"Py   2",
        L"",
        L"",
        L"Ingrese las coordenadaS del punto q:",
        L"Qx   4",
        L"Qy   6",
        L"",
        L"",
        L"La distancia entre los dos puntos es:   5.00",
    };
    running_program program;
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(screen_shows(screen, L"Px"));
    type(line("1"));
    ASSERT_TRUE(screen_shows(screen, L"Py")) << "the first answer taken alone";
    if (how == way_out::ctrl_c_in_an_answer) {
        type({down('C', 3, LEFT_CTRL_PRESSED)});
        EXPECT_TRUE(program.ends_within(5)) << "Ctrl-C in an answer ends the program";
        return;
    }
    type(line("2"));
    type(line("4"));
    type(line("6"));
    ASSERT_TRUE(screen_shows(screen, L"La distancia")) << "all four answers taken";
    const DWORD key_mode = found_input & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                             ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    EXPECT_EQ(wait_for_input_mode(key_mode), key_mode) << "single-key mode for the wait";
    if (how == way_out::control_event_in_the_wait) {
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        EXPECT_TRUE(program.ends_within(5)) << "the event's default handling ends the program";
        return;
    }
    // Each line of the dialogue in rows of the buffer's width.
    const auto width = static_cast<std::size_t>(screen.info().dwSize.X);
    std::vector<std::wstring> expected;
    for (const std::wstring& text : dialogue) {
        for (std::size_t at = 0; at == 0 || at < text.size(); at += width) {
            std::wstring row = text.substr(at, width);
            row.erase(row.find_last_not_of(L' ') + 1);
            expected.push_back(row);
        }
    }
    std::vector<std::wstring> rows = screen.window_rows();
    rows.resize(std::max(rows.size(), expected.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r], r < expected.size() ? expected[r] : L"") << "row " << r;
    type({down('X', L'x')});
    ASSERT_TRUE(program.ends_within(5));
    EXPECT_EQ(program.exit_status(), static_cast<DWORD>('x'));
}

// The modes that answers need, found off at the start: the program turns
// them on and puts back exactly what it found, also when Ctrl-C ends it;
// the dialogue stands from column 0 of a window scrolled sideways.
TEST_F(ConsoleTest, TheProgramOnAConsoleAsAnotherProgramLeftIt) {
    constexpr DWORD line_and_echo = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    struct Case {
        DWORD input_off;   // of the console's input mode as the test finds it
        DWORD output_off;  // of the screen buffer's
        SHORT width;       // of the buffer; 0: as found
        SHORT window_left;
        way_out how;
        const char* why;
    };
    const Case cases[] = {
        {line_and_echo, 0, 0, 0, way_out::key, "without line input, the answers would run together unechoed"},
        {ENABLE_PROCESSED_INPUT, 0, 0, 0, way_out::key, "without processed input: the answers as ever"},
        {0, ENABLE_PROCESSED_OUTPUT, 0, 0, way_out::key, "without processed output, CR LF would show as glyphs"},
        {0, ENABLE_WRAP_AT_EOL_OUTPUT, 40, 0, way_out::key,
         "without wrap at the end of line, the result line would be cut in a 40-column buffer"},
        {0, 0, 200, 50, way_out::key, "the window scrolled sideways: the dialogue from column 0, no old text"},
        {line_and_echo, 0, 0, 0, way_out::control_event_in_the_wait,
         "a control event in the wait: the wait's mode and the answers' put back, innermost first"},
        {ENABLE_PROCESSED_INPUT, 0, 0, 0, way_out::ctrl_c_in_an_answer,
         "without processed input, Ctrl-C would be the byte 3 in the answer"},
    };
    const DWORD test_mode = input_mode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FlushConsoleInputBuffer(console_input());
        screen_buffer screen;
        screen.resize_and_fill(c.width != 0 ? c.width : screen.info().dwSize.X, c.window_left, L'#');
        const DWORD found_input = test_mode & ~c.input_off;
        const DWORD found_output = screen.mode() & ~c.output_off;
        ASSERT_TRUE(SetConsoleMode(console_input(), found_input));
        ASSERT_TRUE(SetConsoleMode(screen.handle(), found_output));
        answer(screen, c.how, found_input);
        EXPECT_EQ(input_mode(), found_input) << "the input mode as found";
        EXPECT_EQ(screen.mode(), found_output) << "the output mode as found";
        SetConsoleMode(console_input(), test_mode);
        if (c.how != way_out::key) feed_a_dead_read();
    }
}

}  // namespace
}  // namespace distancia
