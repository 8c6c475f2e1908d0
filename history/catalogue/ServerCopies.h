// The archives and visit packs on a history server: each upload's archive (its exact bytes, by
// their SHA-256) and every file of each pack are kept in the database as well as in the data
// folder, so that an agent of the same office on another computer can fetch them into its own
// data folder as working copies, checked against their SHA-256 before use.
#pragma once

#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/HistoryTypes.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pelmar41 {

// Keeps an upload's archive bytes on the server (once: bytes already there stay). "" or why not.
std::string StoreArchiveBytes(HistoryDatabase& db, const std::string& serialNo,
                              std::string_view bytes);

// Keeps every file of the pack's folder (relative to the data folder) on the server, once each.
// "" or why not.
std::string StorePackFiles(HistoryDatabase& db, const std::filesystem::path& dataFolder,
                           const std::string& packPath);

// The catalogued uploads (archive paths; of one folder of the data folder when given) and packs
// whose bytes the server does not hold yet; nothing when the query failed.
std::optional<std::set<std::string>> ArchivesNotOnServer(HistoryDatabase& db,
                                                         const std::string& folder);
std::optional<std::set<std::string>> PacksNotOnServer(HistoryDatabase& db);

// Writes the server's copy of a catalogued upload's archive into the data folder, checked against
// the SHA-256 the catalogue recorded: "" when it is there, else why not.
std::string FetchArchive(HistoryDatabase& db, const std::filesystem::path& dataFolder,
                         const std::string& archivePath);

// Writes the server's copy of a pack's files into the data folder, each checked against the
// SHA-256 it was kept with: "" when it is there, else why not.
std::string FetchPack(HistoryDatabase& db, const std::filesystem::path& dataFolder,
                      const std::string& packPath);

// True for a path that may be made inside the data folder from what a server says: relative, of
// plain names ("a/b"), none of them hidden, "." or "..".
bool PlainRelativePath(std::string_view path);

} // namespace pelmar41
