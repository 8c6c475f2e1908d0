// The catalogue of uploads in a SQL database, through Qt SQL: QSQLITE for the file in the data
// folder, QPSQL for a shared PostgreSQL database. One schema and the same statements on both;
// every value is a bound parameter. The schema carries its version and is upgraded in place.
#pragma once

#include "history/catalogue/HistoryLocation.h"
#include "history/catalogue/HistoryTypes.h"
#include "history/catalogue/InterlockSearch.h"
#include "history/catalogue/ServiceDue.h"
#include "platform/PosixFiles.h"
#include "reports/engine/ClientDetails.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {

// The version of the schema this program writes (the SQLite history's; a server's is
// kServerSchemaVersion, which takes the same steps first).
inline constexpr int kHistorySchemaVersion = 6;

// What a connection may do to the schema: a program at work makes and upgrades its SQLite file,
// but only checks a server's schema; the administrator makes and upgrades a server's.
enum class SchemaUse { Work, Administer };

class HistoryDatabase {
public:
    // Connects (a SQLite file is created owner-only; a damaged one is kept aside under another
    // name and made anew) and upgrades the schema. ok() tells whether it worked.
    explicit HistoryDatabase(const HistoryLocation& location, SchemaUse use = SchemaUse::Work);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    bool ok() const { return m_ok; }
    // What went wrong last, in plain words (empty when nothing did).
    const std::string& error() const { return m_error; }
    // Said once on opening: a damaged SQLite file that was kept aside and made anew.
    const std::string& notice() const { return m_notice; }
    int schemaVersion() const { return m_schemaVersion; }
    bool onServer() const { return m_postgres; }
    // The session's role on a server ("" for SQLite): what the server records as who did it.
    const std::string& role() const { return m_role; }
    // On a server: gives a new interlock to the session's office (an interlock already known
    // keeps its office), before a row of it is written. False on an error.
    bool ClaimInterlock(const std::string& serialNo);
    // Qt SQL's name of the connection (for statements of the server's own tables).
    const QString& connectionName() const { return m_connection; }
    // Whether the connection still answers (a PostgreSQL server may have gone or restarted since
    // it was opened; a SQLite file is always at hand). Says nothing in error().
    [[nodiscard]] bool StillConnected();
    // Called each time this connection has written its journal into the SQLite file itself (after
    // a deletion): the file changed, by this connection's own hand.
    void AfterOwnCheckpoint(std::function<void()> call) { m_afterOwnCheckpoint = std::move(call); }
    // How many connections this process has opened so far (each one checks the schema).
    [[nodiscard]] static int ConnectionsOpened();

    // Archive path -> SHA-256 of every catalogued upload; nothing when the query failed. With a
    // folder ("P41A00000012345"), only the uploads whose archives lie in that folder of the data
    // folder (one interlock's), found through the catalogue's index.
    std::optional<std::map<std::string, std::string>> ArchiveHashes(const std::string& folder = {});
    // The catalogued upload of an archive.
    std::optional<CatalogEntry> Find(const std::string& archivePath);
    // The upload of serialNo catalogued just before the given one (by time, then path); nothing
    // when there is none. `failed` is set when the query failed.
    std::optional<CatalogEntry> Previous(const CatalogEntry& entry, bool& failed);
    // Adds the upload. An archive already catalogued is left as it is, except that the upload
    // itself (fromUpload) adds how it ended, units, port, login and version where they are
    // missing. False on an error.
    bool Insert(const CatalogEntry& entry, bool fromUpload);
    // The uploads of one interlock, newest first (all interlocks, by serial number, when empty).
    std::optional<std::vector<CatalogEntry>> Uploads(const std::string& serialNo);
    // Every interlock with its number of uploads, its last upload and its last comparison.
    std::optional<std::vector<InterlockSummary>> Interlocks();
    // Adds the pack of a service visit (a pack path is recorded once). False on an error.
    bool AddVisitPack(const VisitPackEntry& pack);
    // The visit packs of one interlock's uploads, newest first.
    std::optional<std::vector<VisitPackEntry>> VisitPacks(const std::string& serialNo);
    // Marks an archive or a pack (by its path in the data folder) as no longer matching what was
    // recorded, saying what; an empty `what` takes the mark away. False on an error.
    bool MarkIntegrity(const std::string& path, const std::string& what);
    // Every mark: path -> what.
    std::optional<std::map<std::string, std::string>> IntegrityMarks();

    // The client's details of an interlock (empty when none are kept); nothing when the query
    // failed. Defined in ClientDetailsStore.cpp.
    std::optional<ClientDetails> ClientDetailsOf(const std::string& serialNo);
    // Keeps the known fields of the details for the interlock, field by field in one
    // transaction. With `before` (the details as read earlier), only the fields changed from it
    // are written, and the save is refused when another program changed one of them meanwhile;
    // without, the details are made exactly these.
    bool SaveClientDetails(const std::string& serialNo, const ClientDetails& details,
                           const std::optional<ClientDetails>& before = std::nullopt);
    // Forgets the interlock's details; its uploads stay.
    bool DeleteClientDetails(const std::string& serialNo);

    // One page of the interlocks whose serial number or client's details hold the query's text,
    // by serial number, and how many match in all. Defined in InterlockSearch.cpp.
    std::optional<InterlockPage> FindInterlocks(const InterlockQuery& query);
    // What each interlock's next service is worked out from: its first upload, its newest visit
    // pack, its own interval and its driver. Defined in ServiceIntervals.cpp.
    std::optional<std::vector<ServiceFacts>> AllServiceFacts();
    // Gives the interlock its own service interval (kMinServiceDays..kMaxServiceDays); nothing
    // takes it away (the default applies again). False on an error.
    bool SetServiceInterval(const std::string& serialNo, std::optional<int> days);

private:
    bool Connect(const HistoryLocation& location);
    bool ConnectSqlite(const SqliteLocation& location);
    std::string SqliteName(const std::filesystem::path& file);
    bool ConnectPostgres(const PostgresLocation& location);
    bool PrepareSchema(SchemaUse use);
    // A damaged file set aside: what can still be read of it is copied into the new one, and the
    // notice says what was and what could not be.
    void CarryOverFrom(const std::filesystem::path& damaged);
    bool Fail(const std::string& what, const QString& detail);
    // After a deletion: SQLite's journal emptied into the file (which zeroes what is deleted) and
    // cut to nothing, so that no deleted value stays readable in the files.
    void WipeFreedSpace();
    void Disconnect();

    // The SQLite file's folder, held open while its path is not UTF-8 (the file is then reached
    // through it).
    std::optional<FileDescriptor> m_sqliteFolder;
    std::optional<std::filesystem::path> m_damagedCopy;
    QString m_connection;
    std::string m_where; // the location, for messages
    std::string m_role;
    bool m_postgres = false;
    bool m_ok = false;
    int m_schemaVersion = 0;
    std::function<void()> m_afterOwnCheckpoint;
    std::string m_error;
    std::string m_notice;
};

} // namespace pelmar41
