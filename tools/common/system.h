// What the tools ask of the system beyond reading and writing files: a lock that keeps a second
// process off a file, a stop at an interrupt, whether a person watches standard error, and the
// processors there are.
#pragma once

#include <csignal>
#include <string>

// Takes an exclusive lock of the file at path, made when there is none (never through a link),
// for as long as the process lives. Returns false when another process holds it; throws
// IoFailure, "cannot lock NAME: why", when it cannot be taken.
bool LockForLife(const std::string& path, const std::string& name);

// From now on SIGINT and SIGTERM set the flag this returns, for the work to stop at, rather than
// end the process.
const volatile std::sig_atomic_t* StopAtInterrupt();

bool StandardErrorIsATerminal();

// The processors online, at least 1.
int ProcessorCount();
