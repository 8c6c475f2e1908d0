// `pelmar41 visit [--port DEVICE]... [--unit U] [--temp C|F] [--out DIR] [--since YYYY-MM-DD]
// [--no-pdf]`: a service visit without a window. Finds the interlock, uploads, saves the log and
// the archive, records the upload in the history and compares it with the last one, then makes
// the visit's pack and prints its folder. Progress goes to standard error.
#pragma once

#include "upload/history/HistoryTypes.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pelmar41 {

const std::string& VisitSynopsis();

// The interlock's upload before the one whose archive is given (relative to the data folder), as
// the history of the data folder has it; nothing at a first visit or without a history.
std::optional<CatalogEntry> PreviousUpload(const std::filesystem::path& dataFolder,
                                           const std::string& serialNo,
                                           const std::string& archivePath);

// argv[0] is "visit"; needs a QApplication (the charts). Exit 0 only when the pack is whole,
// 1 when the upload or the pack failed or was stopped, 2 on a usage error.
int RunVisitCommand(int argc, char** argv, const std::string& programVersion);

} // namespace pelmar41
