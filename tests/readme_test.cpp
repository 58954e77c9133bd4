// The documents' examples, run against the build: every command written as "$ command" in a
// ```console block of the README, CONTRIBUTING.md or docs/*.md, from the top of the source tree,
// must write exactly the lines that follow it; in a block marked "console output-varies" the
// commands must only succeed.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// The documents, as paths from the top of the source tree.
std::vector<std::string> Documents() {
    std::vector<std::string> documents{"README.md", "CONTRIBUTING.md"};
    std::vector<std::string> docs;
    for (const auto& entry : fs::directory_iterator(PASIANSSI_SOURCE "/docs"))
        if (entry.path().extension() == ".md")
            docs.push_back("docs/" + entry.path().filename().string());
    std::sort(docs.begin(), docs.end());
    documents.insert(documents.end(), docs.begin(), docs.end());
    return documents;
}

std::string Text(const std::string& document) {
    std::ifstream file(PASIANSSI_SOURCE "/" + document);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct Example {
    std::string place;  // the document and the line of the command
    std::string command;
    std::string output;
    bool outputVaries;
};

std::vector<Example> Examples(const std::string& document) {
    std::ifstream readme(PASIANSSI_SOURCE "/" + document);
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
            examples.push_back(
                {document + ":" + std::to_string(number), text.substr(2), "", varies});
        } else if (!examples.empty()) {
            examples.back().output += text + "\n";
        }
    }
    return examples;
}

TEST(Readme, ExamplesWriteWhatTheDocumentsShow) {
    std::vector<Example> examples;
    for (const std::string& document : Documents()) {
        std::vector<Example> more = Examples(document);
        examples.insert(examples.end(), more.begin(), more.end());
    }
    ASSERT_GE(examples.size(), 20u);
    char script[] = "/tmp/readme-example-XXXXXX";
    int fd = mkstemp(script);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const Example& example : examples) {
        std::ofstream(script, std::ios::trunc) << "cd '" PASIANSSI_SOURCE "'\n"
                                               << example.command << "\n";
        RunResult run = RunCommand("", std::string("bash ") + script);
        SCOPED_TRACE(testing::Message() << example.place << ": " << example.command);
        EXPECT_EQ(run.status, 0) << run.err;
        if (!example.outputVaries) {
            EXPECT_EQ(run.out, example.output);
        }
    }
    unlink(script);
}

// Each document is reached from the README, and every link between the documents names a file
// that exists.
TEST(Readme, LinksEveryDocumentAndOnlyFilesThatExist) {
    const std::string readme = Text("README.md");
    const std::regex link("\\]\\(([^)#]+)[^)]*\\)");
    for (const std::string& document : Documents()) {
        if (document != "README.md") {
            EXPECT_NE(readme.find("](" + document + ")"), std::string::npos) << document;
        }
        const std::string text = Text(document);
        const fs::path folder = fs::path(PASIANSSI_SOURCE) / fs::path(document).parent_path();
        for (auto match = std::sregex_iterator(text.begin(), text.end(), link);
             match != std::sregex_iterator(); ++match)
            EXPECT_TRUE(fs::exists(folder / (*match)[1].str())) << document << ": " << (*match)[0];
    }
    EXPECT_LE(std::count(readme.begin(), readme.end(), '\n'), 150);
}

// The names in the list items ("- `name`: ...") of docs/development.md that follow the line
// starting with `heading`, up to the first line that is neither a list item nor its continuation.
std::set<std::string> ListedNames(const std::string& heading) {
    std::ifstream readme(PASIANSSI_SOURCE "/docs/development.md");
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
        EXPECT_TRUE(tops.contains(name)) << name << " is not in the Layout of docs/development.md";
    }
}

}  // namespace
