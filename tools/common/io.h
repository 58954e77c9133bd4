// What the tools read and write, and how they end. A failed read or write is never a success:
// it throws IoFailure naming what could not be read or written and why, and the tool ends with
// one line on standard error and status 1.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

// The exit statuses of every tool.
constexpr int kDone = 0;
constexpr int kIoFailed = 1;    // a read or a write failed
constexpr int kBadInput = 2;    // a bad command line, or input that is not what it should be
constexpr int kDifference = 3;  // the census's self-check found a difference
constexpr int kInterrupted = 130;

struct IoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How messages name FILE, where "-" stands for standard input.
std::string InputName(const std::string& file);

// All of FILE, or of standard input for "-".
std::string ReadInput(const std::string& file);

// Writes text to FILE, replacing what it held, or to standard output for "-"; a file is
// flushed and closed before this returns.
void WriteOutput(const std::string& file, std::string_view text);

// Output that comes a piece at a time: standard output, buffered. FinishOutput flushes and
// closes it; until then a failure may show at any later Print.
void Print(std::string_view text);
void FinishOutput();

// Parses the command line of a tool, whose --help ends with the table of exit statuses.
// --help and --version are answered on standard output, and then it returns false: the tool
// has nothing more to do.
bool ParseCommandLine(CLI::App& app, int argc, char** argv);

// Runs a tool's body, and turns what the body throws into one
// line on standard error, "NAME: what", and the exit status of its kind. The body returns the
// status of a run that went as asked.
int RunTool(const char* name, const std::function<int()>& body);
