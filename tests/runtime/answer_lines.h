// The line rules of the answer reader as a table: the fills as the platform delivers them, and
// the answers that repeated ReadChar + SkipLine statements read from them. Every platform's
// console test reads them through its own platform calls.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/console.h"

struct LineCase {
    const char* name;
    std::vector<std::string> fills;
    std::string answers;
};

inline void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

inline const std::vector<LineCase> kAnswerLineCases = {
    LineCase{"CrLf", {"t\r\nx\r\n"}, "tx\x1a\x1a"},
    LineCase{"EmptyConsoleLine", {"\r\n", "s\r\n"}, "\rs\x1a"},
    LineCase{"RestOfLineDiscarded", {"tx\r\nl\r\n"}, "tl\x1a"},
    LineCase{"LfOnly", {"t\nl\n"}, "tl\x1a"},
    LineCase{"EmptyLfLine", {"\nx\ny\n"}, "\rxy\x1a"},
    LineCase{"EmptyLoneCrLine", {"\rx\r\ry\r"}, "\rx\ry\x1a"},
    LineCase{"EmptyLinesInARow", {"\n\r\n\n", "\r", "\nt\n"}, "\r\r\r\rt\x1a"},
    LineCase{"EmptyLineThenByteTwentySix", {"\r\x1a\n"}, "\r\x1a\x1a\x1a"},
    LineCase{"LoneCr", {"t\rx\r\n"}, "tx\x1a"},
    LineCase{"ByteTwentySixInLine", {"x\x1ayz\r\nq\r\n"}, "x\x1aq\x1a"},
    LineCase{"CrEndingAFill", {"t\r", "\nq\n"}, "tq\x1a"},
    LineCase{"CrEndingAFillThenOther", {"t\r", "q\n"}, "tq\x1a"},
    LineCase{"LineAcrossFills",
             {std::string("a").append(255, 'z'), std::string(256, 'z'), "zz\r\nb\r\n"},
             "ab\x1a"},
    LineCase{"EndWithoutLineEnd", {"x"}, "x\x1a\x1a"},
    LineCase{"NothingAtAll", {}, "\x1a\x1a\x1a"}};

// The answers of count read statements on the input channel, as the program reads them.
inline std::string ReadAnswers(std::size_t count) {
    std::string answers;
    for (std::size_t i = 0; i < count; ++i) {
        answers += ReadChar(input);
        SkipLine(input);
    }
    return answers;
}
