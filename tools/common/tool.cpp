#include "tool.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

#include "files.h"
#include "options.h"

namespace {

// "NAME: out of memory", made before it is needed.
char outOfMemory[128];
std::size_t outOfMemoryLength = 0;

// Memory that cannot be had ends the tool at once, in whatever thread and library asked for it,
// with one line and status 1. Thrown as bad_alloc, it would unwind through code that may need
// memory again on its way (a JSON parser does), and end in terminate; written here, the line
// needs none, and neither does _exit. The first thread to come here says it, in one write; any
// other waits for the end.
void OutOfMemory() {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set()) {
        for (;;) pause();
    }
    if (write(STDERR_FILENO, outOfMemory, outOfMemoryLength) >= 0) {
    }
    _exit(kReadWriteOrMemoryFailed);
}

}  // namespace

int RunTool(const char* name, const std::function<int()>& body) {
    int length = std::snprintf(outOfMemory, sizeof outOfMemory, "%s: out of memory\n", name);
    outOfMemoryLength = std::min(static_cast<std::size_t>(length), sizeof outOfMemory - 1);
    std::set_new_handler(OutOfMemory);
    NewFileMode();
    // A reader that goes away ends the tool at its next write, quietly, as it ends any filter,
    // whatever the disposition the tool was started with. A file that may grow no more is a
    // write that fails, said as such, with the file it was writing removed.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_IGN);
    auto say = [name](const char* what, const char* more = "") {
        std::fprintf(stderr, "%s: %s%s\n", name, what, more);
    };
    try {
        int status = body();
        FinishOutput();
        return status;
    } catch (const CLI::ParseError& error) {
        say(CommandLineError(error).c_str());
        return kBadInput;
    } catch (const IoFailure& error) {
        say(error.what());
        return kReadWriteOrMemoryFailed;
    } catch (const std::bad_alloc&) {
        say("out of memory");
        return kReadWriteOrMemoryFailed;
    } catch (const BadInput& error) {
        say(error.what());
        return kBadInput;
    } catch (const std::exception& error) {
        say("internal error: ", error.what());
        return kInternalError;
    }
}
