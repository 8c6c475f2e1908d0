/*
 * Turns a finished upload into a history entry and a message for the user. RecordUploadInHistory
 * wraps Record so that running out of memory gives a note instead of an exception. Record skips
 * uploads without a written archive, chooses the history location, fills a CatalogEntry and hands
 * it to UploadHistory. It then appends the differing records that UploadHistory reports, up to a
 * cap. RecordFinishedUpload adds the "warning: " prefix for terminal output when the note is a
 * warning.
 */
#include "history/catalogue/UploadRecording.h"

#include "history/catalogue/ProgramComparison.h"
#include "history/catalogue/UploadHistory.h"
#include "platform/UserIdentity.h"
#include "upload/protocol/ShownText.h"

#include <new>

namespace pelmar41 {

std::string LoginName() {
    return CurrentLoginName();
}

// NoDevice and Cancelled break out of the switch and reach the final return. Both, and any value
// not listed, read "no device".
std::string EndName(UploadEnd end) {
    switch (end) {
    case UploadEnd::Silence:
        return "finished";
    case UploadEnd::Stopped:
        return "stopped";
    case UploadEnd::PortDead:
        return "unplugged";
    case UploadEnd::Limit:
        return "record limit";
    case UploadEnd::NoMemory:
        return "out of memory";
    case UploadEnd::NoRecord:
        return "no record";
    case UploadEnd::NoDevice:
    case UploadEnd::Cancelled:
        break;
    }
    return "no device";
}

namespace {

// The end of an upload names at most this many records that differ; the rest are counted.
constexpr std::int64_t kRecordsNamedAtUploadEnd = 20;

// Returns an empty note (text "", warning false) when no archive was attempted, the archive
// failed, or no archive folder is set. Otherwise the note's warning flag is the recording's
// findings flag.
UploadRecordNote Record(const UploadOutcome& outcome, const UploadOptions& options,
                        const std::string& programVersion, const CompareTexts& compare) {
    if (!outcome.archiveAttempted || !outcome.archive.ok || options.archiveFolder.empty()) {
        return {};
    }
    auto location = ChooseHistoryLocation(options.archiveFolder, std::nullopt);
    // The location is a variant: a string alternative carries the reason no location could be
    // chosen. That note is not a warning.
    if (const auto* error = std::get_if<std::string>(&location)) {
        return {"This upload was not recorded in the history (" + *error +
                    "); it is saved and archived.",
                false};
    }
    CatalogEntry upload;
    upload.archivePath = ArchivePathInFolder(options.archiveFolder, outcome.archive.path);
    upload.ended = EndName(outcome.end);
    upload.units = std::string(NameOf(options.units.reading)) + ", " +
                   std::string(NameOf(options.units.temperature));
    upload.port = outcome.port;
    upload.login = LoginName();
    upload.programVersion = programVersion;
    // The get_if check above guarantees the HistoryLocation alternative, so std::get cannot throw
    // here.
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), options.archiveFolder,
                          ProgramCompareHook(compare));
    const RecordResult recorded = history.Record(upload);
    // The notice is read after Record so it covers what recording reported. When it is non-empty
    // it goes on a line of its own before the result line.
    const std::string notice = history.notice();
    UploadRecordNote note{notice.empty() ? recorded.line : notice + "\n" + recorded.line,
                          recorded.findings};
    // A message names the first records; the History window and `pelmar41 history compare`
    // name them all.
    std::int64_t named = 0;
    for (const DifferenceLine& difference : recorded.differences) {
        if (difference.line == 0) {
            if (!difference.text.starts_with("...")) {
                note.text += "\n" + difference.text; // where the search gave up
            }
        } else if (named < kRecordsNamedAtUploadEnd) {
            note.text += "\n" + difference.text;
            ++named;
        }
    }
    // For example, with 35 differing records and 20 named, this adds "... and 15 more records that
    // differ".
    if (recorded.differing > named) {
        note.text += "\n... and " + GroupedNumber(recorded.differing - named) +
                     " more records that differ: Com > History... > Compare, or `pelmar41 "
                     "history compare`, names every one.";
    }
    return note;
}

} // namespace

UploadRecordNote RecordUploadInHistory(const UploadOutcome& outcome, const UploadOptions& options,
                                       const std::string& programVersion,
                                       const CompareTexts& compare) {
    // The upload is saved and archived already: a history that cannot be written now (memory
    // ran out) leaves it as it is, and the archive is recorded at the next start.
    try {
        // Only std::bad_alloc is caught; any other exception reaches the caller.
        return Record(outcome, options, programVersion, compare);
    } catch (const std::bad_alloc&) {
        return {"This upload was not recorded in the history (not enough memory); it is saved and "
                "archived, and will be recorded at the next start.",
                false};
    }
}

std::string RecordFinishedUpload(const UploadOutcome& outcome, const UploadOptions& options,
                                 const std::string& programVersion, const CompareTexts& compare) {
    const UploadRecordNote note = RecordUploadInHistory(outcome, options, programVersion, compare);
    // The prefix goes before the whole text, so it starts the first line only.
    return note.warning ? "warning: " + note.text : note.text;
}

} // namespace pelmar41
