#include "io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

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

constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kOptionColumn = 26;

// Words of text laid out in lines of at most kHelpWidth columns, each but the first indented by
// indent, the first continuing a line that already holds `used` columns.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t used) {
    std::string out;
    std::size_t column = used;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (column > indent && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > used || (column == used && !out.empty())) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

// Help in 80 columns: the description wrapped, the options by group, each name with the kind of
// value it takes and its description wrapped beside it; --help and --version last.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode) const override {
        std::string help = Wrap(app->get_description(), 0, 0) + "\n\n" + make_usage(app, name) +
                           make_positionals(app);
        std::vector<std::string> groups = app->get_groups();
        std::stable_partition(groups.begin(), groups.end(), [&](const std::string& group) {
            return group != app->get_help_ptr()->get_group();
        });
        for (const std::string& group : groups) {
            auto options = app->get_options([&](const CLI::Option* option) {
                return option->get_group() == group && option->nonpositional();
            });
            if (!options.empty()) help += make_group(group, false, options);
        }
        return help + "\n" + app->get_footer();
    }

    // The usage line: the options, and the positionals that the help lists; one it does not
    // list (of no group) belongs to an option that names it.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::string usage = "Usage: " + name + " [OPTIONS]";
        for (const CLI::Option* positional : app->get_options([](const CLI::Option* option) {
                 return option->get_positional() && !option->get_group().empty();
             }))
            usage += " " + make_option_usage(positional);
        return usage + "\n";
    }

    std::string make_option(const CLI::Option* option, bool positional) const override {
        std::string left = "  " + make_option_name(option, positional);
        if (!positional && !option->get_type_name().empty()) left += " " + option->get_type_name();
        if (left.size() + 2 > kOptionColumn)
            left += "\n" + std::string(kOptionColumn, ' ');
        else
            left.resize(kOptionColumn, ' ');
        return left + Wrap(option->get_description(), kOptionColumn, kOptionColumn) + "\n";
    }
};

// A command-line error of the library in the tools' words.
std::string Reworded(const CLI::ParseError& error) {
    std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // The library lists the arguments it did not take last first.
        std::istringstream listed(what.substr(what.find("expected: ") + 10));
        std::vector<std::string> words{std::istream_iterator<std::string>(listed), {}};
        std::string given;
        for (auto word = words.rbegin(); word != words.rend(); ++word)
            given += (given.empty() ? "" : " ") + *word;
        return "not an option, or a value that no option takes: " + given;
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr)
        return what.replace(what.find(" excludes "), 10, " does not go with ");
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        what.find(": At Most ") != std::string::npos)
        return what.substr(0, what.find(':')) + " is given twice";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        what.find(" required ") != std::string::npos)
        return what.substr(0, what.find(':')) + ": a value is missing";
    return what;
}

}  // namespace

std::string Escaped(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\0')
            text += ' ';
        else if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (byte < 0x20 || byte > 0x7e || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

std::string InputName(const std::string& file) {
    return file == "-" ? "standard input" : file;
}

Input::Input(const std::string& file)
    : file_(file), fd_(file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) Fail("cannot read " + file, errno);
}

Input::~Input() {
    if (fd_ != STDIN_FILENO) close(fd_);
}

bool Input::ReadMore(std::string& text, std::size_t count) {
    std::size_t had = text.size();
    text.resize(had + count);
    for (;;) {
        ssize_t got = read(fd_, text.data() + had, count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int error = errno;
            text.resize(had);
            Fail("cannot read " + InputName(file_), error);
        }
        text.resize(had + static_cast<std::size_t>(got));
        return got > 0;
    }
}

std::string ReadInput(const std::string& file, std::size_t most, const std::string& what) {
    Input input(file);
    std::string text;
    while (text.size() <= most &&
           input.ReadMore(text, std::min<std::size_t>(65536, most + 1 - text.size()))) {
    }
    if (text.size() > most)
        throw std::runtime_error("it is longer than " + Mebibytes(most) + ", more than " + what +
                                 " can be");
    return text;
}

std::string Mebibytes(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

namespace {

// The file that writing to `file` changes: the end of its chain of symbolic links, which need
// not exist yet. The links of /proc and /dev/fd name open files, not paths, and end the chain.
std::string LinkTarget(const std::string& file) {
    constexpr int kMostLinks = 40;  // as the kernel follows them
    std::string path = file;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info;
        if (path.starts_with("/proc/") || path.starts_with("/dev/fd/") ||
            lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) Fail("cannot write " + file, errno);
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with("/") || path.find('/') == std::string::npos)
            path = target;
        else
            path = path.substr(0, path.rfind('/') + 1) + target;
    }
    Fail("cannot write " + file, ELOOP);
}

}  // namespace

void WriteOutput(const std::string& file, std::string_view text) {
    if (file == "-" || file == "/dev/stdout") {
        Print(text);
        return;
    }
    // A file appears whole or not at all, through any links that lead to it; a device or a pipe
    // is written as it is.
    const std::string path = LinkTarget(file);
    struct stat info;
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
    if (close(fd) != 0) Fail("cannot write " + file, errno);
}

namespace {

// The mode of a new file, as the umask leaves it; read once, before the tool starts a thread.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

}  // namespace

void ReplaceFile(const std::string& path, std::string_view text, const std::string& name) {
    std::string temporary = path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail("cannot write " + name, errno);
    // The file keeps the mode it had, as a shell's redirection into it would.
    struct stat old;
    bool written =
        fchmod(fd, stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : NewFileMode()) == 0;
    try {
        if (written) WriteAll(fd, text, name);
    } catch (...) {
        close(fd);
        unlink(temporary.c_str());
        throw;
    }
    written = written && fsync(fd) == 0;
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
    finished = true;
    if (std::fflush(stdout) != 0) Fail("cannot write standard output", errno);
    if (std::fclose(stdout) != 0) Fail("cannot write standard output", errno);
}

// A bash completion script for the tool, made from its options: their names, the fixed words
// among the values their type names list ("won|pass-limit", "P|unlimited"), and file names
// where they take a FILE, as the positionals do.
std::string BashCompletion(const CLI::App& app) {
    std::string name = app.get_name(), function = "_" + name;
    std::replace(function.begin(), function.end(), '-', '_');
    std::string options, files, numbers, words;
    for (const CLI::Option* option : app.get_options()) {
        if (!option->nonpositional()) continue;
        std::string names;
        for (const std::string& flag : option->get_snames())
            names += (names.empty() ? "-" : "|-") + flag;
        for (const std::string& flag : option->get_lnames()) {
            names += (names.empty() ? "--" : "|--") + flag;
            options += " --" + flag;
        }
        std::string type = option->get_type_name();
        if (option->get_type_size() == 0 || type.empty()) continue;
        if (type.starts_with("FILE")) {
            files += (files.empty() ? "" : "|") + names;
            continue;
        }
        std::string fixed;
        for (std::size_t at = 0; at <= type.size();) {
            std::size_t bar = std::min(type.find('|', at), type.size());
            std::string word = type.substr(at, bar - at);
            if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || c == '-';
                }))
                fixed += (fixed.empty() ? "" : " ") + word;
            at = bar + 1;
        }
        if (fixed.empty())
            numbers += (numbers.empty() ? "" : "|") + names;
        else
            words += "        " + names + ")\n            mapfile -t COMPREPLY < <(compgen -W '" +
                     fixed + "' -- \"$cur\")\n            return ;;\n";
    }
    return "# bash completion for " + name + ", written by " + name +
           " --bash-completion\n# shellcheck shell=bash\n" + function +
           "() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    case $prev in\n" +
           (files.empty() ? ""
                          : "        " + files + ")\n            compopt -o filenames\n" +
                                "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n" +
                                "            return ;;\n") +
           words + (numbers.empty() ? "" : "        " + numbers + ")\n            return ;;\n") +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W '" +
           options.substr(1) +
           "' -- \"$cur\")\n"
           "    else\n"
           "        compopt -o filenames\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "    fi\n"
           "}\n"
           "complete -F " +
           function + " " + name + "\n";
}

bool ParseCommandLine(CLI::App& app, int argc, char** argv, bool checksItself) {
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", app.get_name() + " " PASIANSSI_VERSION);
    auto* completion =
        app.add_flag("--bash-completion")
            ->description("write a bash completion script for these options and exit")
            ->group(app.get_help_ptr()->get_group());
    std::string statuses = "Exit status:\n";
    for (const ExitStatus& exit : kExitStatuses) {
        if (exit.status == kDifference && !checksItself) continue;
        std::string status = std::to_string(exit.status);
        statuses += "  " + status + std::string(5 - status.size(), ' ') + exit.meaning + "\n";
    }
    app.footer(statuses +
               "A reader that goes away ends the tool at its next write, quietly (SIGPIPE).\n"
               "An option that takes a value is given once at most.\n");
    try {
        app.parse(argc, argv);
        if (completion->count() == 0) return true;
        Print(BashCompletion(app));
    } catch (const CLI::CallForHelp&) {
        Print(app.help());
    } catch (const CLI::CallForVersion& version) {
        Print(std::string(version.what()) + "\n");
    }
    return false;
}

std::string CommandLineError(const CLI::ParseError& error) {
    return Escaped(Reworded(error)) + " (see --help)";
}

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
    _exit(kIoFailed);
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
        return kIoFailed;
    } catch (const std::bad_alloc&) {
        say("out of memory");
        return kIoFailed;
    } catch (const std::exception& error) {
        say(error.what());
        return kBadInput;
    }
}
