// What waits to be sent to a history server that could not be reached: the uploads and packs are
// in the data folder already; this list (history-outbox in the data folder) keeps their order and
// what only the upload knew, until they are sent at the next start or the next upload.
#pragma once

#include "history/catalogue/HistoryTypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pelmar41 {

struct OutboxEntry {
    bool isPack = false;
    CatalogEntry upload;     // an upload: its archive path and what only the upload knew
    VisitPackEntry pack;     // a pack
    std::string Key() const; // the archive's or the pack's path
};

inline constexpr char kOutboxFile[] = "history-outbox";

// The waiting entries, oldest first (none when there is no list).
std::vector<OutboxEntry> ReadOutbox(const std::filesystem::path& dataFolder);
// Adds an entry at the end (once: an entry already waiting stays where it is). "" or why not.
std::string AddToOutbox(const std::filesystem::path& dataFolder, const OutboxEntry& entry);
// Takes the entries that were sent out of the list, keeping any added meanwhile. "" or why not.
std::string RemoveFromOutbox(const std::filesystem::path& dataFolder,
                             const std::vector<std::string>& sentKeys);
// "2 uploads and 1 pack wait to be sent to ...", or "" when nothing waits.
std::string OutboxSummary(const std::filesystem::path& dataFolder, const std::string& where);
// The same for the data folder's history as the settings name it ("" for a SQLite history, which
// has no outbox). Needs a QCoreApplication (for the settings).
std::string WaitingForHistoryServer(const std::filesystem::path& dataFolder);

} // namespace pelmar41
