// A census that survives interruption: its report so far and how far it got, kept in a file that
// is replaced whole, never written in place; and a lock that keeps a second census off the file.
// A sweep's checkpoint holds the report of each of its rule sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report.h"

// Takes the lock of the checkpoint at path for as long as the process lives; throws IoFailure
// when another census holds it or it cannot be taken.
void LockCheckpoint(const std::string& path);

// Reads the checkpoint at path, a report a rule set. Returns false when there is no such file;
// throws BadInput with a one-line reason when it is not a sound checkpoint, IoFailure
// when it cannot be read.
bool ReadCheckpoint(const std::string& path, std::vector<Counted>& cells);

void WriteCheckpoint(const std::string& path, const std::vector<Counted>& cells, bool sweep);
