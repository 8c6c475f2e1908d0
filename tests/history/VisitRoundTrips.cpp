/*
 * Runs one whole visit over a single history location: it writes the upload's archive, then
 * records it, looks up its uploads and visit packs, reads and saves the client's details, compares
 * the log with the catalogue and records a pack. Each step makes its own history object or call
 * over the same location, in that order. The first step that fails ends the run, and its label and
 * message are returned. An empty string means every step worked.
 */
#include "tests/history/VisitRoundTrips.h"

#include "history/catalogue/CatalogueComparison.h"
#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/UploadHistory.h"
#include "tests/history/HistoryFixture.h"

#include <cstdio>
#include <vector>

namespace pelmar41::test {

std::string RunVisitHistorySteps(const HistoryLocation& location, DataFolderFixture& folder,
                                 const std::string& serialNo, int minute) {
    std::vector<std::string> times;
    // The number of records is minute % 50 + 1. Minute 0 writes one record and minute 7 writes
    // eight, while minute 50 falls back to one. Since record never passes 49, the day field stays
    // 01 and the minute field is record itself.
    for (int record = 0; record <= minute % 50; ++record) {
        char time[32];
        // The 32-byte buffer leaves room for the fixed-width "%02d" fields.
        std::snprintf(time, sizeof time, "2025-01-%02d 08:%02d:00", 1 + record / 60, record % 60);
        times.emplace_back(time);
    }
    const std::string text = LogText(serialNo, times);
    CatalogEntry upload;
    // Archive returns the archive's path. The comparison below joins that path to the folder, so
    // it is taken as relative to folder.Path().
    upload.archivePath = folder.Archive(serialNo, minute, text);
    upload.ended = "finished";
    upload.units = "%, C";
    upload.login = "agent";

    // The recording at the end of the upload.
    if (const RecordResult recorded = UploadHistory(location, folder.Path()).Record(upload);
        !recorded.recorded) {
        return "record: " + recorded.line;
    }
    // The pack's request: the previous upload and the last pack.
    UploadHistory lookups(location, folder.Path());
    // Only failure is checked here. The list itself is thrown away, because this step is run for
    // its query alone.
    if (!lookups.Uploads(serialNo)) {
        return "uploads: " + lookups.error();
    }
    if (!lookups.VisitPacks(serialNo)) {
        return "packs: " + lookups.error();
    }
    // The client's details offered, then kept as the agent changed them.
    const ClientDetailsRead read = LoadClientDetails(location, serialNo);
    if (!read.details) {
        return "details: " + read.error;
    }
    // The copy differs from what was read only in the Agent field. Both versions go to
    // SaveClientDetails, which returns an empty string when it has kept them.
    ClientDetails checked = *read.details;
    checked[ClientField::Agent] = "Agent " + std::to_string(minute);
    if (const std::string kept = SaveClientDetails(location, serialNo, *read.details, checked);
        !kept.empty()) {
        return "keep details: " + kept;
    }
    // The review in the pack compares the log with the catalogue.
    const CatalogueComparison compared =
        CompareWithCatalogue(location, folder.Path(), folder.Path() / upload.archivePath, text);
    // An empty comparison counts as a failure only after minute 0. The first upload is not held to
    // it.
    if (compared.lines.empty() && minute > 0) {
        return "comparison: the catalogue did not know the log";
    }
    // The pack made, recorded.
    UploadHistory packs(location, folder.Path());
    // The pack names the upload's archive and a visit path built from the serial number and the
    // minute. Its third field is 64 'a' characters.
    const VisitPackEntry pack{upload.archivePath,
                              serialNo + "/visits/visit-" + std::to_string(minute),
                              std::string(64, 'a'), "2025-11-03T12:00:00Z"};
    if (!packs.RecordVisitPack(pack)) {
        return "record pack: " + packs.error();
    }
    return {};
}

} // namespace pelmar41::test
