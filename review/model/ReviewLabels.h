// The events the review names in code (the interlock's event enum, whose order is that of
// kEventLabels), and the groups it shows: the month chart's series (the non-compliant columns of
// the Cumulative Monthly Summary) and the event table's type groups.
#pragma once

#include "upload/protocol/EventCodes.h"
#include "upload/protocol/ReportTables.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace pelmar41::review {

// The review names events by the interlock's own event enum; its order is that of kEventLabels.
using Label = Event;
static_assert(kEventLabels.size() == kEventCount, "one label per event");

constexpr int Index(Label label) {
    return static_cast<int>(label);
}

constexpr std::uint32_t Bit(Label label) {
    return 1U << Index(label);
}

// The month chart's stacks, in the order of the Cumulative Monthly Summary's columns.
inline constexpr std::array<Label, 7> kMonthSeries = {
    Label::TestFail,      Label::RetestFail, Label::RefusalRetest, Label::NoPower,
    Label::RemoveHandset, Label::Bypass,     Label::Lockout,
};

// The labels whose sum is the month's number of tests (the summary's "Test Total").
inline constexpr auto kTestLabels = [] {
    std::array<Label, 4> labels{};
    std::size_t n = 0;
    for (const EventCode& row : kEventCodes) {
        if (row.testTaken) {
            labels.at(n++) = row.event;
        }
    }
    return labels;
}();

// The breath tests and retests that carry a reading worth plotting; the failed ones.
inline constexpr std::uint32_t kReadingLabels =
    Bit(Label::PassTest) | Bit(Label::TestFail) | Bit(Label::PassRetest) | Bit(Label::RetestFail);
inline constexpr std::uint32_t kFailedTestLabels = Bit(Label::TestFail) | Bit(Label::RetestFail);

} // namespace pelmar41::review
