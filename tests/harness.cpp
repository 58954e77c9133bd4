/*
 * Runs a program in a child process or under a shell and gathers what it wrote and how it ended
 * into a RunResult. Two runners fork and call the program's entry directly, with the ticks set in
 * the child; the others hand a command line to the shell. Bytes mostly travel through files, which
 * take any amount of output while the parent just waits; a pipe serves where its reader has to go
 * away. The files are read only after the child has been waited for, when they are complete.
 * FunctionAt stands apart and turns an address of an executable into a function name.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "main/main_loop.h"
#include "runtime/process.h"

namespace {

std::string ReadAll(int fd) {
    std::string bytes;
    // The child wrote through a duplicate of this descriptor, which shares its offset, so the
    // offset stands at the end of the output; without the seek nothing would be read.
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
}

int MemoryFile(std::string_view contents = {}) {
    int fd = memfd_create("pasianssi-test", 0);
    if (fd < 0) throw std::runtime_error("memfd_create failed");
    if (!contents.empty() &&
        write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
        throw std::runtime_error("write to memfd failed");
    // The child inherits this offset with its standard input; left after the write, it would meet
    // the end of the input at once.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Numbers the end of a process as a shell does: an exit with 3 gives 3, a death by SIGPIPE, signal
// 13, gives 141.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

RunResult RunProgramInChild(std::string_view stdinBytes, std::vector<std::uint32_t> ticks,
                            void (*entry)()) {
    int in = MemoryFile(stdinBytes);
    int out = MemoryFile();
    int err = MemoryFile();
    pid_t child = fork();
    if (child == 0) {
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        SetTicks(std::move(ticks));
        // RunProgram has to end the process: a return would carry the child on into the parent's
        // half below.
        RunProgram(entry != nullptr ? entry : MainLoop);
    }
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result{ReadAll(out), ReadAll(err), DecodeStatus(status)};
    close(in);
    close(out);
    close(err);
    return result;
}

RunResult RunProgramIntoPipe(std::string_view stdinBytes, std::vector<std::uint32_t> ticks,
                             std::size_t keepBytes, long* inputConsumed) {
    int in = MemoryFile(stdinBytes);
    int err = MemoryFile();
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // Closed before the fork, so that the child's very first write already finds no reader.
    if (keepBytes == 0) close(fds[0]);
    pid_t child = fork();
    if (child == 0) {
        dup2(in, STDIN_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The child's own copy of the read end would count as a reader and keep the pipe alive
        // after the parent closes its end.
        if (keepBytes != 0) close(fds[0]);
        close(fds[1]);
        SetTicks(std::move(ticks));
        RunProgram(MainLoop);
    }
    // With this end open the loop below would never see the end of the output when the program
    // writes fewer than keepBytes bytes.
    close(fds[1]);
    std::string kept;
    if (keepBytes != 0) {
        char chunk[4096];
        while (kept.size() < keepBytes) {
            // Never asks for more than is still wanted: for 5000 bytes, at most 4096 and then at
            // most the 904 left.
            ssize_t n = read(fds[0], chunk, std::min(sizeof chunk, keepBytes - kept.size()));
            if (n <= 0) break;
            kept.append(chunk, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The offset is shared with the child's standard input, so it tells how far the child has
    // read.
    if (inputConsumed != nullptr) *inputConsumed = lseek(in, 0, SEEK_CUR);
    RunResult result{kept, ReadAll(err), DecodeStatus(status)};
    close(in);
    close(err);
    return result;
}

RunResult RunCommand(std::string_view stdinBytes, const std::string& command) {
    char dir[] = "/tmp/pasianssi-test-XXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp failed");
    std::string base = dir;
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the shell opens it.
    std::ofstream(base + "/in", std::ios::binary) << stdinBytes;
    // The command's own redirections come last, so that they override these.
    std::string line =
        "exec <'" + base + "/in' >'" + base + "/out' 2>'" + base + "/err' " + command;
    // Because of the exec the command takes the shell's place, and a signal that kills it shows in
    // the status as a signal.
    int status = std::system(line.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    RunResult result{slurp(base + "/out"), slurp(base + "/err"), DecodeStatus(status)};
    std::system(("rm -rf '" + base + "'").c_str());
    return result;
}

RunResult RunExecutable(std::string_view stdinBytes, const std::string& redirections,
                        const std::string& wrapper) {
    return RunCommand(stdinBytes, wrapper + " '" PASIANSSI_BINARY "' " + redirections);
}

RunResult RunIntoGonePipe(const std::string& command) {
    int ends[2];
    if (pipe(ends) != 0) return {"", "pipe failed", -1};
    close(ends[0]);
    char errName[] = "/tmp/pasianssi-gone-pipe-XXXXXX";
    int err = mkstemp(errName);
    pid_t child = fork();
    if (child == 0) {
        int empty = open("/dev/null", O_RDONLY);
        dup2(empty, STDIN_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        signal(SIGPIPE, SIG_IGN);  // what a program inherits must not decide how it ends
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
        // Reached only when the shell could not be started.
        _exit(127);
    }
    close(ends[1]);
    int status = 0;
    waitpid(child, &status, 0);
    // Opened by name, the file is read from its start, whatever offset the child left in err.
    std::ifstream file(errName);
    std::string errors((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    close(err);
    unlink(errName);
    return {"", errors, DecodeStatus(status)};
}

std::string FunctionAt(const std::string& executable, const std::string& hexAddress) {
    // With debug information addr2line lists the inlined calls too, innermost first: the
    // function that really holds the address is the last one named.
    std::string command = "addr2line -f -i -C -e '" + executable + "' 0x" + hexAddress;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string name;
    char line[512];
    // Names and source positions come on alternate lines, and each name replaces the one before,
    // which leaves the outermost.
    for (bool isName = true; fgets(line, sizeof line, pipe) != nullptr; isName = !isName)
        if (isName) name = line;
    pclose(pipe);
    // Keep the bare name: no namespace, parameters or clone suffix.
    name = name.substr(
        0,
        name.find_first_of("( \n", name.rfind("::") == std::string::npos ? 0 : name.rfind("::")));
    // For "game::AskMode(char)" the cut above, searching from the last "::", leaves
    // "game::AskMode", and this leaves "AskMode". Starting there also keeps the parenthesis of
    // "(anonymous namespace)::" from ending the name.
    std::size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}
