// Installed like a command-line tool: the program, the tools and a manual page for each, the
// pages rendering without a warning, and the tools telling their version.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

TEST(Install, PutsTheProgramsAndTheirManualPagesInTheUsualFolders) {
    std::string prefix = PASIANSSI_BUILD "/install-test";
    // A failed assertion returns before the removal at the end, so an earlier run may have left
    // files that the listing would count.
    std::filesystem::remove_all(prefix);
    RunResult install =
        RunCommand("", "cmake --install '" PASIANSSI_BUILD "' --prefix '" + prefix + "'");
    ASSERT_EQ(install.status, 0) << install.err;
    // %P prints each path relative to the prefix, so the expected names don't depend on the build
    // folder.
    RunResult run = RunCommand("", "find '" + prefix + "' -type f -printf '%P\\n'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream listing(run.out);
    std::vector<std::string> files;
    for (std::string file; std::getline(listing, file);) files.push_back(file);
    // find lists files in no fixed order; the expected list below is in sorted order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{
                         "bin/pasianssi", "bin/pasianssi-census", "bin/pasianssi-replay",
                         "share/man/man1/pasianssi-census.1", "share/man/man1/pasianssi-replay.1",
                         "share/man/man6/pasianssi.6"}));
    std::filesystem::remove_all(prefix);
}

TEST(Install, ManualPagesRenderWithoutWarnings) {
    for (const char* page : {"pasianssi.6", "pasianssi-census.1", "pasianssi-replay.1"}) {
        // -z drops the rendered page and -ww turns every warning on. Warnings need not change the
        // exit status, so the error output has to be empty too.
        RunResult run =
            RunCommand("", std::string("groff -man -ww -z '" PASIANSSI_BUILD "/man/") + page + "'");
        EXPECT_EQ(run.status, 0) << page;
        EXPECT_EQ(run.err, "") << page;
        // The -P options keep escape sequences and overstruck letters out of the text, which would
        // break up the words searched for.
        RunResult text = RunCommand(
            "", std::string("groff -man -Tascii -P-cbou '" PASIANSSI_BUILD "/man/") + page + "'");
        EXPECT_NE(text.out.find("EXIT STATUS"), std::string::npos) << page;
        EXPECT_NE(text.out.find("pasianssi " PASIANSSI_VERSION), std::string::npos) << page;
    }
}

TEST(Install, TheToolsTellTheirVersion) {
    for (const char* tool : {PASIANSSI_CENSUS, PASIANSSI_REPLAY}) {
        RunResult run = RunCommand("", std::string("'") + tool + "' --version");
        EXPECT_EQ(run.status, 0);
        // The space before the version keeps a longer number that merely ends in the same digits
        // from passing.
        EXPECT_TRUE(run.out.ends_with(" " PASIANSSI_VERSION "\n")) << run.out;
    }
}

}  // namespace
