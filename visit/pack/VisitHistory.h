// A visit and the history of uploads: the interlock's previous upload, which the pack is compared
// with and whose last record opens the period, and the pack recorded with its upload. Shared by
// `pelmar41 visit` and Com > Service Visit...
#pragma once

#include "history/catalogue/HistoryTypes.h"
#include "reports/engine/ClientDetails.h"
#include "visit/pack/VisitPack.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmar41 {

// The interlock's upload before the one whose archive is given (relative to the data folder), as
// the history of the data folder has it; nothing at a first visit or without a history.
[[nodiscard]] std::optional<CatalogEntry> PreviousUpload(const std::filesystem::path& dataFolder,
                                                         const std::string& serialNo,
                                                         const std::string& archivePath);

// The interlock's newest visit pack in the history of the data folder; nothing when it has none.
std::optional<VisitPackEntry> LastVisitPack(const std::filesystem::path& dataFolder,
                                            const std::string& serialNo);

// The request for the pack of an upload whose log is saved and whose archive is written and
// recorded: the previous upload from the history, the agent's login, the time now.
[[nodiscard]] VisitPackRequest VisitRequestAfterUpload(const std::filesystem::path& dataFolder,
                                                       const std::filesystem::path& savedLog,
                                                       const std::filesystem::path& archive,
                                                       const std::string& serialNo,
                                                       const std::string& programFolder,
                                                       const std::string& programVersion);

// Records the pack's folder and manifest hash with the upload of the archive: whether it is
// recorded, and the line for the user (recorded, or why not: the pack itself is whole either way).
enum class PackRecorded : std::uint8_t {
    Recorded,
    HistoryUnavailable, // the pack is whole, but the history could not take it
};
struct [[nodiscard]] PackRecording {
    PackRecorded state = PackRecorded::HistoryUnavailable;
    std::string line;
    bool recorded() const { return state == PackRecorded::Recorded; }
};
PackRecording RecordVisitPack(const std::filesystem::path& dataFolder,
                              const std::filesystem::path& archive, const VisitPackResult& pack);

// The client's details the history of the data folder keeps for the interlock, for the pack's
// forms; blank when none are kept. When they cannot be read the forms leave them blank and
// `problem` says why (it names the database, never a detail).
struct VisitClient {
    ClientDetails details;
    std::string problem;
};
[[nodiscard]] VisitClient VisitClientDetails(const std::filesystem::path& dataFolder,
                                             const std::string& serialNo);

// Keeps the details the agent checked at the visit when they differ from those the history had:
// "" when there was nothing to keep or they are kept, else why not (naming no detail).
[[nodiscard]] std::string KeepVisitClientDetails(const std::filesystem::path& dataFolder,
                                                 const std::string& serialNo,
                                                 const ClientDetails& before,
                                                 const ClientDetails& checked);

} // namespace pelmar41
