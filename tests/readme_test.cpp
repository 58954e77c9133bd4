// The README's examples, run against the build: every command written as "$ command" in a
// ```console block, from the top of the source tree, must write exactly the lines that follow
// it; in a block marked "console output-varies" the commands must only succeed.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

struct Example {
    int line;  // of the command in the README
    std::string command;
    std::string output;
    bool outputVaries;
};

std::vector<Example> Examples() {
    std::ifstream readme(PASIANSSI_SOURCE "/README.md");
    std::vector<Example> examples;
    std::string text;
    bool inExample = false, varies = false, inBlock = false;
    for (int number = 1; std::getline(readme, text); ++number) {
        if (text.starts_with("```")) {
            inBlock = !inBlock;
            inExample = inBlock && text.starts_with("```console");
            varies = text == "```console output-varies";
            continue;
        }
        if (!inExample) continue;
        if (text.starts_with("$ ")) {
            examples.push_back({number, text.substr(2), "", varies});
        } else if (!examples.empty()) {
            examples.back().output += text + "\n";
        }
    }
    return examples;
}

TEST(Readme, ExamplesWriteWhatTheReadmeShows) {
    std::vector<Example> examples = Examples();
    ASSERT_GE(examples.size(), 5u);
    char script[] = "/tmp/readme-example-XXXXXX";
    int fd = mkstemp(script);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const Example& example : examples) {
        std::ofstream(script, std::ios::trunc) << "cd '" PASIANSSI_SOURCE "'\n"
                                               << example.command << "\n";
        RunResult run = RunCommand("", std::string("bash ") + script);
        SCOPED_TRACE(testing::Message() << "README.md:" << example.line << ": " << example.command);
        EXPECT_EQ(run.status, 0) << run.err;
        if (!example.outputVaries) {
            EXPECT_EQ(run.out, example.output);
        }
    }
    unlink(script);
}

// The names in the list items ("- `name`: ...") that follow the line starting with `heading`, up
// to the first line that is neither a list item nor its continuation.
std::set<std::string> ListedNames(const std::string& heading) {
    std::ifstream readme(PASIANSSI_SOURCE "/README.md");
    std::set<std::string> names;
    std::string line;
    while (std::getline(readme, line) && !line.starts_with(heading)) {
    }
    const std::regex item("- `([^`]+)`: .*");
    bool inList = false;
    while (std::getline(readme, line)) {
        std::smatch match;
        if (std::regex_match(line, match, item)) {
            names.insert(match[1]);
            inList = true;
        } else if (inList && !line.starts_with("  ")) {
            break;
        }
    }
    return names;
}

TEST(Readme, NamesTheFuzzTargetsThatMakeFuzzRuns) {
    std::ifstream list(PASIANSSI_SOURCE "/tests/fuzz/targets");
    std::set<std::string> targets;
    for (std::string name; std::getline(list, name);) targets.insert(name);
    EXPECT_GE(targets.size(), 4u);
    EXPECT_EQ(ListedNames("`make fuzz` builds"), targets);
}

TEST(Readme, LayoutNamesEveryFolderOfTheTreeAndOnlyFoldersThatExist) {
    namespace fs = std::filesystem;
    std::set<std::string> named = ListedNames("## Layout");
    EXPECT_GE(named.size(), 5u);
    std::set<std::string> tops;
    for (const std::string& folder : named) {
        EXPECT_TRUE(fs::is_directory(fs::path(PASIANSSI_SOURCE) / folder)) << folder;
        tops.insert(folder.substr(0, folder.find('/')));
    }
    for (const auto& entry : fs::directory_iterator(PASIANSSI_SOURCE)) {
        std::string name = entry.path().filename();
        if (!entry.is_directory() || name == ".git" || name == "build") continue;
        EXPECT_TRUE(tops.contains(name)) << name << " is not in the README's Layout";
    }
}

}  // namespace
