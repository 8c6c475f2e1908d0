// The comparison of an upload with the one before, as the program uses it everywhere (the upload's
// end message, the History window, `pelmar41 history`).
#pragma once

#include "history/catalogue/HistoryTypes.h"
#include "history/compare/ComparedUploads.h"
#include "history/compare/UploadComparison.h"

#include <ostream>
#include <string>

namespace pelmar41 {

// The comparison drawn from `compare` (unset: each one made anew).
CompareHook ProgramCompareHook(CompareTexts compare = {});

// The records of two archive texts compared, as ProgramCompareHook compares them.
UploadComparison CompareArchiveRecords(std::string_view previousText, std::string_view newText);

// `pelmar41 history compare A B`: prints the comparison of two archives; the exit code.
int RunHistoryCompare(const std::string& olderArchive, const std::string& newerArchive,
                      std::ostream& out, std::ostream& err);

} // namespace pelmar41
