#include "upload/compare/RecordDiff.h"

#include <algorithm>

namespace pelmar41 {
namespace {

using Records = std::vector<EventRecord>;

// A run of records equal in both: previous[x, x + length) and current[y, y + length).
struct Snake {
    std::int32_t x = 0, y = 0, length = 0;
};

// How many records in a row must agree before a later start of the previous upload is taken for
// the start of the current one (a device that dropped its oldest records when full).
constexpr std::int32_t kFrontAnchorRun = 8;

bool Same(const Records& previous, std::int32_t x, const Records& current, std::int32_t y) {
    return SameEvent(previous[static_cast<std::size_t>(x)], current[static_cast<std::size_t>(y)]);
}

// The first record of previous[from, end) from which the current upload's first records follow
// in order, or -1.
std::int32_t FrontAnchor(const Records& previous, std::int32_t from, std::int32_t end,
                         const Records& current, std::int32_t currentEnd) {
    for (std::int32_t k = from; k < end; ++k) {
        const std::int32_t run = std::min({kFrontAnchorRun, end - k, currentEnd});
        std::int32_t i = 0;
        while (i < run && Same(previous, k + i, current, i)) {
            ++i;
        }
        if (run > 0 && i == run) {
            return k;
        }
    }
    return -1;
}

// Where the common end of the two sequences lies: past the last records of previous[from, end)
// that stand, in order, in current[currentFrom, currentEnd), the nearest its end first; the ends
// themselves when none of the last few does.
struct EndAnchor {
    std::int32_t previousEnd;
    std::int32_t currentEnd;
};
constexpr std::int32_t kEndAnchorTries = 16;

EndAnchor BackAnchor(const Records& previous, std::int32_t from, std::int32_t end,
                     const Records& current, std::int32_t currentFrom, std::int32_t currentEnd) {
    for (std::int32_t last = end - 1; last >= from && last >= end - kEndAnchorTries; --last) {
        for (std::int32_t j = currentEnd - 1; j >= currentFrom; --j) {
            const std::int32_t run =
                std::min({kFrontAnchorRun, last - from + 1, j - currentFrom + 1});
            std::int32_t i = 0;
            while (i < run && Same(previous, last - i, current, j - i)) {
                ++i;
            }
            if (i == run) {
                return {last + 1, j + 1};
            }
        }
    }
    return {end, currentEnd};
}

// Whether any record of the one is a record of the other: sorted by date, time and code, each
// record of current looks among the previous records of the same moment.
bool AnyInCommon(const Records& previous, const Records& current) {
    const auto key = [](const EventRecord& r) {
        return std::pair(r.when.Key(), (static_cast<std::int32_t>(r.code[0]) << 8) | r.code[1]);
    };
    std::vector<std::pair<std::pair<std::int64_t, std::int32_t>, std::size_t>> sorted;
    sorted.reserve(previous.size());
    for (std::size_t i = 0; i < previous.size(); ++i) {
        sorted.emplace_back(key(previous[i]), i);
    }
    std::sort(sorted.begin(), sorted.end());
    for (const EventRecord& record : current) {
        const auto first =
            std::lower_bound(sorted.begin(), sorted.end(), std::pair(key(record), std::size_t{0}));
        for (auto it = first; it != sorted.end() && it->first == key(record); ++it) {
            if (SameEvent(previous[it->second], record)) {
                return true;
            }
        }
    }
    return false;
}

// Myers' greedy O(ND) search over previous[x0, x1) and current[y0, y1), keeping the furthest
// reach of every diagonal at every edit count for the way back. Returns the snakes in order, or
// nothing when more than kLargestEditCount edits would be needed.
std::optional<std::vector<Snake>> ShortestEdit(const Records& previous, std::int32_t x0,
                                               std::int32_t x1, const Records& current,
                                               std::int32_t y0, std::int32_t y1) {
    const std::int32_t n = x1 - x0;
    const std::int32_t m = y1 - y0;
    const std::int32_t limit = std::min(n + m, kLargestEditCount);
    const std::int32_t offset = limit + 1;
    std::vector<std::int32_t> reach(static_cast<std::size_t>(2 * limit + 3), 0);
    const auto at = [&](std::int32_t k) -> std::int32_t& {
        return reach[static_cast<std::size_t>(k + offset)];
    };
    // trace[d]: the reach of diagonals -d..d before edit d + 1.
    std::vector<std::vector<std::int32_t>> trace;
    std::int32_t edits = -1;
    for (std::int32_t d = 0; d <= limit && edits < 0; ++d) {
        for (std::int32_t k = -d; k <= d; k += 2) {
            std::int32_t x =
                k == -d || (k != d && at(k - 1) < at(k + 1)) ? at(k + 1) : at(k - 1) + 1;
            std::int32_t y = x - k;
            while (x < n && y < m && Same(previous, x0 + x, current, y0 + y)) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= n && y >= m) {
                edits = d;
                break;
            }
        }
        trace.emplace_back(reach.begin() + offset - d, reach.begin() + offset + d + 1);
    }
    if (edits < 0) {
        return std::nullopt;
    }
    std::vector<Snake> snakes;
    std::int32_t x = n;
    std::int32_t y = m;
    for (std::int32_t d = edits; d >= 0; --d) {
        const std::int32_t k = x - y;
        std::int32_t previousX = 0;
        std::int32_t previousY = 0;
        if (d > 0) {
            const std::vector<std::int32_t>& before = trace[static_cast<std::size_t>(d - 1)];
            const auto reachOf = [&](std::int32_t diagonal) {
                return before[static_cast<std::size_t>(diagonal + d - 1)];
            };
            const bool down = k == -d || (k != d && reachOf(k - 1) < reachOf(k + 1));
            const std::int32_t previousK = down ? k + 1 : k - 1;
            previousX = reachOf(previousK);
            previousY = previousX - previousK;
            // The edit itself moves one step; the snake starts after it.
            const std::int32_t snakeX = down ? previousX : previousX + 1;
            const std::int32_t snakeY = down ? previousY + 1 : previousY;
            if (x > snakeX) {
                snakes.push_back({x0 + snakeX, y0 + snakeY, x - snakeX});
            }
        } else if (x > 0) {
            snakes.push_back({x0, y0, x});
        }
        x = previousX;
        y = previousY;
    }
    std::reverse(snakes.begin(), snakes.end());
    return snakes;
}

} // namespace

Alignment AlignRecords(const Records& previous, const Records& current) {
    const auto n = static_cast<std::int32_t>(previous.size());
    const auto m = static_cast<std::int32_t>(current.size());
    std::vector<Snake> snakes;

    // The common start: from the first record, or from where a dropped front ends.
    std::int32_t start = 0;
    if (n > 0 && m > 0 && !Same(previous, 0, current, 0)) {
        start = std::max(FrontAnchor(previous, 1, n, current, m), 0);
    }
    std::int32_t prefix = 0;
    while (start + prefix < n && prefix < m && Same(previous, start + prefix, current, prefix)) {
        ++prefix;
    }
    const std::int32_t x0 = start + prefix;
    const std::int32_t y0 = prefix;
    // The common end: the previous upload's last records, where this upload's new records follow.
    const EndAnchor end = BackAnchor(previous, x0, n, current, y0, m);
    std::int32_t suffix = 0;
    while (suffix < end.previousEnd - x0 && suffix < end.currentEnd - y0 &&
           Same(previous, end.previousEnd - 1 - suffix, current, end.currentEnd - 1 - suffix)) {
        ++suffix;
    }
    const std::int32_t x1 = end.previousEnd - suffix;
    const std::int32_t y1 = end.currentEnd - suffix;

    if (prefix > 0) {
        snakes.push_back({start, 0, prefix});
    }
    const bool overlap = prefix > 0 || suffix > 0 || AnyInCommon(previous, current);
    if (overlap && x0 < x1 && y0 < y1) {
        if (auto middle = ShortestEdit(previous, x0, x1, current, y0, y1)) {
            snakes.insert(snakes.end(), middle->begin(), middle->end());
        }
    }
    if (suffix > 0) {
        snakes.push_back({x1, y1, suffix});
    }

    Alignment alignment;
    std::int32_t x = 0;
    std::int32_t y = 0;
    const auto gapUpTo = [&](std::int32_t toX, std::int32_t toY) {
        if (toX > x || toY > y) {
            alignment.gaps.push_back({x, toX, y, toY});
        }
    };
    for (const Snake& snake : snakes) {
        gapUpTo(snake.x, snake.y);
        alignment.matched += snake.length;
        x = snake.x + snake.length;
        y = snake.y + snake.length;
    }
    gapUpTo(n, m);
    return alignment;
}

} // namespace pelmar41
