// The tools' frame: what a tool's body throws becomes one line on standard error and the status
// of its kind, and a plain bug is not taken for bad input.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "options.h"
#include "tool.h"

namespace {

TEST(Tool, EndsWithTheStatusOfWhatItsBodyThrew) {
    struct Case {
        const char* what;
        std::function<int()> body;
        int status;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {"bad input", []() -> int { throw BadInput("line 3: not a card"); }, kBadInput,
              "tool: line 3: not a card\n"},
             {"a failed write", []() -> int { throw IoFailure("cannot write x: No space"); },
              kReadWriteOrMemoryFailed, "tool: cannot write x: No space\n"},
             {"a bad command line",
              []() -> int { throw CLI::ValidationError("--to", "is not above --from"); }, kBadInput,
              "tool: --to: is not above --from (see --help)\n"},
             {"a bug", []() -> int { throw std::out_of_range("vector::at"); }, kInternalError,
              "tool: internal error: vector::at\n"},
         }) {
        testing::internal::CaptureStderr();
        int status = RunTool("tool", c.body);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
}

}  // namespace
