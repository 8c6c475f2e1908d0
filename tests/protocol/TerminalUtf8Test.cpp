// The one rule for text shown on a terminal, for texts kept as UTF-8: every control character and
// every byte that is not part of valid UTF-8 shown as "\xNN", everything else as it is.
#include "upload/protocol/ShownText.h"

#include <gtest/gtest.h>
#include <ostream>

namespace pelmar41 {
namespace {

struct ShownCase {
    const char* name;
    std::string given;
    std::string shown;
    bool valid = true; // valid UTF-8
};

// A case by its name, in a failure and in the list of tests.
void PrintTo(const ShownCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminalUtf8Rule : public ::testing::TestWithParam<ShownCase> {};

TEST_P(TerminalUtf8Rule, ShowsTheTextInert) {
    EXPECT_EQ(TerminalUtf8(GetParam().given), GetParam().shown);
    EXPECT_EQ(IsValidUtf8(GetParam().given), GetParam().valid);
}

const ShownCase kShownCases[] = {
    {"PlainText", "P41A00000012345 2025-01-01", "P41A00000012345 2025-01-01"},
    {"LineFeedKept", "a\nb", "a\nb"},
    {"WindowTitle", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
    {"ClearScreen", "\x1b[2J", "\\x1b[2J"},
    {"TabAndReturn", "a\tb\rc", "a\\x09b\\x0dc"},
    {"Delete", "a\x7f", "a\\x7f"},
    {"C1Introducer",
     "\xC2\x9B"
     "31m",
     "\\x9b31m"},
    {"AccentsAndSymbols", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x97",
     "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x97"},
    {"NoBreakSpaceIsNoControl", "\xC2\xA0", "\xC2\xA0"},
    {"StrayByte", "M\xFCller\xFF", "M\\xfcller\\xff", false},
    {"CutShort", "x\xE2\x82", "x\\xe2\\x82", false},
    {"Overlong", "\xC0\xAF", "\\xc0\\xaf", false},
    {"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80", false},
};

INSTANTIATE_TEST_SUITE_P(Texts, TerminalUtf8Rule, ::testing::ValuesIn(kShownCases),
                         [](const ::testing::TestParamInfo<ShownCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace pelmar41
