/*
 * Holds the one list of upload columns, each a title and a function that makes the cell text from
 * a CatalogEntry; the text table and the CSV table both read it in this order.
 */
#include "history/catalogue/HistoryColumns.h"

#include "history/catalogue/UploadHistory.h"

#include <array>

namespace pelmar41 {

std::string ComparisonText(const ComparisonResult& comparison) {
    // A comparison with no summary shows its status instead.
    return comparison.summary.empty() ? comparison.status : comparison.summary;
}

std::span<const HistoryColumn> HistoryColumns() {
    // The array is built on the first call, and the span handed out points into this static array
    // for the rest of the run.
    static const std::array<HistoryColumn, 8> columns = {{
        {"Serial number", [](const CatalogEntry& e) { return e.serialNo; }},
        {"Uploaded", [](const CatalogEntry& e) { return LocalTimeText(e.uploadedUtc, true); }},
        {"Records", [](const CatalogEntry& e) { return std::to_string(e.records); }},
        {"Period",
         [](const CatalogEntry& e) {
             // An upload with no first record shows an empty period, not a lone dash.
             return e.firstRecord.empty() ? std::string() : e.firstRecord + " - " + e.lastRecord;
         }},
        {"Ended",
         [](const CatalogEntry& e) { return e.ended.empty() ? std::string("?") : e.ended; }},
        {"Comparison", [](const CatalogEntry& e) { return ComparisonText(e.comparison); }},
        {"Archive", [](const CatalogEntry& e) { return e.archivePath; }},
        {"Integrity", [](const CatalogEntry& e) { return e.integrity; }},
    }};
    return columns;
}

} // namespace pelmar41
