// The event labels the review names in code, as indices into kEventLabels, and the groups it
// shows: the month chart's series (the non-compliant columns of the Cumulative Monthly Summary)
// and the event table's type groups.
#pragma once

#include "upload/protocol/ReportTables.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace pelmar41::review {

enum class Label : std::int8_t {
    TestFail = 0,
    RetestFail = 1,
    RetestRefusal = 2,
    RemoveHandset = 3,
    BlowViolation = 4,
    Bypass = 5,
    Nopower = 6,
    Override = 7,
    Lockout = 8,
    PassTest = 9,
    PassRetest = 10,
};
static_assert(kEventLabels.size() == 11, "one Label per event label");

constexpr int Index(Label label) {
    return static_cast<int>(label);
}

constexpr std::string_view LabelOf(Label label) {
    return kEventLabels[static_cast<std::size_t>(label)];
}

constexpr std::uint32_t Bit(Label label) {
    return 1U << Index(label);
}

// The month chart's stacks, in the order of the Cumulative Monthly Summary's columns.
inline constexpr std::array<Label, 7> kMonthSeries = {
    Label::TestFail,      Label::RetestFail, Label::RetestRefusal, Label::Nopower,
    Label::RemoveHandset, Label::Bypass,     Label::Lockout,
};

// The labels whose sum is the month's number of tests (the summary's "Test Total").
inline constexpr std::array<Label, 4> kTestLabels = {
    Label::PassTest,
    Label::TestFail,
    Label::RetestFail,
    Label::PassRetest,
};

// The breath tests and retests that carry a reading worth plotting; the failed ones.
inline constexpr std::uint32_t kReadingLabels =
    Bit(Label::PassTest) | Bit(Label::TestFail) | Bit(Label::PassRetest) | Bit(Label::RetestFail);
inline constexpr std::uint32_t kFailedTestLabels = Bit(Label::TestFail) | Bit(Label::RetestFail);

} // namespace pelmar41::review
