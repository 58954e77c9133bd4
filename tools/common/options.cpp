/*
 * Puts a tool's command line on top of CLI11: help, version, bash completion and error wording.
 * ParseCommandLine sets the formatter, the extra flags and the footer before it parses, because a
 * call for help leaves the parse as an exception and the help is laid out from what the app holds
 * by then. HelpFormatter and BashCompletion both read the names and type names of the app's
 * options, so a type name steers completion as well as help. Other parse errors pass through to
 * the caller, where CommandLineError rewords and escapes them.
 */
#include "options.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "files.h"
#include "shown.h"
#include "tool.h"

namespace {

constexpr std::size_t kHelpWidth = 80;
// Descriptions start at this column, which leaves 80 - 26 = 54 columns to wrap them in.
constexpr std::size_t kOptionColumn = 26;

// Words of text laid out in lines of at most kHelpWidth columns, each but the first indented by
// indent, the first continuing a line that already holds `used` columns.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t used) {
    std::string out;
    std::size_t column = used;
    for (std::size_t at = 0; at < text.size();) {
        // After the last blank find gives npos, which min turns into the end of the text; at then
        // becomes size + 1 and the loop ends.
        std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // Two blanks in a row, or one at the start, give an empty word, which would otherwise add
        // a blank of its own.
        if (word.empty()) continue;
        // The 1 is the blank before the word: at column 70 a word of 9 still fits, one of 10
        // starts a new line. A line that holds nothing past the indent takes any word, so one too
        // long for a line stands uncut, with no empty line before it.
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
        // Stable, so that the other groups keep their order while the group of --help moves to the
        // end. The app must have its help flag, which is dereferenced here.
        std::stable_partition(groups.begin(), groups.end(), [&](const std::string& group) {
            return group != app->get_help_ptr()->get_group();
        });
        for (const std::string& group : groups) {
            auto options = app->get_options([&](const CLI::Option* option) {
                return option->get_group() == group && option->nonpositional();
            });
            // A group of positionals alone would leave a heading with nothing under it.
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
        // At least two blanks part the name from its description: a left side of 24 columns shares
        // the line, one of 25 gets a line of its own. Either way the text then stands at column
        // 26, where Wrap goes on.
        if (left.size() + 2 > kOptionColumn)
            left += "\n" + std::string(kOptionColumn, ' ');
        else
            left.resize(kOptionColumn, ' ');
        return left + Wrap(option->get_description(), kOptionColumn, kOptionColumn) + "\n";
    }
};

// A command-line error of the library in the tools' words.
std::string Reworded(const CLI::ParseError& error) {
    // Each case rests on the error's type and on the library's wording; an error that fits none
    // keeps its text.
    std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // The library lists the arguments it did not take last first.
        std::istringstream listed(what.substr(what.find("expected: ") + 10));
        // The library's "b a" stands for a before b on the command line, so the words are walked
        // from the end.
        std::vector<std::string> words{std::istream_iterator<std::string>(listed), {}};
        std::string given;
        for (auto word = words.rbegin(); word != words.rend(); ++word)
            given += (given.empty() ? "" : " ") + *word;
        return "not an option, or a value that no option takes: " + given;
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr)
        return what.replace(what.find(" excludes "), 10, " does not go with ");
    // Comes before the next case, because the At Most message also holds " required " and would be
    // reported there as a missing value.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        what.find(": At Most ") != std::string::npos)
        return what.substr(0, what.find(':')) + " is given twice";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        what.find(" required ") != std::string::npos)
        return what.substr(0, what.find(':')) + ": a value is missing";
    return what;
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
        // A pattern for the script's case, such as -o|--output, so that either spelling picks the
        // same branch.
        std::string names;
        for (const std::string& flag : option->get_snames())
            names += (names.empty() ? "-" : "|-") + flag;
        for (const std::string& flag : option->get_lnames()) {
            names += (names.empty() ? "--" : "|--") + flag;
            options += " --" + flag;
        }
        std::string type = option->get_type_name();
        // A flag takes no value, so it gets no branch, and the word after it is completed as if it
        // stood alone.
        if (option->get_type_size() == 0 || type.empty()) continue;
        if (type.starts_with("FILE")) {
            files += (files.empty() ? "" : "|") + names;
            continue;
        }
        std::string fixed;
        // For "P|unlimited" the word P is not in lower case and is dropped, and fixed becomes
        // "unlimited"; at is then 12, past the size of 11, and the loop ends.
        for (std::size_t at = 0; at <= type.size();) {
            std::size_t bar = std::min(type.find('|', at), type.size());
            std::string word = type.substr(at, bar - at);
            if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || c == '-';
                }))
                fixed += (fixed.empty() ? "" : " ") + word;
            at = bar + 1;
        }
        // Without fixed words the option gets a branch that returns with no suggestions, rather
        // than falling through to file names.
        if (fixed.empty())
            numbers += (numbers.empty() ? "" : "|") + names;
        else
            words += "        " + names + ")\n            mapfile -t COMPREPLY < <(compgen -W '" +
                     fixed + "' -- \"$cur\")\n            return ;;\n";
    }
    // The branches on the previous word return, so the part after esac is reached only when that
    // word has no branch. Dropping the leading blank of options needs at least one long name,
    // which ParseCommandLine ensures by adding its own flags first.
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

}  // namespace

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
        // Pads to five columns: 0 gets four blanks, 130 gets two. The count is unsigned, so a
        // status of more than five characters would wrap round.
        statuses += "  " + status + std::string(5 - status.size(), ' ') + exit.meaning + "\n";
    }
    app.footer(statuses +
               "A reader that goes away ends the tool at its next write, quietly (SIGPIPE).\n"
               "An option that takes a value is given once at most.\n");
    // CallForHelp and CallForVersion derive from ParseError, so they must be caught here, or
    // RunTool would report them as a bad command line.
    try {
        app.parse(argc, argv);
        // Looked at after the whole line has parsed, so a wrong option beside --bash-completion is
        // still refused.
        if (completion->count() == 0) return true;
        Print(BashCompletion(app));
    } catch (const CLI::CallForHelp&) {
        Print(app.help());
    } catch (const CLI::CallForVersion& version) {
        Print(std::string(version.what()) + "\n");
    }
    return false;
}

CLI::Validator FileName() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            // To CLI11 an empty result means that the value passes; any other text is the refusal.
            return text.empty() ? "takes the name of a file, not ''" : "";
        },
        "");
}

std::string CommandLineError(const CLI::ParseError& error) {
    // Rewording comes first, as it searches the library's own text; escaping then covers the
    // arguments that the message quotes.
    return Escaped(Reworded(error)) + " (see --help)";
}
