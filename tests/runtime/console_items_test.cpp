// The item rules of the console layer: every item right-aligned in its width, never cut.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "runtime/console.h"
#include "table_harness.h"

namespace {

using namespace std::string_literals;

// The two zero bytes count as part of the field, so width 7 leaves room for a single blank before
// the six bytes, and width 4 still writes all six.
constexpr char kPata[6] = {'p', 'a', 't', 'a', 0, 0};
// The letters fill the array and no zero byte follows, so the length can come from the array's
// size only. Width 8 minus 6 bytes gives two blanks.
constexpr char kHertta[6] = {'h', 'e', 'r', 't', 't', 'a'};

// A lambda without captures converts to the plain function pointer. The expected bytes are a
// std::string because some of them contain zero bytes, which the s suffix keeps in the literal.
struct ItemCase {
    const char* name;
    void (*write)(TextChannel&);
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the object's
// raw bytes.
void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldRule : public testing::TestWithParam<ItemCase> {};

TEST_P(FieldRule, WritesItemRightAlignedAndNeverCut) {
    std::string written = CaptureOutput([] {
        GetParam().write(output);
        // Items only collect in the channel's buffer, so the statement has to end inside the
        // capture for its bytes to be seen.
        EndWrite(output);
    });
    EXPECT_EQ(written, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Items, FieldRule,
    testing::Values(
        ItemCase{"TextPadded", [](TextChannel& c) { WriteText(c, 5, "abc"); }, "  abc"},
        ItemCase{"TextLonger", [](TextChannel& c) { WriteText(c, 2, "abc"); }, "abc"},
        ItemCase{"EmptyText", [](TextChannel& c) { WriteText(c, 3, ""); }, "   "},
        ItemCase{"FieldWithNuls", [](TextChannel& c) { WriteField(c, 7, kPata); }, " pata\0\0"s},
        ItemCase{"FieldLonger", [](TextChannel& c) { WriteField(c, 4, kPata); }, "pata\0\0"s},
        ItemCase{"FieldWider", [](TextChannel& c) { WriteField(c, 8, kHertta); }, "  hertta"},
        ItemCase{"IntPadded", [](TextChannel& c) { WriteInt(c, 3, 5); }, "  5"},
        ItemCase{"NegativeInt", [](TextChannel& c) { WriteInt(c, 3, -5); }, " -5"},
        ItemCase{"IntLonger", [](TextChannel& c) { WriteInt(c, 3, 12345); }, "12345"},
        ItemCase{"Zero", [](TextChannel& c) { WriteInt(c, 0, 0); }, "0"},
        ItemCase{"Smallest", [](TextChannel& c) { WriteInt(c, 0, INT32_MIN); }, "-2147483648"},
        ItemCase{"NegativeWidth", [](TextChannel& c) { WriteInt(c, -4, 7); }, "7"},
        ItemCase{"Char", [](TextChannel& c) { WriteChar(c, 0, ':'); }, ":"},
        ItemCase{"CharPadded", [](TextChannel& c) { WriteChar(c, 3, ':'); }, "  :"},
        ItemCase{"Float", [](TextChannel& c) { WriteFloat(c, 0.0); }, " 0.0000000000000000E+000"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
