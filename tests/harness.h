// Helpers of the tests that run the program as a process: in a forked child with its tick
// counter fixed, or as the shipped executable under a shell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table_harness.h"

struct RunResult {
    std::string out;
    std::string err;
    int status;  // exit status, or 128 + signal number
};

// Runs the program's entry in a forked child whose tick counter reads the given values, one per
// game (the last one repeated), with the given bytes as standard input.
RunResult RunProgramInChild(std::string_view stdinBytes, std::vector<std::uint32_t> ticks,
                            void (*entry)() = nullptr);

// Like RunProgramInChild, with standard output a pipe whose reader takes keepBytes bytes and
// then goes away (at once for 0). inputConsumed tells how much of the input the program read.
RunResult RunProgramIntoPipe(std::string_view stdinBytes, std::vector<std::uint32_t> ticks,
                             std::size_t keepBytes, long* inputConsumed = nullptr);

// Runs a command line under /bin/sh with the given bytes as standard input, collecting its
// standard output and error; redirections in the command override those.
RunResult RunCommand(std::string_view stdinBytes, const std::string& command);

// Runs the shipped executable under /bin/sh with the given redirections after it, and the
// given command (a checker such as valgrind) before it.
RunResult RunExecutable(std::string_view stdinBytes, const std::string& redirections = "",
                        const std::string& wrapper = "");

// Runs a command line under /bin/sh with standard output a pipe whose reader has gone before it
// starts, and SIGPIPE ignored as the command inherits it; standard input is empty.
RunResult RunIntoGonePipe(const std::string& command);

// The bare name of the function at a report address of the executable, through addr2line.
std::string FunctionAt(const std::string& executable, const std::string& hexAddress);
