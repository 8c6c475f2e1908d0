// Finding interlocks in the catalogue and paging through them: what is asked (a text, the field
// it is looked for in, which page) and what comes back (one page of interlocks and how many match
// in all).
#pragma once

#include "history/catalogue/HistoryTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// Where the text is looked for: the serial number or one of the client's details.
enum class SearchField { Any, SerialNo, Driver, Licence, Vehicle };

inline constexpr std::int64_t kInterlockPageSize = 200;

struct InterlockQuery {
    std::string text; // "" finds every interlock; else found anywhere in the field, case aside
    SearchField field = SearchField::Any;
    std::int64_t offset = 0; // the first row of the page, from 0
    std::int64_t limit = kInterlockPageSize;
};

// One interlock on a page, with the driver's name where the client's details give it.
struct InterlockRow {
    InterlockSummary summary;
    std::string driver;
};

struct InterlockPage {
    std::vector<InterlockRow> rows;
    std::int64_t offset = 0;
    std::int64_t total = 0; // interlocks that match, on every page
};

// The LIKE pattern that finds `text` as it is written anywhere in a value: '%', '_' and '\' in
// it stand for themselves (escaped with '\').
[[nodiscard]] std::string ContainsPattern(std::string_view text);

} // namespace pelmar41
