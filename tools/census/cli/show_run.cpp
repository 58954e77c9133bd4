// The traced game of the deal of a tick, as the program writes it after the prompt.
#include "files.h"
#include "reference.h"
#include "runs.h"
#include "tool.h"

int Execute(const kind::Show& run) {
    WriteOutput("-", TraceTick(run.tick, run.passes));
    return kDone;
}
