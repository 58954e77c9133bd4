// Any bytes as the answers of a whole run: traced and silent games, answers of any length, the
// end of input anywhere. The run must end normally, or with run-time error 101 when its output
// reaches its size limit; never crash, hang or allocate beyond the 60 card records. A run of
// silent games never ends by itself, so a run is cut off at the start of its game kMaxGames + 1:
// every input then costs about a millisecond, and the fuzzer tries a thousand a second.
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "main/main_loop.h"
#include "runtime/process.h"
#include "runtime/random.h"

namespace {

constexpr int kMaxGames = 4;
constexpr int kCutOff = 77;  // the exit status of a run cut off after kMaxGames games

bool inRun = false;  // set in the child that runs the program
int cardRecords = 0;
int games = 0;
std::uint32_t fixedTick = 0;

// Read once at the start of every game.
std::uint32_t FixedTick() {
    if (++games > kMaxGames) _exit(kCutOff);
    return fixedTick++;
}

std::string ReadAll(int fd) {
    std::string bytes(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    return bytes;
}

}  // namespace

// In the program's run, the allocator of card records is the only user of the nothrow form.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (inRun && ++cardRecords > 60) std::abort();
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Reads or writes exactly size bytes; false at the end of input.
bool Transfer(int fd, void* bytes, std::size_t size, bool reading) {
    auto* at = static_cast<char*>(bytes);
    while (size > 0) {
        ssize_t n = reading ? read(fd, at, size) : write(fd, at, size);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Runs the program on the input in a child process; returns its exit status (or 128 + the
// signal) and what it wrote to standard error.
int RunOnce(const std::string& input, std::string& errors) {
    int in = memfd_create("in", 0);
    int out = memfd_create("out", 0);
    int err = memfd_create("err", 0);
    if (!Transfer(in, const_cast<char*>(input.data()), input.size(), false)) std::abort();
    lseek(in, 0, SEEK_SET);
    pid_t child = fork();
    if (child == 0) {
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        rlimit outputLimit{1 << 16, 1 << 16};
        setrlimit(RLIMIT_FSIZE, &outputLimit);
        signal(SIGXFSZ, SIG_IGN);
        alarm(20);
        inRun = true;
        fixedTick = static_cast<std::uint32_t>(input.size()) * 2654435761u;
        tickSource = FixedTick;
        RunProgram(MainLoop);
    }
    int status = 0;
    waitpid(child, &status, 0);
    errors = ReadAll(err);
    close(in);
    close(out);
    close(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Forking the fuzzer for every input costs more than most runs: its memory grows with what it
// learns, and a fork copies the tables of all of it. So a small process, forked before the
// fuzzer starts, forks the runs instead: it takes inputs from one pipe and answers on another.
int toRunner = -1;
int fromRunner = -1;

[[noreturn]] void ServeRuns(int requests, int replies) {
    for (;;) {
        std::uint32_t size;
        if (!Transfer(requests, &size, sizeof size, true)) _exit(0);
        std::string input(size, '\0');
        if (!Transfer(requests, input.data(), size, true)) _exit(0);
        std::string errors;
        std::int32_t status = RunOnce(input, errors);
        auto length = static_cast<std::uint32_t>(errors.size());
        if (!Transfer(replies, &status, sizeof status, false) ||
            !Transfer(replies, &length, sizeof length, false) ||
            !Transfer(replies, errors.data(), length, false))
            _exit(0);
    }
}

[[gnu::constructor]] void StartRunner() {
    int requests[2], replies[2];
    if (pipe(requests) != 0 || pipe(replies) != 0) std::abort();
    if (fork() == 0) {
        close(requests[1]);
        close(replies[0]);
        ServeRuns(requests[0], replies[1]);
    }
    close(requests[0]);
    close(replies[1]);
    toRunner = requests[1];
    fromRunner = replies[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto length = static_cast<std::uint32_t>(size);
    std::int32_t exitStatus;
    std::uint32_t errorLength;
    if (!Transfer(toRunner, &length, sizeof length, false) ||
        !Transfer(toRunner, const_cast<std::uint8_t*>(data), size, false) ||
        !Transfer(fromRunner, &exitStatus, sizeof exitStatus, true) ||
        !Transfer(fromRunner, &errorLength, sizeof errorLength, true))
        std::abort();
    std::string errors(errorLength, '\0');
    if (!Transfer(fromRunner, errors.data(), errorLength, true)) std::abort();
    if ((exitStatus == 0 || exitStatus == kCutOff) && errors.empty()) return 0;
    if (exitStatus == 101 && errors.rfind("Runtime error 101 at $", 0) == 0) return 0;
    std::abort();
}
