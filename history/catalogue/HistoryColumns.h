// The columns of the list of uploads, one table for the window and `pelmar41 history`.
#pragma once

#include "history/catalogue/HistoryTypes.h"

#include <span>
#include <string>
#include <string_view>

namespace pelmar41 {

struct HistoryColumn {
    std::string_view title;
    std::string (*text)(const CatalogEntry& entry);
};

std::span<const HistoryColumn> HistoryColumns();

// What the comparison found, as one short text ("not compared", the summary, ...).
std::string ComparisonText(const ComparisonResult& comparison);

} // namespace pelmar41
