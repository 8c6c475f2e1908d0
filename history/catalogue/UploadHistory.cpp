/*
 * Keeps a catalogue database in step with the archives of a data folder, opening the connection
 * lazily and copying the database's error into m_error whenever a query fails. CatchUp does the
 * core work: it drains the server outbox, records each archive the catalogue lacks in name order
 * (each compared with its interlock's previous upload), can re-hash what is catalogued, and on a
 * server stores bytes the server lacks. Record runs CatchUp for one upload's folder and turns the
 * outcome into one user line, parking the upload in the outbox when a server cannot take it.
 * m_sending stops SendWaiting, which itself calls CatchUp, from re-entering.
 */
#include "history/catalogue/UploadHistory.h"

#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/BoundStatements.h"
#include "history/catalogue/HistoryStore.h"
#include "history/catalogue/PackFolders.h"
#include "history/catalogue/ServerCopies.h"
#include "history/catalogue/ServerOutbox.h"
#include "platform/CalendarTime.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace pelmar41 {
namespace {

// Status texts: Record tests kFirstUpload to choose its first-upload line, and kFindings sets
// RecordResult::findings.
constexpr std::string_view kFirstUpload = "first upload";
constexpr std::string_view kFindings = "findings";

// Used whenever recording failed on a SQLite history, or after a server upload was parked in the
// outbox and the database then failed.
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
    // A time read from the archive wins. The upload's time is used only when the archive gave
    // none, while every other field above is always overwritten.
    if (entry.uploadedUtc.empty()) {
        entry.uploadedUtc = upload.uploadedUtc;
    }
}

} // namespace

// Accepts only the exact 20-character "YYYY-MM-DDThh:mm:ssZ" shape; anything else, including an
// empty string, comes back unchanged. strftime writes at most 19 characters plus the terminator,
// which fits in text[32].
std::string LocalTimeText(const std::string& utc, bool withTime) {
    std::tm parts{};
    if (utc.size() != 20 || utc[10] != 'T' || utc.back() != 'Z' ||
        std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6) {
        return utc;
    }
    // std::tm counts years from 1900 and months from 0, so a month of 1 becomes 0 and a year Y
    // becomes Y - 1900.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::tm local = LocalCalendarTime(TimeFromUtcParts(parts));
    char text[32];
    std::strftime(text, sizeof text, withTime ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d", &local);
    return text;
}

// Both paths are made absolute and weakly canonical so that symlinks and "." or ".." parts are
// resolved before comparing. An archive outside the folder yields a relative path starting with
// "..", which is rejected.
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

// A null hook is replaced by NotCompared, so m_compare can always be called without a check.
UploadHistory::UploadHistory(HistoryLocation location, std::filesystem::path dataFolder,
                             CompareHook compare)
    : m_location(std::move(location)), m_dataFolder(std::move(dataFolder)),
      m_compare(compare ? std::move(compare) : CompareHook(&NotCompared)) {}

UploadHistory::~UploadHistory() = default;

// A healthy connection is reused. Otherwise it is dropped and a new one is taken from
// ConnectToHistory, and m_openedHere tells notice() whether this call opened it.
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

// A failed lookup returns an empty result with no status. No earlier upload gives kFirstUpload.
// When the previous upload is the archive CatchUp recorded just before, its text from lastRead is
// compared as is, skipping both the read and the hash check below.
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
    // May fetch the server's copy when the file is missing from the data folder.
    const ArchiveRead read = ReadWorkingCopy(previous->archivePath);
    if (!read.text) {
        result.summary = "the archive of the upload of " + since + " (" + previous->archivePath +
                         ") is not in this data folder";
        return result;
    }
    result = m_compare(*read.text, text);
    // A changed previous archive forces kFindings even when the comparison itself found nothing.
    // Its note is appended to any summary after "; ".
    if (Sha256Hex(*read.text) != previous->sha256) {
        result.status = kFindings;
        result.summary += std::string(result.summary.empty() ? "" : "; ") +
                          "the archive of the upload of " + since +
                          " was changed after it was recorded";
    }
    return result;
}

// Counts archive names on disk that are absent from the catalogue's hash map, without reading any
// archive.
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

// fail stores the error in both the result and m_error, and returns the result as it stands, so
// added still counts what was recorded before the failure.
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
    // What waited for the server goes first, in the order it was made.
    const std::size_t sentBefore = m_sentUploads;
    if (const std::string waiting = SendWaiting(); !waiting.empty()) {
        return fail(waiting);
    }
    result.added += m_sentUploads - sentBefore;
    // Maps catalogued archive paths to their recorded SHA-256, limited to the folder's archives
    // when one is given.
    const auto hashes = m_db->ArchiveHashes(folder);
    if (!hashes) {
        return fail(m_db->error());
    }
    // Archive names sort by interlock, then by time: each is recorded after the one before it.
    const std::vector<std::string> archives = FindArchives(m_dataFolder, folder);
    std::vector<std::string> missing;
    std::set<std::string_view> present;
    // Each archive on disk is either queued as missing or, with verify, re-hashed. A match clears
    // any earlier integrity mark, and a mismatch sets "archive changed"; results of marking are
    // ignored.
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
    // Counts catalogue rows whose archive was not found on disk. present holds views into
    // archives, which lives to the end of the function.
    for (const auto& [archive, hash] : *hashes) {
        result.withoutArchive += present.contains(archive) ? 0 : 1;
    }
    // The path and text of the archive recorded last, which CompareWithPrevious reuses when it is
    // the previous upload.
    std::pair<std::string, std::string> lastRead;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // Checked before each archive; archives already inserted stay recorded.
        if (stop && stop()) {
            result.stopped = true;
            break;
        }
        ArchiveRead read = ReadArchive(m_dataFolder, missing[i]);
        // An unreadable archive is reported and skipped, and the archives after it are still
        // recorded.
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
        // Kept by archive path so that Record can attach the named records to its result.
        if (!entry.comparison.differences.empty()) {
            m_differences[missing[i]] = entry.comparison.differences;
        }
        // An insert failure ends the catch-up at once; rows inserted before it stay.
        if (!InsertUpload(entry, upload != known.end(), *read.text)) {
            return fail(m_error);
        }
        ++result.added;
        // The text is moved only after InsertUpload has used it.
        lastRead = {missing[i], std::move(*read.text)};
        if (progress) {
            // Counts from the position in missing, so skipped unreadable archives still advance
            // the progress.
            progress(i + 1, missing.size());
        }
    }
    if (verify) {
        // Checks every pack of every interlock, setting or clearing its mark. Each problem found
        // counts as one change. A failed interlock or pack lookup is passed over silently.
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
        // A pack found on disk is added only when its archive is catalogued or was queued for this
        // pass. Skipped after a stop.
        const std::vector<VisitPackEntry> packs = PacksInDataFolder(m_dataFolder);
        for (const VisitPackEntry& pack : packs) {
            if (hashes->contains(pack.archivePath) ||
                std::find(missing.begin(), missing.end(), pack.archivePath) != missing.end()) {
                static_cast<void>(m_db->AddVisitPack(pack)); // a failure waits for the next time
            }
        }
        // On a server, the bytes of archives and packs recorded before it kept them (or by a
        // program that could not send them) go from the data folder that holds them.
        if (OnServer()) {
            // Bytes are stored only when the file is present and its hash equals the catalogued
            // one, so the server never receives bytes other than those recorded.
            if (const auto notSent = ArchivesNotOnServer(*m_db, folder)) {
                for (const std::string& archive : *notSent) {
                    const auto catalogued = hashes->find(archive);
                    const ArchiveRead read = present.contains(archive)
                                                 ? ReadArchive(m_dataFolder, archive)
                                                 : ArchiveRead{};
                    if (read.text && catalogued != hashes->end() &&
                        Sha256Hex(*read.text) == catalogued->second) {
                        static_cast<void>(StoreArchiveBytes(
                            *m_db, EntryFromArchive(archive, *read.text).serialNo, *read.text));
                    }
                }
            }
            // Only packs found on disk above can be stored; failures are ignored and wait for a
            // later catch-up.
            if (const auto notSent = PacksNotOnServer(*m_db)) {
                for (const VisitPackEntry& pack : packs) {
                    if (notSent->contains(pack.packPath)) {
                        static_cast<void>(StorePackFiles(*m_db, m_dataFolder, pack.packPath));
                    }
                }
            }
        }
    }
    return result;
}

RecordResult UploadHistory::Record(const CatalogEntry& upload) {
    // The first path segment. With no '/', find gives npos and substr returns the whole path;
    // folder then equals the path and becomes "", meaning every archive. For example, "A/b" gives
    // folder "A".
    const std::string folder = upload.archivePath.substr(0, upload.archivePath.find('/'));
    // known carries only this upload, so its own facts are taken when CatchUp records it.
    const CatchUpResult caught = CatchUp(false, {}, {{upload.archivePath, upload}}, {},
                                         folder == upload.archivePath ? std::string() : folder);
    // On a server a failure parks the upload in the data folder's outbox. The line then tells
    // where it waits, using kept or, when kept is empty, the waiting summary.
    if (!caught.ok && OnServer()) {
        // Kept in the data folder and sent, in order, when the server can be reached.
        OutboxEntry waiting;
        waiting.upload = upload;
        const std::string kept = AddToOutbox(m_dataFolder, waiting);
        std::string why = caught.error;
        // A row-level security refusal is rewritten into the admin command that moves the
        // interlock to this office.
        if (why.find("row-level security") != std::string::npos) {
            why = "the interlock " + folder +
                  " belongs to another office; the administrator gives it to this one with "
                  "`pelmar41 admin interlock move " +
                  folder + " --office OFFICE`";
        }
        return Said(false, "This upload was not recorded in the history (" + why +
                               "); it is saved and archived. " +
                               (kept.empty() ? WaitingSummary() : kept) + ".");
    }
    if (!caught.ok) {
        return Said(false, NotRecordedLine(caught.error));
    }
    // Re-reads the row, which CatchUp has inserted or which already existed.
    std::optional<CatalogEntry> entry = m_db->Find(upload.archivePath);
    // A row without an end, while the upload knows one, means another program recorded the archive
    // from its bytes alone. The upload's facts are merged in and the row is rewritten with
    // fromUpload set.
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
    // Looked up again only to date the line. A failed lookup falls back to the "Recorded in the
    // history" wording.
    bool failed = false;
    const std::optional<CatalogEntry> previous = m_db->Previous(*entry, failed);
    const std::string summary =
        entry->comparison.summary.empty() ? entry->comparison.status : entry->comparison.summary;
    std::string line = previous ? "Since the upload of " +
                                      LocalTimeText(previous->uploadedUtc, false) + ": " + summary
                                : "Recorded in the history: " + summary;
    // Adds a final period unless the summary already ends with '.' or ')'.
    if (!line.ends_with('.') && !line.ends_with(')')) {
        line += '.';
    }
    const ComparisonResult& found = entry->comparison;
    // The counters are widened to 64 bits before adding, so their sum fits differing.
    RecordResult result{true,
                        line,
                        found.status == kFindings,
                        {},
                        std::int64_t{found.missing} + found.changed + found.inserted +
                            found.clockSetBack};
    // Differences exist only when this object recorded the archive in this session.
    if (const auto named = m_differences.find(upload.archivePath); named != m_differences.end()) {
        result.differences = named->second;
    }
    return result;
}

namespace {

// Asks the database once it is open; its error becomes the history's.
template <class Ask>
auto AskDatabase(UploadHistory& history, std::shared_ptr<HistoryDatabase>& db, std::string& error,
                 Ask ask) -> decltype(ask(*db)) {
    if (!history.Open()) {
        return {};
    }
    auto answer = ask(*db);
    if (!answer) {
        error = db->error();
    }
    return answer;
}

} // namespace

std::optional<InterlockPage> UploadHistory::FindInterlocks(const InterlockQuery& query) {
    return AskDatabase(*this, m_db, m_error,
                       [&](HistoryDatabase& db) { return db.FindInterlocks(query); });
}

std::optional<std::vector<ServiceFacts>> UploadHistory::AllServiceFacts() {
    return AskDatabase(*this, m_db, m_error,
                       [](HistoryDatabase& db) { return db.AllServiceFacts(); });
}

bool UploadHistory::SetServiceInterval(const std::string& serialNo, std::optional<int> days) {
    return AskDatabase(*this, m_db, m_error,
                       [&](HistoryDatabase& db) { return db.SetServiceInterval(serialNo, days); });
}

// Same pattern as AskDatabase, written out.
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

// Integrity marks are attached to the uploads they concern. An archive mark of "archive changed"
// is shown bare, other marks carry their path, and a pack's mark is moved to the pack's archive.
// For example, "pack changed" on pack p of archive a puts "pack changed (p)" on a.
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
                    // Several marks on one archive are joined with "; ".
                    entry.integrity += (entry.integrity.empty() ? "" : "; ") + what;
                }
            }
        }
    }
    return uploads;
}

bool UploadHistory::RecordVisitPack(const VisitPackEntry& pack) {
    // The outbox is drained first so that this pack keeps its place after items that waited before
    // it. On a server, any failure parks the pack and appends where it waits to m_error.
    if (Open() && SendWaiting().empty() && SendPack(pack)) {
        return true;
    }
    if (OnServer()) {
        OutboxEntry waiting;
        waiting.isPack = true;
        waiting.pack = pack;
        const std::string kept = AddToOutbox(m_dataFolder, waiting);
        m_error += "; " + (kept.empty() ? WaitingSummary() : kept);
    }
    return false;
}

bool UploadHistory::SendPack(const VisitPackEntry& pack) {
    if (!OnServer()) {
        // The comma expression stores the database's error and yields false.
        return m_db->AddVisitPack(pack) || (m_error = m_db->error(), false);
    }
    // BEGIN and COMMIT run on the connection named by m_db, so the pack row and its files land
    // together or, after ROLLBACK, not at all.
    BoundStatements transaction(m_db->connectionName(), true);
    std::string problem;
    if (!transaction.Run("BEGIN", {})) {
        problem = transaction.error();
    } else if (!m_db->AddVisitPack(pack)) {
        problem = m_db->error();
    } else {
        problem = StorePackFiles(*m_db, m_dataFolder, pack.packPath);
    }
    // COMMIT runs only when every earlier step succeeded; a failed COMMIT is rolled back like any
    // other step.
    if (problem.empty() && !transaction.Run("COMMIT", {})) {
        problem = transaction.error();
    }
    if (!problem.empty()) {
        static_cast<void>(transaction.Run("ROLLBACK", {}));
        m_error = "the history database " + Where() + " did not take the visit pack: " + problem;
        return false;
    }
    return true;
}

bool UploadHistory::InsertUpload(const CatalogEntry& entry, bool fromUpload,
                                 std::string_view bytes) {
    if (!OnServer()) {
        return m_db->Insert(entry, fromUpload) || (m_error = m_db->error(), false);
    }
    // The row and the archive's bytes together, or neither.
    BoundStatements transaction(m_db->connectionName(), true);
    std::string problem;
    if (!transaction.Run("BEGIN", {})) {
        problem = transaction.error();
    } else if (problem = StoreArchiveBytes(*m_db, entry.serialNo, bytes); !problem.empty()) {
        problem = "the history database " + Where() + " did not take the archive: " + problem;
    } else if (!m_db->Insert(entry, fromUpload)) {
        problem = m_db->error();
    } else if (!transaction.Run("COMMIT", {})) {
        problem = transaction.error();
    }
    if (!problem.empty()) {
        static_cast<void>(transaction.Run("ROLLBACK", {}));
        m_error = problem;
        return false;
    }
    return true;
}

std::string UploadHistory::SendWaiting() {
    // The guard matters because CatchUp calls SendWaiting. Without it, the CatchUp run below would
    // send the same outbox again from inside itself.
    if (!OnServer() || m_sending) {
        return {};
    }
    const std::vector<OutboxEntry> entries = ReadOutbox(m_dataFolder);
    if (entries.empty()) {
        return {};
    }
    if (!Open()) {
        return m_error;
    }
    m_sending = true;
    // What only each upload knew, for the archives recorded together with an earlier one.
    std::map<std::string, CatalogEntry> known;
    for (const OutboxEntry& entry : entries) {
        if (!entry.isPack) {
            known.emplace(entry.upload.archivePath, entry.upload);
        }
    }
    std::vector<std::string> sent;
    std::string problem;
    for (const OutboxEntry& entry : entries) {
        if (entry.isPack) {
            // Packs and uploads go in outbox order, and the first failure stops the loop.
            if (!SendPack(entry.pack)) {
                problem = m_error;
                break;
            }
        } else {
            const std::string& path = entry.upload.archivePath;
            const std::string folder = path.substr(0, path.find('/'));
            const CatchUpResult caught =
                CatchUp(false, {}, known, {}, folder == path ? std::string() : folder);
            if (!caught.ok) {
                problem = caught.error;
                break;
            }
            // Read back by the outer CatchUp to count these archives in its added.
            m_sentUploads += caught.added;
        }
        // An entry is marked sent only after it succeeded. The failing entry and all after it stay
        // in the outbox in order.
        sent.push_back(entry.Key());
    }
    m_sending = false;
    // Runs even after a failure, removing only the entries sent before it.
    const std::string kept = RemoveFromOutbox(m_dataFolder, sent);
    return problem.empty() ? kept : problem;
}

std::string UploadHistory::WaitingSummary() const {
    return OnServer() ? OutboxSummary(m_dataFolder, Where()) : std::string();
}

ArchiveRead UploadHistory::ReadWorkingCopy(const std::string& archivePath) {
    ArchiveRead read = ReadArchive(m_dataFolder, archivePath);
    // Reads again only after the fetch reports success with "".
    if (!read.text && OnServer() && FetchArchiveCopy(archivePath).empty()) {
        read = ReadArchive(m_dataFolder, archivePath);
    }
    return read;
}

namespace {

bool InDataFolder(const std::filesystem::path& dataFolder, const std::string& path) {
    std::error_code error;
    // symlink_status counts a dangling link as present, so nothing is fetched over it. An error
    // reads as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(dataFolder / path, error));
}

} // namespace

std::string UploadHistory::FetchArchiveCopy(const std::string& archivePath) {
    // Nothing to fetch on SQLite or when the path already exists; Open is only needed when a fetch
    // will happen.
    if (!OnServer() || InDataFolder(m_dataFolder, archivePath)) {
        return {};
    }
    return Open() ? FetchArchive(*m_db, m_dataFolder, archivePath) : m_error;
}

std::string UploadHistory::FetchPackCopy(const std::string& packPath) {
    if (!OnServer() || InDataFolder(m_dataFolder, packPath)) {
        return {};
    }
    return Open() ? FetchPack(*m_db, m_dataFolder, packPath) : m_error;
}

// With an empty serial this covers every interlock Uploads returns. It counts each file fetched
// and stops at the first failure with m_error. On SQLite every file is skipped, and the result is
// 0.
std::optional<std::size_t> UploadHistory::FetchCopies(const std::string& serialNo) {
    const auto uploads = Uploads(serialNo);
    if (!uploads) {
        return std::nullopt;
    }
    std::size_t fetched = 0;
    // Collected so that each interlock's packs are listed and fetched once.
    std::set<std::string> serials;
    for (const CatalogEntry& upload : *uploads) {
        serials.insert(upload.serialNo);
        if (!OnServer() || InDataFolder(m_dataFolder, upload.archivePath)) {
            continue;
        }
        if (const std::string problem = FetchArchiveCopy(upload.archivePath); !problem.empty()) {
            m_error = problem;
            return std::nullopt;
        }
        ++fetched;
    }
    for (const std::string& serial : serials) {
        const auto packs = VisitPacks(serial);
        if (!packs) {
            return std::nullopt;
        }
        for (const VisitPackEntry& pack : *packs) {
            if (!OnServer() || InDataFolder(m_dataFolder, pack.packPath)) {
                continue;
            }
            if (const std::string problem = FetchPackCopy(pack.packPath); !problem.empty()) {
                m_error = problem;
                return std::nullopt;
            }
            ++fetched;
        }
    }
    return fetched;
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
    // Index 0 holds the older archive and 1 the newer one, in the order the hook receives them.
    PairComparison comparison;
    std::string texts[2];
    const std::string* archives[2] = {&olderArchive, &newerArchive};
    for (int i = 0; i < 2; ++i) {
        ArchiveRead read = ReadWorkingCopy(*archives[i]);
        if (!read.text) {
            // An unreadable archive ends the comparison with ok still false.
            comparison.error = "The archive " + read.error + " cannot be read.";
            return comparison;
        }
        texts[i] = std::move(*read.text);
        // A catalogued hash that differs only adds a warning, and the comparison still runs. When
        // the database cannot be opened, the check is skipped.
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
