// The program under test, started as this build runs its programs: itself,
// or under the build's emulator (qemu) in a cross build.
#pragma once

namespace distancia::harness {

// The emulator's command line, its words split at blanks; empty where the
// build's programs run natively.
const char* launcher();

// Replaces this process with the program, given `argument` (or no argument
// at all), under the launcher if there is one.  Where the program cannot be
// started, the process ends with status 127, as a shell's would.
[[noreturn]] void exec_program(const char* argument = nullptr);

}  // namespace distancia::harness
