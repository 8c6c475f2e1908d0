// The history of uploads of a data folder: the archives are the record, the catalogue an index
// of them. Every archive the catalogue lacks is recorded (an upload that could not be recorded
// when it was made, a catalogue deleted or damaged), oldest first, each compared with the upload
// of its interlock before it.
#pragma once

#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/HistoryLocation.h"
#include "history/catalogue/HistoryTypes.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelmar41 {

// done of total archives recorded so far.
using HistoryProgress = std::function<void(std::size_t done, std::size_t total)>;
// Asked before each archive: true stops the recording there (what is recorded stays).
using HistoryStop = std::function<bool()>;

struct [[nodiscard]] CatchUpResult {
    bool ok = true;
    std::size_t added = 0;
    // Catalogued archives whose bytes are no longer those recorded, and archives that could not
    // be read: each a sentence for the user.
    std::vector<std::string> problems;
    std::size_t withoutArchive = 0; // catalogued uploads whose archive is not in the data folder
    // With verify: archives and visit packs that no longer match what was recorded (each named
    // in problems).
    std::size_t changed = 0;
    std::string error;    // the database failed on the way (the rest waits)
    bool stopped = false; // stopped on request before the last archive
};

struct [[nodiscard]] RecordResult {
    bool recorded = false;
    std::string line; // the one line for the user
    // The comparison found records missing, changed, inserted or dated back: a warning, with
    // the records named one by one (the lines after `line`).
    bool findings = false;
    std::vector<DifferenceLine> differences;
    std::int64_t differing = 0; // records missing, changed, inserted or dated back
};

struct PairComparison {
    bool ok = false;
    ComparisonResult result;
    std::vector<std::string> warnings; // an archive changed since it was catalogued, ...
    std::string error;
};

class UploadHistory {
public:
    UploadHistory(HistoryLocation location, std::filesystem::path dataFolder,
                  CompareHook compare = &NotCompared);
    ~UploadHistory();

    // Connects (this thread's connection to the catalogue, kept from an earlier operation when it
    // can be: HistoryStore); false with error() when the database cannot be reached or set up.
    bool Open();
    const std::string& error() const { return m_error; }
    // A damaged SQLite file that was set aside on opening ("" when none).
    std::string notice() const;
    std::string Where() const { return Describe(m_location); }

    // Records the archives the catalogue lacks. `verify` also reads every catalogued archive and
    // reports the ones whose SHA-256 differs. `known` gives what only the upload itself knew (how
    // it ended, units, port, ...) for archives by their path. `stop` may end it early: the rest
    // is recorded the next time. With a folder ("P41A00000012345"), only the archives of that
    // folder (one interlock's) are looked at, and only their hashes read.
    CatchUpResult CatchUp(bool verify, const HistoryProgress& progress = {},
                          const std::map<std::string, CatalogEntry>& known = {},
                          const HistoryStop& stop = {}, const std::string& folder = {});
    // How many archives of the data folder the catalogue lacks; nothing when it cannot be read.
    std::optional<std::size_t> ArchivesToRecord();

    // Records a new upload whose archive is written (and any other archive of its interlock not
    // yet recorded; those of other interlocks wait for the next start's catch-up): the line tells
    // what the comparison with the interlock's previous upload found, or that the upload was not
    // recorded and will be at the next start.
    RecordResult Record(const CatalogEntry& upload);

    std::optional<std::vector<InterlockSummary>> Interlocks();
    std::optional<std::vector<CatalogEntry>> Uploads(const std::string& serialNo);
    // A page of the interlocks found (see HistoryDatabase::FindInterlocks).
    std::optional<InterlockPage> FindInterlocks(const InterlockQuery& query);
    // What the due list is worked out from, and an interlock's own service interval.
    std::optional<std::vector<ServiceFacts>> AllServiceFacts();
    bool SetServiceInterval(const std::string& serialNo, std::optional<int> days);

    // Records the pack of a visit (its folder inside the data folder) made from the upload of an
    // archive; false with error() when it could not be.
    bool RecordVisitPack(const VisitPackEntry& pack);
    // The visit packs of an interlock, newest first.
    std::optional<std::vector<VisitPackEntry>> VisitPacks(const std::string& serialNo);

    // Compares two archives of the data folder (the older first) through the hook.
    PairComparison Compare(const std::string& olderArchive, const std::string& newerArchive);

    // On a history server: sends what waits in the data folder's outbox (uploads and packs that
    // could not be sent when they were made), in order, each once. "" when nothing is left
    // waiting, else why the rest waits. Nothing to do for a SQLite history.
    std::string SendWaiting();
    // What waits to be sent, as a line for the agent ("" when nothing does).
    std::string WaitingSummary() const;
    // On a history server: brings the server's copies of an archive, or of a pack's files, into
    // the data folder when they are not there, checked against their SHA-256. "" when the copy
    // is there (or nothing was to be fetched: a SQLite history, a file already there), else why
    // not.
    std::string FetchArchiveCopy(const std::string& archivePath);
    std::string FetchPackCopy(const std::string& packPath);
    // Every archive and pack of an interlock (of every interlock the agent may see, when empty)
    // that the data folder lacks; the number of files fetched, or nothing with error().
    std::optional<std::size_t> FetchCopies(const std::string& serialNo);
    bool OnServer() const { return std::holds_alternative<PostgresLocation>(m_location); }

private:
    // Reads an archive of the data folder, fetching the server's copy first when it is missing.
    ArchiveRead ReadWorkingCopy(const std::string& archivePath);
    // Records a pack with its files on the server (one transaction); false with m_error.
    bool SendPack(const VisitPackEntry& pack);
    // Records an archive's row (and on a server its bytes, in one transaction).
    bool InsertUpload(const CatalogEntry& entry, bool fromUpload, std::string_view bytes);

    ComparisonResult CompareWithPrevious(const CatalogEntry& entry, std::string_view text,
                                         const std::pair<std::string, std::string>& lastRead);

    HistoryLocation m_location;
    std::filesystem::path m_dataFolder;
    CompareHook m_compare;
    // The records named by the comparisons of this session's recordings, by archive.
    std::map<std::string, std::vector<DifferenceLine>> m_differences;
    std::shared_ptr<HistoryDatabase> m_db; // this thread's connection (HistoryStore)
    bool m_openedHere = false;             // opened by this history: its notice is new
    std::string m_error;
    bool m_sending = false;        // the outbox is being sent
    std::size_t m_sentUploads = 0; // archives recorded from the outbox
};

// The relative path of an archive inside the data folder ('/' separated), or "" when it is not
// inside it.
std::string ArchivePathInFolder(const std::filesystem::path& dataFolder,
                                const std::filesystem::path& archive);

// The date of a UTC time "YYYY-MM-DDThh:mm:ssZ" in local time, "YYYY-MM-DD" (with the time when
// withTime), or the text itself when it is no such time.
std::string LocalTimeText(const std::string& utc, bool withTime);

} // namespace pelmar41
