// Installed like a command-line tool: the program, the tools and a manual page for each, the
// pages rendering without a warning, and the tools telling their version.
#include <algorithm>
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

TEST(Install, PutsTheProgramsAndTheirManualPagesInTheUsualFolders) {
    std::string prefix = PASIANSSI_BUILD "/install-test";
    std::filesystem::remove_all(prefix);
    RunResult install =
        RunCommand("", "cmake --install '" PASIANSSI_BUILD "' --prefix '" + prefix + "'");
    ASSERT_EQ(install.status, 0) << install.err;
    RunResult run = RunCommand("", "find '" + prefix + "' -type f -printf '%P\\n'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream listing(run.out);
    std::vector<std::string> files;
    for (std::string file; std::getline(listing, file);) files.push_back(file);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{
                         "bin/pasianssi", "bin/pasianssi-census", "bin/pasianssi-replay",
                         "share/bash-completion/completions/pasianssi-census",
                         "share/bash-completion/completions/pasianssi-replay",
                         "share/man/man1/pasianssi-census.1", "share/man/man1/pasianssi-replay.1",
                         "share/man/man6/pasianssi.6", "share/man/man7/pasianssi-cluster.7",
                         "share/pasianssi/census-array.sbatch", "share/pasianssi/census-merge.sh",
                         "share/pasianssi/census-parallel.sh", "share/pasianssi/census-run.sh",
                         "share/pasianssi/census-slurm.sh"}));
    std::filesystem::remove_all(prefix);
}

TEST(Install, ManualPagesRenderWithoutWarnings) {
    for (const char* page :
         {"pasianssi.6", "pasianssi-census.1", "pasianssi-replay.1", "pasianssi-cluster.7"}) {
        RunResult run =
            RunCommand("", std::string("groff -man -ww -z '" PASIANSSI_BUILD "/man/") + page + "'");
        EXPECT_EQ(run.status, 0) << page;
        EXPECT_EQ(run.err, "") << page;
        RunResult text = RunCommand(
            "", std::string("groff -man -Tascii -P-cbou '" PASIANSSI_BUILD "/man/") + page + "'");
        EXPECT_NE(text.out.find("EXIT STATUS"), std::string::npos) << page;
        EXPECT_NE(text.out.find("pasianssi " PASIANSSI_VERSION), std::string::npos) << page;
    }
}

// The long options that --help lists and those that the manual page gives an entry of its own.
std::set<std::string> Options(const std::string& text, const std::regex& entry) {
    std::set<std::string> options;
    // In a page, every hyphen of a name is escaped: \-\-dry\-run.
    std::regex option("\\\\?-\\\\?-([a-z](?:[a-z-]|\\\\-)*)");
    for (auto line = std::sregex_iterator(text.begin(), text.end(), entry);
         line != std::sregex_iterator(); ++line) {
        std::string names = (*line)[1];
        for (auto name = std::sregex_iterator(names.begin(), names.end(), option);
             name != std::sregex_iterator(); ++name)
            options.insert(std::regex_replace((*name)[1].str(), std::regex("\\\\"), ""));
    }
    return options;
}

// Each option of a tool's --help has an entry in its manual page, and the page none that the
// tool does not take; the help fits in 80 columns.
TEST(Install, ManualPagesAndHelpNameTheSameOptions) {
    for (auto [tool, page] : {std::pair{PASIANSSI_CENSUS, "pasianssi-census.1"},
                              std::pair{PASIANSSI_REPLAY, "pasianssi-replay.1"}}) {
        RunResult help = RunCommand("", std::string("'") + tool + "' --help");
        std::ifstream file(std::string(PASIANSSI_SOURCE "/man/") + page);
        std::string manual((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
        // A help line starts with its option's names; a page's entry is the line after .TP.
        std::set<std::string> helped = Options(help.out, std::regex("\n  (-[^ ]*)"));
        std::set<std::string> documented = Options(manual, std::regex("\n\\.TP\n([^\n]*)"));
        EXPECT_GT(helped.size(), 2u) << page;
        EXPECT_EQ(helped, documented) << page;
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << page << ": " << line;
    }
}

// The job scripts share one page: each script's usage line is in its synopsis, and the options
// their --help texts list are those that the page gives an entry of its own.
TEST(Install, TheJobScriptsPageAndTheirHelpAgree) {
    RunResult page = RunCommand("", "groff -man -Tascii -P-cbou '" PASIANSSI_BUILD
                                    "/man/pasianssi-cluster.7' | sed -n '/^SYNOPSIS/,/^DESC/p'");
    ASSERT_EQ(page.status, 0);
    std::ifstream file(PASIANSSI_SOURCE "/man/pasianssi-cluster.7");
    std::string manual((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> helped;
    for (const char* script :
         {"census-parallel.sh", "census-slurm.sh", "census-array.sbatch", "census-merge.sh"}) {
        RunResult help = RunCommand(
            "", std::string("bash '" PASIANSSI_SOURCE "/tools/cluster/") + script + "' --help");
        EXPECT_EQ(help.status, 0) << script;
        std::string usage = help.out.substr(0, help.out.find('\n'));
        ASSERT_TRUE(usage.starts_with("usage: ")) << script << ": " << help.out;
        EXPECT_NE(page.out.find("       " + usage.substr(7) + "\n"), std::string::npos)
            << script << ": " << usage;
        std::set<std::string> options = Options(help.out, std::regex("\n  (-[^ ]*)"));
        EXPECT_FALSE(options.empty()) << script;
        helped.insert(options.begin(), options.end());
    }
    EXPECT_EQ(helped, Options(manual, std::regex("\n\\.TP\n([^\n]*)")));
}

TEST(Install, TheToolsTellTheirVersion) {
    for (const char* tool : {PASIANSSI_CENSUS, PASIANSSI_REPLAY}) {
        RunResult run = RunCommand("", std::string("'") + tool + "' --version");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.ends_with(" " PASIANSSI_VERSION "\n")) << run.out;
    }
}

}  // namespace
