// The command line of a tool: its help in 80 columns with the exit statuses, its bash
// completion, and its refusals in the tools' words.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

// Parses the command line of a tool, whose --help ends with the table of exit statuses (status 3
// for a tool that checks itself).
// --help, --version and --bash-completion are answered on standard output, and then it returns
// false: the tool has nothing more to do.
bool ParseCommandLine(CLI::App& app, int argc, char** argv, bool checksItself = false);

// A file's name, which an empty value is not: the name "" reads or writes no file.
CLI::Validator FileName();

// A bad command line in the tools' own words, on one line, its bytes escaped.
std::string CommandLineError(const CLI::ParseError& error);
