// The pages' files filled in: each name its value, in one pass, and a name no value is given for
// a fault of the tool's own rather than a page with a hole in it.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "html.h"

namespace {

TEST(Html, FillsEachNameOnceAndReadsNoValueAsAPattern) {
    EXPECT_EQ(Filled("<p>{{a}} and {{b}}, {{a}}</p>\n", {{"a", "{{b}}"}, {"b", "<b>"}}),
              "<p>{{b}} and <b>, {{b}}</p>\n");
    EXPECT_EQ(Filled("no names } {", {}), "no names } {");
    EXPECT_EQ(Filled("{{a}}{{a}}", {{"a", ""}}), "");
    EXPECT_THROW(Filled("{{a}} {{c}}", {{"a", "x"}}), std::logic_error);
    EXPECT_THROW(Filled("{{a", {{"a", "x"}}), std::logic_error);
}

TEST(Html, EscapesWhatMarkupWouldRead) {
    EXPECT_EQ(MarkupEscaped("a < b & \"c\" > d's"), "a &lt; b &amp; &quot;c&quot; &gt; d's");
}

}  // namespace
