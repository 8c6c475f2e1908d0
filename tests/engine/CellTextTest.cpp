// Texts as a cell can hold them: what is kept, what becomes U+FFFD, what is escaped.
#include "reports/engine/CellText.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using namespace std::string_literals;

TEST(CellTextTest, WhatACellCannotHoldIsReplacedAndEscapeLikeTextShowsAsWritten) {
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    struct Case {
        const char* name;
        std::string text;
        std::string cell;
    };
    // The NUL case uses the s suffix so the string keeps its embedded NUL and the bytes after it.
    // Tab, CR, LF and 0x7F are kept, while NUL, 0x01 and 0x1F each become U+FFFD. The count of
    // replacements follows the cases: three for the surrogate, four for the value above U+10FFFF,
    // but one for a sequence cut short. Text in the form _xHHHH_ gets its leading underscore
    // written as _x005F_. With only two digits (_x12_) it is left alone. A CR before the closing
    // underscore is still escaped, an LF is not.
    const Case cases[] = {
        {"ASCII with tab and line ends", "0.023mg/L\t+23.5C\r\n", "0.023mg/L\t+23.5C\r\n"},
        {"two, three and four bytes", "caf\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x98\x80"},
        {"Latin-1 bytes", "\xE9t\xE9", r + "t" + r},
        {"NUL and controls", "a\0b\x01\x1F\x7F"s, "a" + r + "b" + r + r + "\x7F"},
        {"noncharacters U+FFFE U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"overlong slash", "\xC0\xAF", r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"cut at the end", "x\xE2\x82", "x" + r},
        {"cut by a letter", "\xF0\x9F\x98y", r + "y"},
        {"lone continuation", "\x80", r},
        {"text that reads as an escape", "_x0041_ _x00e9_ _x12_ x0041_",
         "_x005F_x0041_ _x005F_x00e9_ _x12_ x0041_"},
        {"an escape that the carriage return after it completes", "_x0041\r_ _x0042\n_",
         "_x005F_x0041\r_ _x0042\n_"},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ToCellText(test.text), test.cell);
        // IsCellText must be true exactly when conversion changes nothing.
        EXPECT_EQ(IsCellText(test.text), test.text == test.cell);
    }
}

} // namespace
} // namespace pelmar41
