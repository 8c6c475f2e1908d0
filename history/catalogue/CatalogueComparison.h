// The comparison a review shows for a log the catalogue of uploads knows: the log (an archive or a
// saved copy of one, found by its path in the data folder or by its SHA-256) compared with the
// previous upload of the same interlock, item by item.
#pragma once

#include "history/catalogue/HistoryLocation.h"
#include "history/compare/ComparedUploads.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

struct CatalogueComparisonLine {
    std::string text;
    std::int32_t line = 0; // the line of the reviewed log the item begins on; 0 for none
    bool finding = false;  // a sign of tampering or of a faulty unit
    bool record = false;   // names one record of the item above it
};

struct CatalogueComparison {
    // The upload the log was compared with, as the catalogue names its archive ("" when none).
    std::string previousArchive;
    // The summary first, then one line per item; empty when the catalogue does not know the log
    // (or there is no catalogue). A catalogue that cannot be read gives one line saying the
    // comparison was not made.
    std::vector<CatalogueComparisonLine> lines;
};

// Compares logBytes (the bytes of the file at logPath) with the previous upload of its interlock
// in the catalogue at location over dataFolder. A SQLite catalogue that does not exist is not made.
// The comparison comes from `compare` (unset: made anew).
CatalogueComparison CompareWithCatalogue(const HistoryLocation& location,
                                         const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& logPath,
                                         std::string_view logBytes,
                                         const CompareTexts& compare = {});

// The same with the catalogue the program uses for dataFolder (the setting History/Database, else
// history.sqlite there). Needs a QCoreApplication for the settings.
CatalogueComparison CompareWithCatalogue(const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& logPath,
                                         std::string_view logBytes,
                                         const CompareTexts& compare = {});

// The bytes of the log, read only when the catalogue knows it and has an upload to compare it with;
// nothing when they cannot be read or are no longer the bytes whose SHA-256 was given.
using LogBytesReader = std::function<std::optional<std::string_view>()>;

// The same for a log known by its SHA-256 (lowercase hex) alone, its bytes read by readLog when
// the comparison needs them: a log the catalogue does not know is never held.
CatalogueComparison CompareWithCatalogue(const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& logPath,
                                         const std::string& sha256, const LogBytesReader& readLog);

// The lines as text (after a blank line) under a heading naming the previous upload's archive, each
// on a line of its own indented by two spaces, findings marked "! " instead; "" when there are
// none.
std::string CatalogueComparisonText(const CatalogueComparison& comparison);

} // namespace pelmar41
