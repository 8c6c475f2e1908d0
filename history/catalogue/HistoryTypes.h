// The values of the history of uploads: one catalogued upload, one interlock's summary, the
// result of comparing an upload with the one before, and the hook that compares.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// A line of the comparison naming one record that differs (or counting those not named): the
// line of its log it stands on, in the previous upload's for a missing record, else in this one's.
struct DifferenceLine {
    std::string text;
    std::int32_t line = 0; // 0: no line (a count)
    bool inPrevious = false;
};

// What the comparison of an upload with the previous upload of its interlock found.
struct ComparisonResult {
    std::string status = "not compared"; // "not compared", "nothing missing or changed", "findings"
    std::string summary;                 // one line, e.g. "1,204 new records; nothing missing..."
    std::int32_t newRecords = 0;
    std::int32_t missing = 0;
    std::int32_t changed = 0;
    std::int32_t inserted = 0;
    std::int32_t clockSetBack = 0;
    // The differing records named one by one (up to a bound, then a line counting the rest), for
    // the end of the upload and the History window; not kept in the catalogue.
    std::vector<DifferenceLine> differences;
};

inline constexpr std::string_view kNotCompared = "not compared";

// Compares the previous upload's archive text with the new one's.
using CompareHook =
    std::function<ComparisonResult(std::string_view previousText, std::string_view newText)>;

// The hook used until a real comparison is handed in: says "not compared".
ComparisonResult NotCompared(std::string_view previousText, std::string_view newText);

// One row of the catalogue. Times are UTC, "YYYY-MM-DDThh:mm:ssZ"; record times are as the
// device wrote them, "YYYY-MM-DD hh:mm:ss".
struct CatalogEntry {
    std::string serialNo;
    std::string uploadedUtc;
    std::string archivePath; // relative to the data folder, '/' separated
    std::string sha256;      // lower-case hex
    std::int32_t records = 0;
    std::string firstRecord;
    std::string lastRecord;
    std::string ended; // how the upload ended; "" when only the archive told (a rebuild)
    std::string units;
    std::string port;
    std::string login;
    std::string programVersion;
    ComparisonResult comparison;
    // The archive or a pack made from it no longer matches what was recorded (found by a
    // rebuild): what was found, until it matches again; "" when nothing is marked.
    std::string integrity;
};

// The pack of a service visit, made from one upload.
struct VisitPackEntry {
    std::string archivePath;    // the upload's, relative to the data folder
    std::string packPath;       // the pack's folder, relative to the data folder, '/' separated
    std::string manifestSha256; // of its manifest.json, which holds every file's SHA-256
    std::string madeUtc;        // "YYYY-MM-DDThh:mm:ssZ"
};

// One interlock in the catalogue.
struct InterlockSummary {
    std::string serialNo;
    std::int32_t uploads = 0;
    std::string lastUploadUtc;
    std::string lastComparison; // the summary of its last upload's comparison (or its status)
};

} // namespace pelmar41
