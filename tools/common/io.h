// What the tools read and write, and how they end. A failed read or write is never a success:
// it throws IoFailure naming what could not be read or written and why, and the tool ends with
// one line on standard error and status 1.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

// The exit statuses of every tool, and what --help says of each.
constexpr int kDone = 0;
constexpr int kIoFailed = 1;
constexpr int kBadInput = 2;
constexpr int kDifference = 3;  // of the census alone
constexpr int kInterrupted = 130;

struct ExitStatus {
    int status;
    const char* meaning;
};
constexpr ExitStatus kExitStatuses[] = {
    {kDone, "done"},
    {kIoFailed, "a read or a write failed"},
    {kBadInput, "a bad command line, or input that is not what it should be"},
    {kDifference, "the self-check found a difference"},
    {kInterrupted, "interrupted"}};

struct IoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bytes of an input or an argument as a message shows them: printable ASCII as it is, NUL as a
// blank (the program pads suit names with it), CR and LF as \r and \n, and every other byte
// as \xNN, so that no byte of the input reaches a terminal as such.
std::string Escaped(std::string_view bytes);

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
    const std::string& File() const { return file_; }

  private:
    std::string file_;
    int fd_;
};

// All of FILE, or of standard input for "-", when it is at most `most` bytes; a longer input is
// refused as bad input (std::runtime_error) with what it should have been ("a census report"),
// for the caller to name the file.
std::string ReadInput(const std::string& file, std::size_t most, const std::string& what);

// "1 MiB", "16 MiB": a bound in messages.
std::string Mebibytes(std::size_t bytes);

// Writes text to FILE, replacing what it held, or to standard output for "-" and /dev/stdout,
// after what it already holds. A file that is none yet or a regular one, also at the end of
// symbolic links (which stay links), is replaced whole (ReplaceFile); a device or a pipe is
// written in place. A file is flushed and closed before this returns.
void WriteOutput(const std::string& file, std::string_view text);

// Writes text to a new file of a unique name beside path, created exclusively, and renames it over
// path: whoever reads path sees the old text or the new, whole, and nothing else. The file keeps
// the mode it had; a new one has the mode the umask leaves. name is how messages call the file.
void ReplaceFile(const std::string& path, std::string_view text, const std::string& name);

// Output that comes a piece at a time: standard output, buffered. FinishOutput flushes and
// closes it, once, as RunTool does at the end; until then a failure may show at any later Print.
void Print(std::string_view text);
void FinishOutput();

// Parses the command line of a tool, whose --help ends with the table of exit statuses (status 3
// for a tool that checks itself).
// --help and --version are answered on standard output, and then it returns false: the tool
// has nothing more to do.
bool ParseCommandLine(CLI::App& app, int argc, char** argv, bool checksItself = false);

// A bad command line in the tools' own words, on one line, its bytes escaped.
std::string CommandLineError(const CLI::ParseError& error);

// Runs a tool's body, finishes standard output, and turns what the body throws into one line on
// standard error, "NAME: what", and the exit status of its kind. The body returns the status of
// a run that went as asked.
int RunTool(const char* name, const std::function<int()>& body);
