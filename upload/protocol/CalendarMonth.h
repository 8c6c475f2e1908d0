// A calendar month as one number. Apart from the calendar arithmetic, so that headers Qt's moc
// reads need not take in <chrono>.
#pragma once

#include <cstdint>

namespace pelmar41 {

// year * 12 + (month - 1): months order, count and step as integers do.
struct CalendarMonth {
    std::int32_t index = 0;

    static constexpr CalendarMonth Of(int year, int month) { return {year * 12 + (month - 1)}; }
    constexpr int Year() const { return index / 12; }
    constexpr int Month() const { return index % 12 + 1; }
    constexpr CalendarMonth Next() const { return {index + 1}; }

    constexpr bool operator==(const CalendarMonth& other) const { return index == other.index; }
    constexpr bool operator<(const CalendarMonth& other) const { return index < other.index; }
    constexpr bool operator<=(const CalendarMonth& other) const { return index <= other.index; }
};

} // namespace pelmar41
