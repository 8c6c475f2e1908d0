/*
 * Looks up an interlock's uploads and visit packs in the data folder's history, builds the request
 * for a pack straight after an upload, records a finished pack and keeps the client details the
 * agent checked. Each function chooses the history location afresh from the data folder and opens
 * its own UploadHistory, so calls share nothing beyond what the history stores. A location that
 * cannot be chosen turns into nothing or into a line for the user rather than an exception.
 * VisitRequestAfterUpload draws on PreviousUpload and LastVisitPack for the comparison and period
 * inputs the pack's steps read later.
 */
#include "visit/pack/VisitHistory.h"

#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/UploadHistory.h"
#include "history/catalogue/UploadRecording.h"
#include "review/ui/ReviewSettings.h"

#include <memory>

namespace pelmar41 {

namespace {

// The history of the data folder; nothing when its location cannot be chosen.
std::unique_ptr<UploadHistory> HistoryOf(const std::filesystem::path& dataFolder) {
    // The location is either a HistoryLocation or an error text; here the error text is dropped
    // and callers just get nothing.
    auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (!std::holds_alternative<HistoryLocation>(location)) {
        return nullptr;
    }
    return std::make_unique<UploadHistory>(std::get<HistoryLocation>(std::move(location)),
                                           dataFolder);
}

} // namespace

std::optional<CatalogEntry> PreviousUpload(const std::filesystem::path& dataFolder,
                                           const std::string& serialNo,
                                           const std::string& archivePath) {
    const auto history = HistoryOf(dataFolder);
    if (!history) {
        return std::nullopt;
    }
    // The list runs newest first, so the entry after the matching archive is the upload made
    // before it.
    const auto uploads = history->Uploads(serialNo); // newest first
    if (!uploads) {
        return std::nullopt;
    }
    // The loop stops one short of the end: when the archive is the oldest upload, or is not
    // listed, there is no previous upload and the result is nothing.
    for (std::size_t i = 0; i + 1 < uploads->size(); ++i) {
        if ((*uploads)[i].archivePath == archivePath) {
            return (*uploads)[i + 1];
        }
    }
    return std::nullopt;
}

std::optional<VisitPackEntry> LastVisitPack(const std::filesystem::path& dataFolder,
                                            const std::string& serialNo) {
    const auto history = HistoryOf(dataFolder);
    if (!history) {
        return std::nullopt;
    }
    // Newest first, so front() is the latest pack; an empty list or an unreadable one gives
    // nothing.
    const auto packs = history->VisitPacks(serialNo); // newest first
    if (!packs || packs->empty()) {
        return std::nullopt;
    }
    return packs->front();
}

VisitPackRequest VisitRequestAfterUpload(const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& savedLog,
                                         const std::filesystem::path& archive,
                                         const std::string& serialNo,
                                         const std::string& programFolder,
                                         const std::string& programVersion) {
    VisitPackRequest request;
    request.logPath = savedLog;
    // The archive is put relative to the data folder, the same form PreviousUpload matches against
    // each entry's archivePath below.
    request.uploadArchive = ArchivePathInFolder(dataFolder, archive);
    request.dataFolder = dataFolder;
    request.programFolder = programFolder;
    request.programVersion = programVersion;
    request.login = LoginName();
    request.visitTime = QDateTime::currentDateTime();
    request.gapDays = review::ReviewSettingsForToday(0).gapDays;
    if (const auto previous =
            PreviousUpload(dataFolder, serialNo, ArchivePathInFolder(dataFolder, archive))) {
        // History paths are relative to the data folder, so it is put back in front to open the
        // archive.
        request.previousArchive = dataFolder / previous->archivePath;
        // "2026-12-13 15:30": the day and the minute.
        request.previousUploadDay = LocalTimeText(previous->uploadedUtc, true).substr(0, 16);
    }
    if (const auto pack = LastVisitPack(dataFolder, serialNo)) {
        request.lastPackArchive = dataFolder / pack->archivePath;
        // Keeps the year and month part of the local time the pack was made, which Plan reads back
        // with ParseMonthText.
        request.lastPackMonth = LocalTimeText(pack->madeUtc, false).substr(0, 7);
    }
    return request;
}

PackRecording RecordVisitPack(const std::filesystem::path& dataFolder,
                              const std::filesystem::path& archive, const VisitPackResult& pack) {
    // Unlike HistoryOf, this keeps the location's error text, so the user's line can say why the
    // pack went unrecorded.
    auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&location)) {
        return {PackRecorded::HistoryUnavailable,
                "The pack is not recorded in the history (" + *error + ")."};
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder);
    // The upload's archive and the pack folder are both stored relative to the data folder, with
    // the time of recording in UTC, not the visit time.
    const VisitPackEntry entry{ArchivePathInFolder(dataFolder, archive),
                               ArchivePathInFolder(dataFolder, pack.folder), pack.manifestSha256,
                               QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()};
    // On failure the pack stays on disk as made; only its entry in the history is lacking.
    if (!history.RecordVisitPack(entry)) {
        return {PackRecorded::HistoryUnavailable,
                "The pack is not recorded in the history (" + history.error() + ")."};
    }
    return {PackRecorded::Recorded, "The pack is recorded in the history."};
}

VisitClient VisitClientDetails(const std::filesystem::path& dataFolder,
                               const std::string& serialNo) {
    ClientDetailsRead read = ClientDetailsFromHistory(dataFolder, serialNo);
    // Unread details leave the forms with default-built ClientDetails and the error in `problem`.
    if (!read.details) {
        return {{},
                "The client's details were not read, the forms leave them blank: " + read.error};
    }
    return {std::move(*read.details), {}};
}

std::string KeepVisitClientDetails(const std::filesystem::path& dataFolder,
                                   const std::string& serialNo, const ClientDetails& before,
                                   const ClientDetails& checked) {
    // Unchanged details write nothing and need no history at all, so a visit where nothing changed
    // never fails here.
    if (checked == before) {
        return {};
    }
    auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&location)) {
        return "The client's details are not kept (" + *error + ").";
    }
    // The text SaveClientDetails returns is passed on as the result.
    return SaveClientDetails(std::get<HistoryLocation>(location), serialNo, before, checked);
}

} // namespace pelmar41
