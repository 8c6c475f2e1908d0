// The interlock's event codes: one row per code, from which the tallies, the report forms, the
// simulator and the benchmarks take what they need. Code that names one event names it by the
// enum, so that a misspelt event does not compile (a misspelt label would count 0).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmar41 {

// The events, in the order of the table below (the order the reports list their labels).
enum class Event : std::uint8_t {
    TestFail,
    RetestFail,
    RefusalRetest,
    RemoveHandset,
    BlowViolation,
    Bypass,
    NoPower,
    Override,
    Lockout,
    PassTest,
    PassRetest,
};

struct EventCode {
    Event event;
    std::string_view code;  // the two letters at positions 21..22 of the record
    std::string_view label; // as the log, the tables and the reports name it
    bool exceptional;       // listed on the exceptional events report
    bool testTaken;         // counted in the summary reports' tests total
};

inline constexpr std::array<EventCode, 11> kEventCodes = {{
    {Event::TestFail, "TF", "Test fail", true, true},
    {Event::RetestFail, "RF", "Retest fail", true, true},
    {Event::RefusalRetest, "RR", "refusal_retest", true, false}, // a refused retest is no test
    {Event::RemoveHandset, "RH", "Remove handset", true, false},
    {Event::BlowViolation, "BV", "Blow Violation", true, false},
    {Event::Bypass, "BP", "Bypass", true, false},
    {Event::NoPower, "NP", "Nopower", true, false},
    {Event::Override, "OR", "Override", true, false},
    {Event::Lockout, "LO", "Lockout", true, false},
    {Event::PassTest, "PT", "Pass test", false, true},
    {Event::PassRetest, "PR", "Pass retest", false, true},
}};

inline constexpr std::size_t kEventCount = kEventCodes.size();

constexpr std::size_t IndexOf(Event event) {
    return static_cast<std::size_t>(event);
}

// Every row sits at its enum's index, so an enum value indexes the table and the label arrays.
constexpr bool TableMatchesEnum() {
    for (std::size_t i = 0; i < kEventCount; ++i) {
        if (IndexOf(kEventCodes[i].event) != i || kEventCodes[i].code.size() != 2) {
            return false;
        }
    }
    return true;
}
static_assert(TableMatchesEnum(), "kEventCodes lists every Event once, in the enum's order");
static_assert(IndexOf(Event::PassRetest) + 1 == kEventCount, "the last Event ends the table");

constexpr const EventCode& EventInfo(Event event) {
    return kEventCodes[IndexOf(event)];
}
constexpr std::string_view LabelOf(Event event) {
    return EventInfo(event).label;
}
constexpr std::string_view CodeOf(Event event) {
    return EventInfo(event).code;
}

// How a person names each event, for the program's own surfaces (the visit cover's table, the
// review's charts and event table). The log and the paper forms keep the labels above.
inline constexpr std::array<std::string_view, kEventCount> kEventNames = {
    "Test fail", "Retest fail", "Retest refused", "Remove handset", "Blow violation", "Bypass",
    "No power",  "Override",    "Lockout",        "Pass test",      "Pass retest",
};
constexpr std::string_view EventName(Event event) {
    return kEventNames[IndexOf(event)];
}

// The event of a two-letter code, or nothing for an unknown code.
constexpr std::optional<Event> EventForCode(char first, char second) {
    for (const EventCode& row : kEventCodes) {
        if (row.code[0] == first && row.code[1] == second) {
            return row.event;
        }
    }
    return std::nullopt;
}

} // namespace pelmar41
