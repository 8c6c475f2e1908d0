/*
 * Answers whether the history knows a serial number: kept client's details settle it at once;
 * otherwise upload history is asked, after waiting data-folder archives are caught up. Any read
 * failure gives no answer, with its error.
 */
#include "history/catalogue/KnownInterlock.h"

#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/UploadHistory.h"

namespace pelmar41 {

InterlockKnown HistoryKnowsInterlock(const HistoryLocation& location,
                                     const std::filesystem::path& dataFolder,
                                     const std::string& serialNo) {
    const ClientDetailsRead details = LoadClientDetails(location, serialNo);
    if (!details.details) {
        return {std::nullopt, details.error};
    }
    // Details that are not empty are enough, and the upload history is not opened.
    if (!details.details->Empty()) {
        return {true, {}};
    }
    UploadHistory history(location, dataFolder);
    if (!history.Open()) {
        return {std::nullopt, history.error()};
    }
    // An upload whose archive is in the data folder counts even before the catalogue has it.
    if (const auto waiting = history.ArchivesToRecord(); waiting && *waiting > 0) {
        if (const CatchUpResult caught = history.CatchUp(false); !caught.ok) {
            return {std::nullopt, caught.error};
        }
    }
    const auto uploads = history.Uploads(serialNo);
    if (!uploads) {
        return {std::nullopt, history.error()};
    }
    return {!uploads->empty(), {}};
}

} // namespace pelmar41
