/*
 * Reads inputs and writes outputs over POSIX descriptors, turning each failed call it reports into
 * an IoFailure through Fail. ReadInput gathers pieces from an Input up to a bound. WriteOutput
 * sends text to standard output through Print, to a regular or new file through LinkTarget and
 * then ReplaceFile, or straight into a device or pipe. Print leaves text in stdio's buffer, so
 * FinishOutput must come last, and its failure counts as a failed write.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool.h"

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw IoFailure(what + ": " + std::strerror(error));
}

void WriteAll(int fd, std::string_view text, const std::string& name) {
    while (!text.empty()) {
        // One write may take only part of the text, as a pipe often does, so the loop drops what
        // was taken and goes on. A signal that interrupts it before any byte is written is no
        // failure.
        ssize_t count = write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) Fail("cannot write " + name, errno);
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace

std::string InputName(const std::string& file) {
    return file == "-" ? "standard input" : file;
}

Input::Input(const std::string& file)
    : file_(file), fd_(file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) Fail("cannot read " + file, errno);
}

Input::~Input() {
    // Standard input was not opened here, so it is left open.
    if (fd_ != STDIN_FILENO) close(fd_);
}

bool Input::ReadMore(std::string& text, std::size_t count) {
    std::size_t had = text.size();
    text.resize(had + count);
    for (;;) {
        ssize_t got = read(fd_, text.data() + had, count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first, since the calls before the message is made may change errno.
            int error = errno;
            text.resize(had);
            Fail("cannot read " + InputName(file_), error);
        }
        // A read may bring fewer bytes than asked, so text is cut back to what came; at the end of
        // the input it returns to its old size.
        text.resize(had + static_cast<std::size_t>(got));
        return got > 0;
    }
}

std::string ReadInput(const std::string& file, std::size_t most, const std::string& what) {
    Input input(file);
    std::string text;
    // Asks for at most one byte beyond the bound, which is enough to prove the input too long
    // without reading the rest. With a most of 100000 the requests are at first 65536 and then, if
    // that was filled, 34465. The count is never 0, which ReadMore would answer as if the input
    // had ended.
    while (text.size() <= most &&
           input.ReadMore(text, std::min<std::size_t>(65536, most + 1 - text.size()))) {
    }
    if (text.size() > most)
        throw BadInput("it is longer than " + Mebibytes(most) + ", more than " + what + " can be");
    return text;
}

std::string Mebibytes(std::size_t bytes) {
    // The shift rounds down, so a bound that is not a whole number of MiB is shown as less than it
    // is.
    return std::to_string(bytes >> 20) + " MiB";
}

std::string LinkTarget(const std::string& file) {
    constexpr int kMostLinks = 40;  // as the kernel follows them
    std::string path = file;
    // The last round only has to find that the path reached after 40 links is not itself a link;
    // if it is, the chain is refused with ELOOP, which also ends a loop of links.
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info;
        if (path.starts_with("/proc/") || path.starts_with("/dev/fd/") ||
            lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) Fail("cannot write " + file, errno);
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the directory of its link, not from the working directory:
        // /a/b leading to c becomes /a/c.
        if (target.starts_with("/") || path.find('/') == std::string::npos)
            path = target;
        else
            path = path.substr(0, path.rfind('/') + 1) + target;
    }
    Fail("cannot write " + file, ELOOP);
}

bool IsStandardOutput(const std::string& file) {
    return file == "-" || file == "/dev/stdout";
}

void WriteOutput(const std::string& file, std::string_view text) {
    if (IsStandardOutput(file)) {
        Print(text);
        return;
    }
    // A file appears whole or not at all, through any links that lead to it; a device or a pipe
    // is written as it is.
    const std::string path = LinkTarget(file);
    struct stat info;
    // A path that lstat cannot find is treated as a new file; if the cause was something else,
    // ReplaceFile meets it and reports it.
    if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        ReplaceFile(path, text, file);
        return;
    }
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) Fail("cannot write " + file, errno);
    try {
        WriteAll(fd, text, file);
    } catch (...) {
        close(fd);
        throw;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (close(fd) != 0) Fail("cannot write " + file, errno);
}

mode_t NewFileMode() {
    static const mode_t mode = [] {
        // The umask can be read only by setting it, and it belongs to the whole process: a file
        // another thread made between these two calls would get too wide a mode. A mask of 022
        // gives 0644.
        mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

void ReplaceFile(const std::string& path, std::string_view text, const std::string& name) {
    // Placed beside path so that both are on one file system, which rename needs to replace path
    // in a single step.
    std::string temporary = path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail("cannot write " + name, errno);
    // The file keeps the mode it had, as a shell's redirection into it would.
    struct stat old;
    // mkostemp makes the file with mode 0600, so the mode is set here, before any text goes in;
    // 07777 drops the file type bits from st_mode.
    bool written =
        fchmod(fd, stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : NewFileMode()) == 0;
    try {
        if (written) WriteAll(fd, text, name);
    } catch (...) {
        close(fd);
        unlink(temporary.c_str());
        throw;
    }
    // The text must reach the disk before the rename, or a crash could leave path naming a file
    // without its contents.
    written = written && fsync(fd) == 0;
    // Kept before close and unlink can change errno; a failed close replaces it only when nothing
    // had failed earlier, so the first cause is the one reported.
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        Fail("cannot write " + name, error);
    }
}

void Print(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        Fail("cannot write standard output", errno);
}

void FinishOutput() {
    static bool finished = false;
    if (finished) return;
    // Set before the flush, so that a call after a failed one returns at once and does not touch
    // the stream again.
    finished = true;
    if (std::fflush(stdout) != 0) Fail("cannot write standard output", errno);
    if (std::fclose(stdout) != 0) Fail("cannot write standard output", errno);
}
