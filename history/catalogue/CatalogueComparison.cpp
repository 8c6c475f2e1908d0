/*
 * Finds the log under review in the catalogue of uploads, picks the earlier upload of the same
 * interlock, and turns the item-by-item comparison of the two into lines that a review shows. All
 * three public entry points end in CompareKnownLog. Two of them hash log bytes they already hold;
 * the third takes a SHA-256 and a reader, so the bytes are fetched only after the earlier upload's
 * archive has been read. The result is empty when the catalogue does not know the log, and a
 * single NotMade line when the catalogue cannot be asked or an archive cannot be read. Otherwise
 * it holds notes on changed archives, then either a first-upload line or AddItems' summary and
 * items. CatalogueComparisonText renders it.
 */
#include "history/catalogue/CatalogueComparison.h"

#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/HistoryStore.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/catalogue/UploadHistory.h"
#include "history/compare/ComparisonText.h"

#include <algorithm>

namespace pelmar41 {
namespace {

CatalogueComparison NotMade(const std::string& why) {
    CatalogueComparison comparison;
    comparison.lines.push_back(
        {"The comparison with the previous upload in the history was not made: " + why + ".", 0,
         false});
    return comparison;
}

// The catalogued archive the log is: by its path in the data folder, else by its bytes.
std::optional<std::string> CataloguedArchive(const std::map<std::string, std::string>& hashes,
                                             const std::string& pathInFolder,
                                             const std::string& sha256) {
    // The path is tried first, so an archive whose bytes changed after it was catalogued is still
    // found; the hash lookup scans every entry, and when several archives share the hash, the
    // first path in the map's order wins.
    if (!pathInFolder.empty() && hashes.contains(pathInFolder)) {
        return pathInFolder;
    }
    const auto same = std::find_if(hashes.begin(), hashes.end(),
                                   [&](const auto& entry) { return entry.second == sha256; });
    if (same == hashes.end()) {
        return std::nullopt;
    }
    return same->first;
}

// A review names at most this many differing records; the rest are counted.
constexpr std::size_t kRecordsNamedInReview = 1000;

// The summary, then each item of the comparison with its line in the reviewed log, each record
// that differs under its item.
void AddItems(std::string_view previousText, std::string_view logBytes,
              const std::string& previousDay, const CompareTexts& compare,
              CatalogueComparison& out) {
    // An unset compare makes the comparison anew from the two texts.
    const std::shared_ptr<const ComparedUploads> compared =
        compare ? compare(previousText, logBytes) : CompareUploadTexts(previousText, logBytes);
    const ParsedLog& previous = compared->previous;
    const ParsedLog& current = compared->current;
    const UploadComparison& comparison = compared->comparison;
    out.lines.push_back({ComparisonSummary(comparison, previousDay), 0, comparison.HasFindings()});
    // Each text goes with its parsed records so each item can be given its line in the reviewed
    // log; at most kRecordsNamedInReview records are named.
    for (ComparisonLine& line :
         ComparisonLines(comparison, {previousText, previous.records}, {logBytes, current.records},
                         kRecordsNamedInReview)) {
        if (line.role == ComparisonLineRole::NothingFound) {
            continue; // the summary says it
        }
        // The record flag makes CatalogueComparisonText indent the line under its item.
        out.lines.push_back({std::move(line.text), line.line, line.finding,
                             line.role == ComparisonLineRole::Record});
    }
}

// The comparison of the log whose SHA-256 is sha256, its bytes read only when they are compared.
CatalogueComparison CompareKnownLog(const HistoryLocation& location,
                                    const std::filesystem::path& dataFolder,
                                    const std::filesystem::path& logPath, const std::string& sha256,
                                    const LogBytesReader& readLog, const CompareTexts& compare) {
    // symlink_status counts a dangling link as present; a status that cannot be read counts as
    // absent, and no exception is thrown.
    if (const auto* sqlite = std::get_if<SqliteLocation>(&location)) {
        // A review makes no catalogue: without one, no log is known.
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(sqlite->file, error))) {
            return {};
        }
    }
    const std::shared_ptr<HistoryDatabase> connection = ConnectToHistory(location).db;
    HistoryDatabase& db = *connection;
    if (!db.ok()) {
        return NotMade(db.error());
    }
    const auto hashes = db.ArchiveHashes();
    if (!hashes) {
        return NotMade(db.error());
    }
    const std::string pathInFolder = ArchivePathInFolder(dataFolder, logPath);
    const std::optional<std::string> archive = CataloguedArchive(*hashes, pathInFolder, sha256);
    // An archive the catalogue does not know gives no lines, so the review shows no comparison at
    // all.
    if (!archive) {
        return {};
    }
    const std::optional<CatalogEntry> entry = db.Find(*archive);
    if (!entry) {
        // No entry and no error is taken as an unknown log; an error becomes a NotMade line.
        return db.error().empty() ? CatalogueComparison{} : NotMade(db.error());
    }
    bool failed = false;
    const std::optional<CatalogEntry> previous = db.Previous(*entry, failed);
    if (failed) {
        return NotMade(db.error());
    }
    CatalogueComparison comparison;
    // This differs when the archive was found by its path but its bytes changed after cataloguing;
    // it is a finding, and the comparison still goes on.
    if (entry->sha256 != sha256) {
        comparison.lines.push_back({"This log is the archive " + *archive +
                                        ", which was changed after it was recorded in the history.",
                                    0, true});
    }
    if (!previous) {
        comparison.lines.push_back(
            {"First upload of this interlock in the history: nothing to compare with.", 0, false});
        return comparison;
    }
    // previousDay names the earlier upload in every message below.
    const std::string previousDay = LocalTimeText(previous->uploadedUtc, false);
    const ArchiveRead read = ReadArchive(dataFolder, previous->archivePath);
    if (!read.text) {
        return NotMade("the archive of the upload of " + previousDay + " (" +
                       previous->archivePath + ") cannot be read");
    }
    comparison.previousArchive = previous->archivePath;
    // Rehashing the archive read back catches an earlier archive changed after cataloguing; it is
    // noted as a finding, not a reason to stop.
    if (Sha256Hex(*read.text) != previous->sha256) {
        comparison.lines.push_back({"The archive of the upload of " + previousDay + " (" +
                                        previous->archivePath +
                                        ") was changed after it was recorded in the history.",
                                    0, true});
    }
    // readLog is called only here, once the entry, the earlier entry and its archive are in hand.
    const std::optional<std::string_view> logBytes = readLog();
    if (!logBytes) {
        return NotMade("the log cannot be read again as it was");
    }
    AddItems(*read.text, *logBytes, previousDay, compare, comparison);
    return comparison;
}

} // namespace

// The hash is taken of the bytes at hand, and the reader hands the same view back, so nothing is
// read twice.
CatalogueComparison CompareWithCatalogue(const HistoryLocation& location,
                                         const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& logPath,
                                         std::string_view logBytes, const CompareTexts& compare) {
    return CompareKnownLog(
        location, dataFolder, logPath, Sha256Hex(logBytes),
        [logBytes]() -> std::optional<std::string_view> { return logBytes; }, compare);
}

// The catalogue the program chooses for dataFolder; a choice that fails becomes a NotMade line.
CatalogueComparison CompareWithCatalogue(const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& logPath,
                                         std::string_view logBytes, const CompareTexts& compare) {
    const auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&location)) {
        return NotMade(*error);
    }
    return CompareWithCatalogue(std::get<HistoryLocation>(location), dataFolder, logPath, logBytes,
                                compare);
}

// compare is left unset, so the items are compared anew from the two texts.
CatalogueComparison CompareWithCatalogue(const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& logPath,
                                         const std::string& sha256, const LogBytesReader& readLog) {
    const auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&location)) {
        return NotMade(*error);
    }
    return CompareKnownLog(std::get<HistoryLocation>(location), dataFolder, logPath, sha256,
                           readLog, {});
}

// A record line that is a finding comes out as "! " plus four spaces before its text; a plain
// summary line gets two spaces.
std::string CatalogueComparisonText(const CatalogueComparison& comparison) {
    if (comparison.lines.empty()) {
        return {};
    }
    std::string text = comparison.previousArchive.empty()
                           ? std::string("\nCompared with the history of uploads:\n")
                           : "\nCompared with the previous upload in the history (" +
                                 comparison.previousArchive + "):\n";
    for (const CatalogueComparisonLine& line : comparison.lines) {
        text += (line.finding ? "! " : "  ") + std::string(line.record ? "    " : "") + line.text +
                "\n";
    }
    return text;
}

} // namespace pelmar41
