// The console services on the Windows console.
//
// The standard handles are read and written as bytes (ReadFile, WriteFile),
// with no C runtime in between.  Output is text: each "\n" goes out as
// CR LF, as the system's text files end their lines.
//
// Console calls of clrscr, on the console's own screen buffer (CONOUT$,
// there also when standard output is redirected), never on standard output:
//   GetConsoleScreenBufferInfo    the visible window and the cursor
//   ReadConsoleOutputAttribute    the attributes of the cell under the cursor
//   FillConsoleOutputCharacterW   a blank in every cell of the window
//   FillConsoleOutputAttribute    those attributes' colours in the same cells
//   SetConsoleCursorPosition      the cursor to the window's top-left
//
// Input modes that getch turns off while it waits (SetConsoleMode):
//   ENABLE_PROCESSED_INPUT         Ctrl-C arrives as the key 3 instead of
//                                  a control event that ends the process
//   ENABLE_VIRTUAL_TERMINAL_INPUT  keys arrive as key events, not as
//                                  escape sequences
// The wait reads key events (ReadConsoleInputW), which line input and echo
// never touch, so those stay as they are, and keys typed ahead stay queued.
// The mode is restored on every way out that a program can catch: the
// guard's end, and a control event during the wait (Ctrl-Break, the
// console's close, logoff, shutdown), on which the handler restores the
// mode and then passes the event on, so that its default handling still
// ends the process.  TerminateProcess cannot be caught, nor, under Wine,
// a signal sent to the process (SIGTERM, SIGHUP, SIGQUIT).
//
// Key events (KEY_EVENT_RECORD) and what getch makes of them:
//   key-up events; Shift, Ctrl, Alt, the Windows keys and the lock keys
//     alone; mouse, focus, menu and resize events      no key: wait on
//   a dead key: no character, on a key that the
//     layout marks dead (not with Alt alone)           no key: what it
//                                                      composes comes
//                                                      with the next key
//   a character (UnicodeChar) below 256                its code
//   a character from 256 up; a surrogate pair          0, the pair whole
//   Escape (some consoles give it UnicodeChar 0)       27
//   any other key without a character (arrows, function keys,
//     Home, End, Insert, Delete, ...)                  0
//   Alt with a key, also with Ctrl                     0
//   except Alt with Ctrl (AltGr) typing a printable
//     character (no control code, no DEL)              that character
#include "console/console.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace distancia {

namespace {

HANDLE input_handle() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output_handle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool is_console(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

// Reads at most `capacity` bytes of `handle`; 0 at the end of input or on
// an error (a pipe whose writer has gone reports ERROR_BROKEN_PIPE).
std::size_t read_some(HANDLE handle, char* buffer, std::size_t capacity) {
    const auto request = static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD));
    for (;;) {
        DWORD n = 0;
        SetLastError(ERROR_SUCCESS);
        const bool ok = ReadFile(handle, buffer, request, &n, nullptr) != 0;
        if (ok && n > 0) return n;
        // Ctrl-C in the console's line input aborts the read, and the
        // console's default handling ends the process on a thread of its
        // own: nothing more may be written meanwhile, so read on.
        if (GetLastError() == ERROR_OPERATION_ABORTED && is_console(handle)) continue;
        return 0;
    }
}

// Writes all of `text` to `handle`; gives up silently on an error.
void write_fully(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        const auto request = static_cast<DWORD>(std::min<std::size_t>(text.size(), MAXDWORD));
        DWORD n = 0;
        if (WriteFile(handle, text.data(), request, &n, nullptr) == 0 || n == 0) return;
        text.remove_prefix(n);
    }
}

// Sets the console's input mode for the wait for a key for the guard's
// lifetime and restores it on every way out (see the top of this file).
// One guard at a time.
class key_mode {
public:
    explicit key_mode(HANDLE input) {
        DWORD mode;
        if (GetConsoleMode(input, &mode) == 0) return;
        // Set before the handler can run, and left as they are afterwards,
        // so a handler still running as the guard ends reads valid values.
        input_ = input;
        saved_ = mode;
        engaged_ = SetConsoleCtrlHandler(on_control_event, TRUE) != 0;
        if (!engaged_) return;
        SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT));
    }

    // The handler only ever restores the saved mode, so whatever it
    // overlaps with here, the mode ends up restored.
    ~key_mode() {
        if (!engaged_) return;
        SetConsoleMode(input_.load(), saved_.load());
        SetConsoleCtrlHandler(on_control_event, FALSE);
    }

    key_mode(const key_mode&) = delete;
    key_mode& operator=(const key_mode&) = delete;

private:
    // Runs on a thread that the system starts for the event.
    static BOOL WINAPI on_control_event(DWORD) {
        SetConsoleMode(input_.load(), saved_.load());
        return FALSE;  // on to the next handler, by default the process's end
    }

    static inline std::atomic<HANDLE> input_{nullptr};
    static inline std::atomic<DWORD> saved_{0};
    bool engaged_ = false;
};

bool is_modifier(WORD virtual_key) {
    switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

bool is_high_surrogate(wchar_t c) { return c >= 0xd800 && c <= 0xdbff; }
bool is_low_surrogate(wchar_t c) { return c >= 0xdc00 && c <= 0xdfff; }

// After the key-down of a high surrogate: takes the events up to and
// including the key-down of its low surrogate, as far as they are queued,
// skipping key-ups.  Anything else stays for later.
void consume_low_surrogate(HANDLE input) {
    for (;;) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (PeekConsoleInputW(input, &record, 1, &n) == 0 || n == 0) return;
        if (record.EventType != KEY_EVENT) return;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const bool low = is_low_surrogate(key.uChar.UnicodeChar);
        if (key.bKeyDown && !low) return;
        ReadConsoleInputW(input, &record, 1, &n);
        if (key.bKeyDown) return;
    }
}

bool alt_pressed(const KEY_EVENT_RECORD& key) {
    return (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
}
bool ctrl_pressed(const KEY_EVENT_RECORD& key) {
    return (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
}

// A dead key's press carries no character; the console delivers the
// character it composes with the next key as that key's.  The layout marks
// a dead key with the top bit of its character.  With Alt alone the press
// is an Alt combination like any other.
bool is_dead_key(const KEY_EVENT_RECORD& key) {
    if (key.uChar.UnicodeChar != 0 || (alt_pressed(key) && !ctrl_pressed(key))) return false;
    return (MapVirtualKeyW(key.wVirtualKeyCode, MAPVK_VK_TO_CHAR) & 0x80000000u) != 0;
}

// The code of a key-down event that is a key (no modifier alone, no dead
// key).  AltGr comes as Ctrl and Alt pressed together, just like Ctrl+Alt:
// what AltGr types is printable, while Ctrl+Alt+A brings the control code
// 1, an Alt combination like Alt+A.
int key_code(HANDLE input, const KEY_EVENT_RECORD& key) {
    const wchar_t c = key.uChar.UnicodeChar;
    const bool alt = alt_pressed(key);
    if (c == 0) return key.wVirtualKeyCode == VK_ESCAPE && !alt ? 27 : 0;
    if (is_high_surrogate(c)) {
        consume_low_surrogate(input);
        return 0;
    }
    const bool types_printable = c >= 32 && c != 127;
    if (alt && !(ctrl_pressed(key) && types_printable)) return 0;
    return c < 256 ? c : 0;
}

// One key from the console input.  0 when the console goes away.
int read_key(HANDLE input) {
    for (;;) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (ReadConsoleInputW(input, &record, 1, &n) == 0 || n == 0) return 0;
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (!key.bKeyDown || is_modifier(key.wVirtualKeyCode) || is_dead_key(key)) continue;
        return key_code(input, key);
    }
}

// The colours of an attribute: the low byte, foreground and background
// with their intensity bits.  The high byte holds the grid lines, reverse
// video and underscore.
constexpr WORD colours_only = 0x00ff;

}  // namespace

standard_input::standard_input() : terminal_(is_console(input_handle())) {}
standard_input::~standard_input() = default;

standard_output::standard_output() = default;
standard_output::~standard_output() = default;

std::size_t standard_input::read(char* buffer, std::size_t capacity) {
    return read_some(input_handle(), buffer, capacity);
}

void standard_output::write(std::string_view text) {
    const HANDLE output = output_handle();
    std::array<char, 512> staging;
    std::size_t size = 0;
    for (const char c : text) {
        if (size + 2 > staging.size()) {
            write_fully(output, {staging.data(), size});
            size = 0;
        }
        if (c == '\n') staging[size++] = '\r';
        staging[size++] = c;
    }
    write_fully(output, {staging.data(), size});
}

bool standard_output::is_terminal() { return is_console(output_handle()); }

void clrscr() {
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(screen, &info) != 0) {
        // Nothing has been written yet: the cell under the cursor has the
        // colours it had as the program started.
        WORD attributes = info.wAttributes;
        DWORD n = 0;
        ReadConsoleOutputAttribute(screen, &attributes, 1, info.dwCursorPosition, &n);
        attributes &= colours_only;
        const SMALL_RECT window = info.srWindow;
        const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
        for (SHORT row = window.Top; row <= window.Bottom; ++row) {
            const COORD start{window.Left, row};
            FillConsoleOutputCharacterW(screen, L' ', width, start, &n);
            FillConsoleOutputAttribute(screen, attributes, width, start, &n);
        }
        SetConsoleCursorPosition(screen, COORD{window.Left, window.Top});
    }
    CloseHandle(screen);
}

int getch() {
    const HANDLE input = input_handle();
    if (is_console(input)) {
        const key_mode mode(input);
        return read_key(input);
    }
    char byte;
    return read_some(input, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : 0;
}

void skip_rest_of_typed_line() {
    const HANDLE input = input_handle();
    DWORD mode;
    if (GetConsoleMode(input, &mode) == 0 || (mode & ENABLE_LINE_INPUT) == 0) return;
    // The console's line input hands a typed line out whole, up to its
    // CR LF, before it takes the next: what the reader had no room for is
    // still there, and a read returns it at once.
    std::array<char, 512> rest;
    for (;;) {
        const std::size_t n = read_some(input, rest.data(), rest.size());
        if (n == 0 || rest[n - 1] == '\n') return;
    }
}

}  // namespace distancia
