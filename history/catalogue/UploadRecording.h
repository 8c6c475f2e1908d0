// Records a finished upload in the history of the folder its archive went to.
#pragma once

#include "history/compare/ComparedUploads.h"
#include "upload/link/UploadSession.h"

#include <string>

namespace pelmar41 {

// The login name of the user running the program.
std::string LoginName();

// How an upload ended, as the catalogue keeps it ("finished", "stopped", "unplugged", ...).
std::string EndName(UploadEnd end);

// What the recording of an upload tells the user.
struct UploadRecordNote {
    std::string text;     // the line, then the records that differ one per line; "" for none
    bool warning = false; // the comparison found records missing, changed or inserted
};

// Records the upload when its archive was written (catalogue: the setting History/Database, else
// history.sqlite in the archive's folder). Returns the line for the user: what the comparison
// with the interlock's previous upload found, each differing record named on a line of its own,
// or that the upload was not recorded; "" when no archive was written; memory that runs out while
// recording is said in that line too. Needs a QCoreApplication (for the settings). The comparison
// comes from `compare` (unset: made anew).
UploadRecordNote RecordUploadInHistory(const UploadOutcome& outcome, const UploadOptions& options,
                                       const std::string& programVersion,
                                       const CompareTexts& compare = {});

// The same for a terminal: the text, its first line beginning "warning: " when it is one.
std::string RecordFinishedUpload(const UploadOutcome& outcome, const UploadOptions& options,
                                 const std::string& programVersion,
                                 const CompareTexts& compare = {});

} // namespace pelmar41
