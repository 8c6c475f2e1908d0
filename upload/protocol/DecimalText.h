// Whole numbers as text without printf: the event lines and tallies write millions of them.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <string>

namespace pelmar41 {

// value with at least width digits, zeros in front ("%0*d" for values >= 0).
inline void AppendZeroPadded(int value, std::size_t width, std::string& out) {
    std::array<char, 16> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    const auto length = static_cast<std::size_t>(end - digits.data());
    if (length < width) {
        out.append(width - length, '0');
    }
    out.append(digits.data(), length);
}

} // namespace pelmar41
