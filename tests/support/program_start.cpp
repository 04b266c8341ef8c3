#include "program_start.h"

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace distancia::harness {

namespace {

// The build's program, and the launcher that the build's programs run
// under, as the build gives them.
constexpr const char* program = DISTANCIA_PROGRAM;
constexpr const char* launcher_words = DISTANCIA_LAUNCHER;

// The words of `text` that blanks separate.
std::vector<std::string> words_of(const char* text) {
    std::vector<std::string> words;
    for (const char* p = text; *p != '\0';) {
        const char* end = std::strchr(p, ' ');
        if (end == nullptr) end = p + std::strlen(p);
        if (end != p) words.emplace_back(p, end);
        p = *end == ' ' ? end + 1 : end;
    }
    return words;
}

}  // namespace

const char* launcher() { return launcher_words; }

void exec_program(const char* argument) {
    std::vector<std::string> words = words_of(launcher_words);
    words.emplace_back(program);
    if (argument != nullptr) words.emplace_back(argument);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace distancia::harness
