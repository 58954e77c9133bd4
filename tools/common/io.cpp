#include "io.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw IoFailure(what + ": " + std::strerror(error));
}

void WriteAll(int fd, std::string_view text, const std::string& name) {
    while (!text.empty()) {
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

std::string ReadInput(const std::string& file) {
    int fd = file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot read " + file, errno);
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            int error = errno;
            if (fd != STDIN_FILENO) close(fd);
            Fail("cannot read " + InputName(file), error);
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    if (fd != STDIN_FILENO) close(fd);
    return text;
}

void WriteOutput(const std::string& file, std::string_view text) {
    if (file == "-") {
        Print(text);
        FinishOutput();
        return;
    }
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot write " + file, errno);
    try {
        WriteAll(fd, text, file);
    } catch (...) {
        close(fd);
        throw;
    }
    if (close(fd) != 0) Fail("cannot write " + file, errno);
}

void Print(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        Fail("cannot write standard output", errno);
}

void FinishOutput() {
    if (std::fflush(stdout) != 0) Fail("cannot write standard output", errno);
    if (std::fclose(stdout) != 0) Fail("cannot write standard output", errno);
}

bool ParseCommandLine(CLI::App& app, int argc, char** argv) {
    app.set_version_flag("--version", app.get_name() + " " PASIANSSI_VERSION);
    app.footer(
        "Exit status:\n"
        "  0    done\n"
        "  1    a read or a write failed\n"
        "  2    a bad command line, or input that is not what it should be\n"
        "  3    the census's self-check found a difference\n"
        "  130  interrupted\n"
        "A reader that goes away ends the tool at its next write, quietly (SIGPIPE).\n");
    try {
        app.parse(argc, argv);
        return true;
    } catch (const CLI::CallForHelp&) {
        Print(app.help());
    } catch (const CLI::CallForVersion& version) {
        Print(std::string(version.what()) + "\n");
    }
    FinishOutput();
    return false;
}

int RunTool(const char* name, const std::function<int()>& body) {
    // A reader that goes away ends the tool at its next write, quietly, as it ends any filter,
    // whatever the disposition the tool was started with.
    signal(SIGPIPE, SIG_DFL);
    auto say = [name](const char* what, const char* more = "") {
        std::fprintf(stderr, "%s: %s%s\n", name, what, more);
    };
    try {
        return body();
    } catch (const CLI::ParseError& error) {
        say(error.what(), " (see --help)");
        return kBadInput;
    } catch (const IoFailure& error) {
        say(error.what());
        return kIoFailed;
    } catch (const std::exception& error) {
        say(error.what());
        return kBadInput;
    }
}
