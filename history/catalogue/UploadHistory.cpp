#include "history/catalogue/UploadHistory.h"

#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/HistoryStore.h"
#include "history/catalogue/PackFolders.h"
#include "platform/CalendarTime.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace pelmar41 {
namespace {

constexpr std::string_view kFirstUpload = "first upload";
constexpr std::string_view kFindings = "findings";

std::string NotRecordedLine(const std::string& why) {
    return "This upload was not recorded in the history (" + why +
           "); it is saved and archived, and will be recorded at the next start.";
}

// A recording that tells one line and nothing more.
RecordResult Said(bool recorded, std::string line) {
    RecordResult result;
    result.recorded = recorded;
    result.line = std::move(line);
    return result;
}

// What only the upload itself knew, added to what its archive tells.
void TakeUploadFacts(CatalogEntry& entry, const CatalogEntry& upload) {
    entry.ended = upload.ended;
    entry.units = upload.units;
    entry.port = upload.port;
    entry.login = upload.login;
    entry.programVersion = upload.programVersion;
    if (entry.uploadedUtc.empty()) {
        entry.uploadedUtc = upload.uploadedUtc;
    }
}

} // namespace

std::string LocalTimeText(const std::string& utc, bool withTime) {
    std::tm parts{};
    if (utc.size() != 20 || utc[10] != 'T' || utc.back() != 'Z' ||
        std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6) {
        return utc;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::tm local = LocalCalendarTime(TimeFromUtcParts(parts));
    char text[32];
    std::strftime(text, sizeof text, withTime ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d", &local);
    return text;
}

std::string ArchivePathInFolder(const std::filesystem::path& dataFolder,
                                const std::filesystem::path& archive) {
    std::error_code error;
    const auto folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(dataFolder), error);
    const auto file = std::filesystem::weakly_canonical(std::filesystem::absolute(archive), error);
    const std::filesystem::path relative = file.lexically_relative(folder);
    if (error || relative.empty() || *relative.begin() == "..") {
        return {};
    }
    return relative.generic_string();
}

UploadHistory::UploadHistory(HistoryLocation location, std::filesystem::path dataFolder,
                             CompareHook compare)
    : m_location(std::move(location)), m_dataFolder(std::move(dataFolder)),
      m_compare(compare ? std::move(compare) : CompareHook(&NotCompared)) {}

UploadHistory::~UploadHistory() = default;

bool UploadHistory::Open() {
    if (m_db && m_db->ok()) {
        return true;
    }
    m_db.reset();
    HistoryConnection connection = ConnectToHistory(m_location);
    m_db = std::move(connection.db);
    m_openedHere = connection.opened;
    if (!m_db->ok()) {
        m_error = m_db->error();
        return false;
    }
    return true;
}

std::string UploadHistory::notice() const {
    return m_db && m_openedHere ? m_db->notice() : std::string();
}

ComparisonResult
UploadHistory::CompareWithPrevious(const CatalogEntry& entry, std::string_view text,
                                   const std::pair<std::string, std::string>& lastRead) {
    bool failed = false;
    const std::optional<CatalogEntry> previous = m_db->Previous(entry, failed);
    ComparisonResult result;
    if (failed) {
        return result;
    }
    if (!previous) {
        result.status = kFirstUpload;
        return result;
    }
    const std::string since = LocalTimeText(previous->uploadedUtc, false);
    if (lastRead.first == previous->archivePath) {
        return m_compare(lastRead.second, text);
    }
    const ArchiveRead read = ReadArchive(m_dataFolder, previous->archivePath);
    if (!read.text) {
        result.summary = "the archive of the upload of " + since + " (" + previous->archivePath +
                         ") is not in this data folder";
        return result;
    }
    result = m_compare(*read.text, text);
    if (Sha256Hex(*read.text) != previous->sha256) {
        result.status = kFindings;
        result.summary += std::string(result.summary.empty() ? "" : "; ") +
                          "the archive of the upload of " + since +
                          " was changed after it was recorded";
    }
    return result;
}

std::optional<std::size_t> UploadHistory::ArchivesToRecord() {
    if (!Open()) {
        return std::nullopt;
    }
    const auto hashes = m_db->ArchiveHashes();
    if (!hashes) {
        m_error = m_db->error();
        return std::nullopt;
    }
    const std::vector<std::string> archives = FindArchives(m_dataFolder);
    return static_cast<std::size_t>(
        std::count_if(archives.begin(), archives.end(),
                      [&](const std::string& archive) { return !hashes->contains(archive); }));
}

CatchUpResult UploadHistory::CatchUp(bool verify, const HistoryProgress& progress,
                                     const std::map<std::string, CatalogEntry>& known,
                                     const HistoryStop& stop, const std::string& folder) {
    CatchUpResult result;
    const auto fail = [&](const std::string& error) {
        result.ok = false;
        result.error = error;
        m_error = error;
        return result;
    };
    if (!Open()) {
        return fail(m_error);
    }
    const auto hashes = m_db->ArchiveHashes(folder);
    if (!hashes) {
        return fail(m_db->error());
    }
    // Archive names sort by interlock, then by time: each is recorded after the one before it.
    const std::vector<std::string> archives = FindArchives(m_dataFolder, folder);
    std::vector<std::string> missing;
    std::set<std::string_view> present;
    for (const std::string& archive : archives) {
        present.insert(archive);
        const auto catalogued = hashes->find(archive);
        if (catalogued == hashes->end()) {
            missing.push_back(archive);
        } else if (verify) {
            const ArchiveRead read = ReadArchive(m_dataFolder, archive);
            if (!read.text) {
                result.problems.push_back("The archive " + read.error + " cannot be read.");
            } else if (const std::string now = Sha256Hex(*read.text); now != catalogued->second) {
                result.problems.push_back("The archive " + archive +
                                          " was changed after it was recorded: its SHA-256 was " +
                                          catalogued->second + " and is now " + now + ".");
                ++result.changed;
                static_cast<void>(m_db->MarkIntegrity(archive, "archive changed"));
            } else {
                static_cast<void>(m_db->MarkIntegrity(archive, {})); // dealt with
            }
        }
    }
    for (const auto& [archive, hash] : *hashes) {
        result.withoutArchive += present.contains(archive) ? 0 : 1;
    }
    std::pair<std::string, std::string> lastRead;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (stop && stop()) {
            result.stopped = true;
            break;
        }
        ArchiveRead read = ReadArchive(m_dataFolder, missing[i]);
        if (!read.text) {
            result.problems.push_back("The archive " + read.error + " cannot be read.");
            continue;
        }
        CatalogEntry entry = EntryFromArchive(missing[i], *read.text);
        const auto upload = known.find(missing[i]);
        if (upload != known.end()) {
            TakeUploadFacts(entry, upload->second);
        }
        entry.comparison = CompareWithPrevious(entry, *read.text, lastRead);
        if (!entry.comparison.differences.empty()) {
            m_differences[missing[i]] = entry.comparison.differences;
        }
        if (!m_db->Insert(entry, upload != known.end())) {
            return fail(m_db->error());
        }
        ++result.added;
        lastRead = {missing[i], std::move(*read.text)};
        if (progress) {
            progress(i + 1, missing.size());
        }
    }
    if (verify) {
        if (const auto interlocks = m_db->Interlocks()) {
            for (const InterlockSummary& interlock : *interlocks) {
                const auto packs = m_db->VisitPacks(interlock.serialNo);
                for (const VisitPackEntry& pack : packs ? *packs : std::vector<VisitPackEntry>{}) {
                    std::vector<std::string> problems = PackProblems(m_dataFolder, {pack});
                    static_cast<void>(m_db->MarkIntegrity(
                        pack.packPath, problems.empty() ? std::string() : "pack changed"));
                    for (std::string& problem : problems) {
                        result.problems.push_back(std::move(problem));
                        ++result.changed;
                    }
                }
            }
        }
    }
    // Packs that could not be recorded when they were made (a pack is recorded once: those the
    // catalogue has stay as they are).
    if (!result.stopped) {
        for (const VisitPackEntry& pack : PacksInDataFolder(m_dataFolder)) {
            if (hashes->contains(pack.archivePath) ||
                std::find(missing.begin(), missing.end(), pack.archivePath) != missing.end()) {
                static_cast<void>(m_db->AddVisitPack(pack)); // a failure waits for the next time
            }
        }
    }
    return result;
}

RecordResult UploadHistory::Record(const CatalogEntry& upload) {
    const std::string folder = upload.archivePath.substr(0, upload.archivePath.find('/'));
    const CatchUpResult caught = CatchUp(false, {}, {{upload.archivePath, upload}}, {},
                                         folder == upload.archivePath ? std::string() : folder);
    if (!caught.ok) {
        return Said(false, NotRecordedLine(caught.error));
    }
    std::optional<CatalogEntry> entry = m_db->Find(upload.archivePath);
    if (entry && entry->ended.empty() && !upload.ended.empty()) {
        // Another program recorded the archive first, from what the archive tells.
        TakeUploadFacts(*entry, upload);
        if (!m_db->Insert(*entry, true)) {
            return Said(false, NotRecordedLine(m_db->error()));
        }
    }
    if (!entry) {
        return Said(false, NotRecordedLine(m_db->error().empty() ? "its archive cannot be read"
                                                                 : m_db->error()));
    }
    if (entry->comparison.status == kFirstUpload) {
        return Said(true, "First upload of this interlock in the history.");
    }
    bool failed = false;
    const std::optional<CatalogEntry> previous = m_db->Previous(*entry, failed);
    const std::string summary =
        entry->comparison.summary.empty() ? entry->comparison.status : entry->comparison.summary;
    std::string line = previous ? "Since the upload of " +
                                      LocalTimeText(previous->uploadedUtc, false) + ": " + summary
                                : "Recorded in the history: " + summary;
    if (!line.ends_with('.') && !line.ends_with(')')) {
        line += '.';
    }
    const ComparisonResult& found = entry->comparison;
    RecordResult result{true,
                        line,
                        found.status == kFindings,
                        {},
                        std::int64_t{found.missing} + found.changed + found.inserted +
                            found.clockSetBack};
    if (const auto named = m_differences.find(upload.archivePath); named != m_differences.end()) {
        result.differences = named->second;
    }
    return result;
}

std::optional<std::vector<InterlockSummary>> UploadHistory::Interlocks() {
    if (!Open()) {
        return std::nullopt;
    }
    auto interlocks = m_db->Interlocks();
    if (!interlocks) {
        m_error = m_db->error();
    }
    return interlocks;
}

std::optional<std::vector<CatalogEntry>> UploadHistory::Uploads(const std::string& serialNo) {
    if (!Open()) {
        return std::nullopt;
    }
    auto uploads = m_db->Uploads(serialNo);
    if (!uploads) {
        m_error = m_db->error();
        return uploads;
    }
    // What a rebuild found changed, on the upload it concerns.
    if (const auto marks = m_db->IntegrityMarks(); marks && !marks->empty()) {
        std::map<std::string, std::vector<std::string>> byArchive;
        for (const auto& [path, what] : *marks) {
            byArchive[path].push_back(what + (what == "archive changed" ? "" : " (" + path + ")"));
        }
        std::set<std::string> serials;
        for (const CatalogEntry& entry : *uploads) {
            serials.insert(entry.serialNo);
        }
        for (const std::string& serial : serials) {
            for (const VisitPackEntry& pack :
                 m_db->VisitPacks(serial).value_or(std::vector<VisitPackEntry>{})) {
                if (const auto mark = marks->find(pack.packPath); mark != marks->end()) {
                    byArchive[pack.archivePath].push_back(mark->second + " (" + pack.packPath +
                                                          ")");
                }
            }
        }
        for (CatalogEntry& entry : *uploads) {
            if (const auto found = byArchive.find(entry.archivePath); found != byArchive.end()) {
                for (const std::string& what : found->second) {
                    entry.integrity += (entry.integrity.empty() ? "" : "; ") + what;
                }
            }
        }
    }
    return uploads;
}

bool UploadHistory::RecordVisitPack(const VisitPackEntry& pack) {
    if (!Open()) {
        return false;
    }
    if (!m_db->AddVisitPack(pack)) {
        m_error = m_db->error();
        return false;
    }
    return true;
}

std::optional<std::vector<VisitPackEntry>> UploadHistory::VisitPacks(const std::string& serialNo) {
    if (!Open()) {
        return std::nullopt;
    }
    auto packs = m_db->VisitPacks(serialNo);
    if (!packs) {
        m_error = m_db->error();
    }
    return packs;
}

PairComparison UploadHistory::Compare(const std::string& olderArchive,
                                      const std::string& newerArchive) {
    PairComparison comparison;
    std::string texts[2];
    const std::string* archives[2] = {&olderArchive, &newerArchive};
    for (int i = 0; i < 2; ++i) {
        ArchiveRead read = ReadArchive(m_dataFolder, *archives[i]);
        if (!read.text) {
            comparison.error = "The archive " + read.error + " cannot be read.";
            return comparison;
        }
        texts[i] = std::move(*read.text);
        if (Open()) {
            if (const auto entry = m_db->Find(*archives[i]);
                entry && entry->sha256 != Sha256Hex(texts[i])) {
                comparison.warnings.push_back("The archive " + *archives[i] +
                                              " was changed after it was recorded.");
            }
        }
    }
    comparison.result = m_compare(texts[0], texts[1]);
    comparison.ok = true;
    return comparison;
}

} // namespace pelmar41
