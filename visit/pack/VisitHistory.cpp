#include "visit/pack/VisitHistory.h"

#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/UploadHistory.h"
#include "history/catalogue/UploadRecording.h"

namespace pelmar41 {

std::optional<CatalogEntry> PreviousUpload(const std::filesystem::path& dataFolder,
                                           const std::string& serialNo,
                                           const std::string& archivePath) {
    auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (!std::holds_alternative<HistoryLocation>(location)) {
        return std::nullopt;
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder);
    const auto uploads = history.Uploads(serialNo); // newest first
    if (!uploads) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i + 1 < uploads->size(); ++i) {
        if ((*uploads)[i].archivePath == archivePath) {
            return (*uploads)[i + 1];
        }
    }
    return std::nullopt;
}

VisitPackRequest VisitRequestAfterUpload(const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& savedLog,
                                         const std::filesystem::path& archive,
                                         const std::string& serialNo,
                                         const std::string& programFolder,
                                         const std::string& programVersion) {
    VisitPackRequest request;
    request.logPath = savedLog;
    request.dataFolder = dataFolder;
    request.programFolder = programFolder;
    request.programVersion = programVersion;
    request.login = LoginName();
    request.visitTime = QDateTime::currentDateTime();
    if (const auto previous =
            PreviousUpload(dataFolder, serialNo, ArchivePathInFolder(dataFolder, archive))) {
        request.previousArchive = dataFolder / previous->archivePath;
        request.previousLastRecord = previous->lastRecord;
        request.previousUploadDay = LocalTimeText(previous->uploadedUtc, false);
    }
    return request;
}

PackRecording RecordVisitPack(const std::filesystem::path& dataFolder,
                              const std::filesystem::path& archive, const VisitPackResult& pack) {
    auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&location)) {
        return {false, "The pack is not recorded in the history (" + *error + ")."};
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder);
    const VisitPackEntry entry{ArchivePathInFolder(dataFolder, archive),
                               ArchivePathInFolder(dataFolder, pack.folder), pack.manifestSha256,
                               QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()};
    if (!history.RecordVisitPack(entry)) {
        return {false, "The pack is not recorded in the history (" + history.error() + ")."};
    }
    return {true, "The pack is recorded in the history."};
}

VisitClient VisitClientDetails(const std::filesystem::path& dataFolder,
                               const std::string& serialNo) {
    ClientDetailsRead read = ClientDetailsFromHistory(dataFolder, serialNo);
    if (!read.details) {
        return {{},
                "The client's details were not read, the forms leave them blank: " + read.error};
    }
    return {std::move(*read.details), {}};
}

std::string KeepVisitClientDetails(const std::filesystem::path& dataFolder,
                                   const std::string& serialNo, const ClientDetails& before,
                                   const ClientDetails& checked) {
    if (checked == before) {
        return {};
    }
    auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&location)) {
        return "The client's details are not kept (" + *error + ").";
    }
    return SaveClientDetails(std::get<HistoryLocation>(location), serialNo, checked);
}

} // namespace pelmar41
