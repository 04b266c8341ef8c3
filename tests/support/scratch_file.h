// A file of a test's own, for a program's standard stream: made empty in
// /tmp and removed from there at once, so that nothing is left behind
// however the test ends; it lives on while this object, or a process that
// was given its descriptor, holds it open.
#pragma once

#include <string>

namespace distancia::harness {

class scratch_file {
public:
    // Fails the test where no file can be made.
    scratch_file();
    ~scratch_file();
    scratch_file(const scratch_file&) = delete;
    scratch_file& operator=(const scratch_file&) = delete;

    // The descriptor, to hand to a program (dup2) before it starts.
    int descriptor() const { return fd_; }

    // Writes `text` into the file, failing the test where it falls short,
    // and goes back to its start, where a program reading it begins.
    void fill(const std::string& text);

    // Everything in the file now, from its start, wherever the descriptor
    // stands.
    std::string contents() const;

private:
    int fd_ = -1;
};

}  // namespace distancia::harness
