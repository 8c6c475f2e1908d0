/*
 * Builds the blocks interlock-sim sends. It either generates a pseudo-random log from a LogPlan or
 * converts text lines read from a file. Generation draws every choice from one mt19937 seeded by
 * the plan, in a fixed order, so the same plan always gives the same blocks. Each event record is
 * formatted text cut or padded to 36 characters plus "  \n". The header is 32 characters plus CR
 * LF.
 */
#include "tools/SimLog.h"

#include "upload/protocol/Calendar.h"
#include "upload/protocol/EventCodes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace pelmar41::sim {
namespace {

// 36 characters plus the three-byte trailer make the 39-byte event record.
constexpr std::size_t kEventTextLength = 36; // positions 0-35; the trailer follows
// "C INTERLOCK S/N: " is 17 characters, plus a 15-character serial, giving 32.
constexpr std::size_t kHeaderTextLength = 32;

struct CodeMix {
    Event event;
    // The weights are relative. They sum to 96 across the table below.
    int weight;
    bool fails; // a high reading
};

// Passed tests dominate, as in a real log; every code occurs.
constexpr std::array<CodeMix, kEventCount> kCodes = {{
    {Event::PassTest, 60, false},
    {Event::TestFail, 6, true},
    {Event::PassRetest, 8, false},
    {Event::RetestFail, 3, true},
    {Event::RefusalRetest, 2, false},
    {Event::RemoveHandset, 3, false},
    {Event::BlowViolation, 4, false},
    {Event::Bypass, 2, false},
    {Event::NoPower, 5, false},
    {Event::Override, 1, false},
    {Event::Lockout, 2, true},
}};

// Runs at compile time, so adding a row to kEventCodes without adding it here stops the build.
constexpr bool EveryEventMixed() {
    for (const EventCode& row : kEventCodes) {
        if (std::none_of(kCodes.begin(), kCodes.end(),
                         [&row](const CodeMix& mix) { return mix.event == row.event; })) {
            return false;
        }
    }
    return true;
}
static_assert(EveryEventMixed(), "the simulated log sends every event code");

// Readings that stress the conversions: rounding to 1000, the largest value, zero.
constexpr std::array<int, 6> kEdgeReadings = {9996, 99999, 5, 4, 0, 10000};

class Random {
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    // n must be positive. The modulo gives a value in [0, n).
    int Below(int n) { return static_cast<int>(m_engine() % static_cast<std::uint32_t>(n)); }

private:
    std::mt19937 m_engine;
};

std::string Fit(std::string text, std::size_t length, char pad) {
    // Pads with `pad`, or cuts, to exactly `length` characters.
    text.resize(length, pad);
    return text;
}

std::string EventBlock(int year, int month, int day, int secondOfDay, const CodeMix& code,
                       Random& rng) {
    // A failing code reads 250 to 1749 and any other code 0 to 199. One event in 50 takes an edge
    // reading instead.
    int reading = code.fails ? 250 + rng.Below(1500) : rng.Below(200);
    if (rng.Below(50) == 0) {
        reading = kEdgeReadings[rng.Below(static_cast<int>(kEdgeReadings.size()))];
    }
    // The cap keeps at most five digits for "%d.%04d": 9996 prints "0.9996", 10000 prints "1.0000"
    // and 99999 prints "9.9999".
    reading = std::min(reading, 99999);
    int tenths = rng.Below(650) - 200; // -20.0 .. +44.9 degrees
    // One event in 100 takes -40.0 or 0.0 degrees instead.
    if (rng.Below(100) == 0) {
        tenths = rng.Below(2) == 0 ? -400 : 0;
    }
    char text[64];
    const std::string_view letters = CodeOf(code.event);
    // The time is split from seconds of the day, so 43200 prints "12:00:00". A typical record
    // "Z2025-02-28 10:00:00 TF  0.0510+21.5" is already 36 characters long.
    std::snprintf(text, sizeof text, "Z%04d-%02d-%02d %02d:%02d:%02d %c%c  %d.%04d%c%04.1f", year,
                  month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60,
                  letters[0], letters[1], reading / 10000, reading % 10000, tenths < 0 ? '-' : '+',
                  std::abs(tenths) / 10.0);
    return Fit(text, kEventTextLength, ' ') + "  \n";
}

const CodeMix& PickCode(Random& rng, long index) {
    // The first events take each row in turn, so even a short log holds every code. After that the
    // pick is weighted.
    if (index < static_cast<long>(kCodes.size())) {
        return kCodes[static_cast<std::size_t>(index)];
    }
    int total = 0;
    for (const CodeMix& c : kCodes) {
        total += c.weight;
    }
    // A pick from 0 to 95 walks the weights. Values 0 to 59 give PassTest, 60 to 65 give TestFail,
    // and so on.
    int pick = rng.Below(total);
    for (const CodeMix& c : kCodes) {
        if (pick < c.weight) {
            return c;
        }
        pick -= c.weight;
    }
    return kCodes[0];
}

} // namespace

std::string Banner(bool lowerCase) {
    // 1 + 32 + 2 gives the 35-byte identification block.
    return std::string(1, lowerCase ? 'a' : 'A') + Fit("LCOHOL INTERLOCK PELMAR41 V1.1", 32, ' ') +
           "\r\n";
}

std::string HeaderBlock(const std::string& serial) {
    // A short serial is padded on the right with '0'. A long one is cut to 15 characters.
    return "C INTERLOCK S/N: " + Fit(serial, 15, '0') + "\r\n";
}

std::vector<std::string> GenerateBlocks(const LogPlan& plan) {
    Random rng(plan.seed);
    std::vector<std::string> blocks{HeaderBlock(plan.serial)};
    long events = 0;
    int year = plan.startYear;
    int month = plan.startMonth;
    // A non-negative count ignores `months` and runs whole months until that many events exist.
    // Otherwise exactly `months` months are made.
    for (int m = 0; plan.count >= 0 ? events < plan.count : m < plan.months; ++m) {
        for (int day = 1; day <= DaysInMonth(year, month); ++day) {
            // Each day gets 0 to 2 × eventsPerDay events, averaging eventsPerDay. With 3, a day
            // has 0 to 6.
            const int today = rng.Below(2 * plan.eventsPerDay + 1);
            std::vector<int> seconds;
            for (int i = 0; i < today; ++i) {
                seconds.push_back(rng.Below(86400));
            }
            // Sorting keeps each day's records in time order. Two events may fall on the same
            // second.
            std::sort(seconds.begin(), seconds.end());
            for (const int second : seconds) {
                // Ends partway through a day once the exact count is reached.
                if (plan.count >= 0 && events >= plan.count) {
                    return blocks;
                }
                blocks.push_back(EventBlock(year, month, day, second, PickCode(rng, events), rng));
                ++events;
            }
        }
        // Rolls December over into January of the next year.
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return blocks;
}

std::vector<std::string> BlocksFromLines(std::istream& in, const std::string& serial) {
    std::vector<std::string> blocks;
    std::string line;
    while (std::getline(in, line)) {
        // Stripping both CR and LF lets files with either line ending play the same.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line[0] == 'C') {
            blocks.push_back(Fit(line, kHeaderTextLength, ' ') + "\r\n");
        } else if (line[0] == 'Z') {
            // The default header goes in only when an event comes before any block. A later 'C'
            // line still adds its own header.
            if (blocks.empty()) {
                blocks.push_back(HeaderBlock(serial));
            }
            blocks.push_back(Fit(line, kEventTextLength, ' ') + "  \n");
        }
    }
    // A file with no 'C' or 'Z' line still yields the header alone.
    if (blocks.empty()) {
        blocks.push_back(HeaderBlock(serial));
    }
    return blocks;
}

} // namespace pelmar41::sim
