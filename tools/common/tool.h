// How a tool ends: its exit statuses, and the frame that turns what its body throws into one
// line on standard error and the status of its kind.
#pragma once

#include <functional>
#include <stdexcept>

// The exit statuses of every tool, and what --help says of each.
constexpr int kDone = 0;
constexpr int kReadWriteOrMemoryFailed = 1;
constexpr int kBadInput = 2;
constexpr int kDifference = 3;  // of the census alone
constexpr int kInternalError = 70;
constexpr int kInterrupted = 130;

struct ExitStatus {
    int status;
    const char* meaning;
};
constexpr ExitStatus kExitStatuses[] = {
    {kDone, "done"},
    {kReadWriteOrMemoryFailed, "a read or a write failed"},
    {kBadInput, "a bad command line, or input that is not what it should be"},
    {kDifference, "the self-check found a difference"},
    {kInternalError, "an internal error: a bug, to be reported"},
    {kInterrupted, "interrupted"}};

// Input that is not what it should be: a deck, a trace, a report or a checkpoint.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs a tool's body, finishes standard output, and turns what the body throws into one line on
// standard error, "NAME: what", and the exit status of its kind: a bad command line or BadInput
// 2, IoFailure or memory that ran out 1, anything else an internal error. The body returns the
// status of a run that went as asked.
int RunTool(const char* name, const std::function<int()>& body);
