/*
 * Wraps a file lock, an interrupt flag, a terminal test and a processor count; both signals share
 * the one flag, which is never cleared.
 */
#include "system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files.h"

namespace {

// A type that a handler may write; volatile makes a polling loop read it afresh.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

}  // namespace

bool LockForLife(const std::string& path, const std::string& name) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw IoFailure("cannot lock " + name + ": " + std::strerror(errno));
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // the descriptor stays open
    // Saved because close may change errno before it is tested and reported.
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return false;
    throw IoFailure("cannot lock " + name + ": " + std::strerror(error));
}

const volatile std::sig_atomic_t* StopAtInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return &interrupted;
}

bool StandardErrorIsATerminal() {
    return isatty(STDERR_FILENO) != 0;
}

int ProcessorCount() {
    // sysconf gives -1 when it cannot tell, which becomes 1.
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}
