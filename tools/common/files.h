// What the tools read and write. A failed read or write is never a success: it throws IoFailure
// naming what could not be read or written and why.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

struct IoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How messages name FILE, where "-" stands for standard input.
std::string InputName(const std::string& file);

// An input read a piece at a time, so that a reader keeps only what it needs of it: FILE, or
// standard input for "-".
class Input {
  public:
    explicit Input(const std::string& file);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Appends up to count more bytes to text; false at the end of the input.
    bool ReadMore(std::string& text, std::size_t count);

  private:
    std::string file_;
    int fd_;
};

// All of FILE, or of standard input for "-", when it is at most `most` bytes; a longer input is
// refused as bad input (BadInput) with what it should have been ("a census report"), for the
// caller to name the file.
std::string ReadInput(const std::string& file, std::size_t most, const std::string& what);

// "1 MiB", "16 MiB": a bound in messages.
std::string Mebibytes(std::size_t bytes);

// The file that writing to FILE changes: the end of its chain of symbolic links, which need not
// exist yet. The links of /proc and /dev/fd name open files, not paths, and end the chain. Throws
// IoFailure, "cannot write FILE: ...", for a chain that loops or cannot be read.
std::string LinkTarget(const std::string& file);

// Whether WriteOutput writes FILE to standard output: "-" and /dev/stdout.
bool IsStandardOutput(const std::string& file);

// Writes text to FILE, replacing what it held, or to standard output for "-" and /dev/stdout,
// after what it already holds. A file that is none yet or a regular one, also at the end of
// symbolic links (which stay links), is replaced whole (ReplaceFile); a device or a pipe is
// written in place. A file is flushed and closed before this returns.
void WriteOutput(const std::string& file, std::string_view text);

// Writes text to a new file of a unique name beside path, created exclusively, and renames it over
// path: whoever reads path sees the old text or the new, whole, and nothing else. The file keeps
// the mode it had; a new one has NewFileMode. name is how messages call the file.
void ReplaceFile(const std::string& path, std::string_view text, const std::string& name);

// The mode of a new file, what the umask leaves of 0666, as a shell's redirection would make
// it. Read once: the tool's frame asks for it before the tool starts a thread.
mode_t NewFileMode();

// Output that comes a piece at a time: standard output, buffered. FinishOutput flushes and
// closes it, once, as the tool's frame does at the end; until then a failure may show at any
// later Print.
void Print(std::string_view text);
void FinishOutput();
