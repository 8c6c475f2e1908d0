#include "history/compare/RecordDiff.h"

#include <algorithm>
#include <array>
#include <optional>

namespace pelmar41 {
namespace {

// A run of records equal in both: previous[x, x + length) and current[y, y + length).
struct Snake {
    std::int32_t x = 0, y = 0, length = 0;
};

template <typename Records>
bool Same(const Records& previous, std::int32_t x, const Records& current, std::int32_t y) {
    return previous.Same(x, current, y);
}

// Records sorted by date, time and code, with their index, to find a record's like quickly.
using Key = std::pair<std::int64_t, std::int32_t>;
using KeyedIndex = std::pair<Key, std::int32_t>;

template <typename Records> Key KeyOf(const Records& records, std::int32_t i) {
    const std::array<char, 2> code = records.Code(i);
    const auto letter = [&](std::size_t k) { return static_cast<unsigned char>(code[k]); };
    return {records.When(i).Key(), (letter(0) << 8) | letter(1)};
}

template <typename Records>
std::vector<KeyedIndex> SortedKeys(const Records& records, std::int32_t begin, std::int32_t end) {
    std::vector<KeyedIndex> sorted;
    sorted.reserve(static_cast<std::size_t>(end - begin));
    for (std::int32_t i = begin; i < end; ++i) {
        sorted.emplace_back(KeyOf(records, i), i);
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Whether any record of the one is a record of the other.
template <typename Records> bool AnyInCommon(const Records& previous, const Records& current) {
    const std::vector<KeyedIndex> sorted = SortedKeys(previous, 0, previous.Count());
    for (std::int32_t y = 0; y < current.Count(); ++y) {
        const Key key = KeyOf(current, y);
        const auto first = std::lower_bound(sorted.begin(), sorted.end(), KeyedIndex(key, 0));
        for (auto it = first; it != sorted.end() && it->first == key; ++it) {
            if (Same(previous, it->second, current, y)) {
                return true;
            }
        }
    }
    return false;
}

// The records of previous[x0, x1) and current[y0, y1) whose date, time and code stand once in
// each, equal, and the longest chain of them in the same order in both (patience sorting).
template <typename Records>
std::vector<Snake> UniqueAnchors(const Records& previous, std::int32_t x0, std::int32_t x1,
                                 const Records& current, std::int32_t y0, std::int32_t y1) {
    const std::vector<KeyedIndex> p = SortedKeys(previous, x0, x1);
    const std::vector<KeyedIndex> c = SortedKeys(current, y0, y1);
    const auto unique = [](const std::vector<KeyedIndex>& sorted, std::size_t i) {
        return (i == 0 || sorted[i - 1].first != sorted[i].first) &&
               (i + 1 == sorted.size() || sorted[i + 1].first != sorted[i].first);
    };
    std::vector<Snake> pairs; // in the order of previous
    std::size_t j = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (j < c.size() && c[j].first < p[i].first) {
            ++j;
        }
        if (j < c.size() && c[j].first == p[i].first && unique(p, i) && unique(c, j) &&
            Same(previous, p[i].second, current, c[j].second)) {
            pairs.push_back({p[i].second, c[j].second, 1});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Snake& a, const Snake& b) { return a.x < b.x; });
    // The longest chain rising in current too: tails[k] ends the best chain of k + 1 pairs.
    std::vector<std::int32_t> tails;
    std::vector<std::int32_t> before(pairs.size(), -1);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), pairs[i].y,
                                         [&](std::int32_t pair, std::int32_t y) {
                                             return pairs[static_cast<std::size_t>(pair)].y < y;
                                         });
        if (at != tails.begin()) {
            before[i] = *(at - 1);
        }
        if (at == tails.end()) {
            tails.push_back(static_cast<std::int32_t>(i));
        } else {
            *at = static_cast<std::int32_t>(i);
        }
    }
    std::vector<Snake> chain;
    for (std::int32_t i = tails.empty() ? -1 : tails.back(); i >= 0;
         i = before[static_cast<std::size_t>(i)]) {
        chain.push_back(pairs[static_cast<std::size_t>(i)]);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Myers' greedy O(ND) search over previous[x0, x1) and current[y0, y1), keeping the furthest
// reach of every diagonal at every edit count for the way back. Returns the snakes in order, or
// nothing when more than kLargestEditCount edits would be needed.
template <typename Records>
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

// The snakes of previous[x0, x1) against current[y0, y1): the shortest edit when it lies within
// kLargestEditCount edits; else the shortest edits between records that stand once in each and
// agree (the way patience diff anchors); a stretch between two anchors that still differs too
// much stays a gap, its start added to unpaired.
template <typename Records>
std::vector<Snake> MiddleSnakes(const Records& previous, std::int32_t x0, std::int32_t x1,
                                const Records& current, std::int32_t y0, std::int32_t y1,
                                std::vector<std::pair<std::int32_t, std::int32_t>>& unpaired) {
    if (x0 >= x1 || y0 >= y1) {
        return {};
    }
    if (auto snakes = ShortestEdit(previous, x0, x1, current, y0, y1)) {
        return std::move(*snakes);
    }
    std::vector<Snake> snakes;
    std::int32_t x = x0;
    std::int32_t y = y0;
    const auto between = [&](std::int32_t toX, std::int32_t toY) {
        if (x < toX && y < toY) {
            if (auto edit = ShortestEdit(previous, x, toX, current, y, toY)) {
                snakes.insert(snakes.end(), edit->begin(), edit->end());
            } else {
                unpaired.emplace_back(x, y);
            }
        }
    };
    for (const Snake& anchor : UniqueAnchors(previous, x0, x1, current, y0, y1)) {
        if (anchor.x < x || anchor.y < y) {
            continue; // inside the run of the anchor before
        }
        between(anchor.x, anchor.y);
        Snake run = anchor;
        while (run.x + run.length < x1 && run.y + run.length < y1 &&
               Same(previous, run.x + run.length, current, run.y + run.length)) {
            ++run.length;
        }
        snakes.push_back(run);
        x = run.x + run.length;
        y = run.y + run.length;
    }
    between(x1, y1);
    return snakes;
}

} // namespace

template <typename Records>
Alignment AlignRecords(const Records& previous, const Records& current) {
    const std::int32_t n = previous.Count();
    const std::int32_t m = current.Count();
    std::vector<Snake> snakes;

    // The common start and end; the search runs between them.
    std::int32_t prefix = 0;
    while (prefix < n && prefix < m && Same(previous, prefix, current, prefix)) {
        ++prefix;
    }
    std::int32_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix &&
           Same(previous, n - 1 - suffix, current, m - 1 - suffix)) {
        ++suffix;
    }
    const std::int32_t x0 = prefix;
    const std::int32_t y0 = prefix;
    const std::int32_t x1 = n - suffix;
    const std::int32_t y1 = m - suffix;

    if (prefix > 0) {
        snakes.push_back({0, 0, prefix});
    }
    const bool overlap = prefix > 0 || suffix > 0 || AnyInCommon(previous, current);
    std::vector<std::pair<std::int32_t, std::int32_t>> unpaired;
    if (overlap) {
        const std::vector<Snake> middle = MiddleSnakes(previous, x0, x1, current, y0, y1, unpaired);
        snakes.insert(snakes.end(), middle.begin(), middle.end());
    }
    if (suffix > 0) {
        snakes.push_back({x1, y1, suffix});
    }

    Alignment alignment;
    std::int32_t x = 0;
    std::int32_t y = 0;
    const auto gapUpTo = [&](std::int32_t toX, std::int32_t toY) {
        if (toX > x || toY > y) {
            const bool paired =
                std::find(unpaired.begin(), unpaired.end(), std::make_pair(x, y)) == unpaired.end();
            alignment.gaps.push_back({x, toX, y, toY, paired});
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

template Alignment AlignRecords(const WholeRecords&, const WholeRecords&);
template Alignment AlignRecords(const KeyedRecords&, const KeyedRecords&);

} // namespace pelmar41
