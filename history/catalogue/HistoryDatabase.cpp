/*
 * Keeps the catalogue of uploads in SQLite or PostgreSQL through Qt SQL. The constructor connects,
 * makes or upgrades the schema, and then carries rows over from a damaged SQLite file that
 * ConnectSqlite set aside. Each object has its own named Qt connection; every query looks it up by
 * m_connection, and Disconnect removes it. Reads give nothing and writes give false on failure,
 * with m_error set through Fail. On a server, the schema is only checked when used for work, each
 * upload first claims its interlock, and the recorded login is the session's role.
 */
#include "history/catalogue/HistoryDatabase.h"

#include "history/catalogue/BoundStatements.h"
#include "history/catalogue/PacksFoundAgain.h"
#include "history/catalogue/ServerSchema.h"
#include "platform/CalendarTime.h"
#include "platform/FileSystemCalls.h"
#include "upload/protocol/ShownText.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace pelmar41 {
namespace {

// Each schema version is reached from the one before by these statements (version 1 from
// nothing); a catalogue is upgraded in place, step by step, under a write lock.
struct SchemaStep {
    // The version this step reaches.
    int version;
    std::vector<const char*> statements;
};

const std::vector<SchemaStep>& SchemaSteps() {
    // PrepareSchema runs, in this order, every step above the version found, and then writes its
    // target version. On SQLite that target is kHistorySchemaVersion, so the last step and that
    // constant go together.
    static const std::vector<SchemaStep> steps = {
        {1,
         {"CREATE TABLE uploads ("
          " archive_path TEXT PRIMARY KEY,"
          " serial_no TEXT NOT NULL,"
          " uploaded_utc TEXT NOT NULL,"
          " sha256 TEXT NOT NULL,"
          " records INTEGER NOT NULL,"
          " first_record TEXT NOT NULL,"
          " last_record TEXT NOT NULL,"
          " ended TEXT NOT NULL,"
          " units TEXT NOT NULL,"
          " port TEXT NOT NULL,"
          " login TEXT NOT NULL,"
          " program_version TEXT NOT NULL)",
          "CREATE INDEX uploads_by_serial ON uploads (serial_no, uploaded_utc)"}},
        {2,
         {"ALTER TABLE uploads ADD COLUMN compare_status TEXT NOT NULL DEFAULT 'not compared'",
          "ALTER TABLE uploads ADD COLUMN compare_summary TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE uploads ADD COLUMN count_new INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE uploads ADD COLUMN count_missing INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE uploads ADD COLUMN count_changed INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE uploads ADD COLUMN count_inserted INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE uploads ADD COLUMN count_clock_back INTEGER NOT NULL DEFAULT 0"}},
        {3,
         {"CREATE TABLE visit_packs ("
          " pack_path TEXT PRIMARY KEY,"
          " archive_path TEXT NOT NULL,"
          " manifest_sha256 TEXT NOT NULL,"
          " made_utc TEXT NOT NULL)",
          "CREATE INDEX visit_packs_by_archive ON visit_packs (archive_path)"}},
        // The client's details of each interlock, one row per known field; apart from the
        // uploads, so that forgetting them leaves the uploads.
        {4,
         {"CREATE TABLE client_details ("
          " serial_no TEXT NOT NULL,"
          " field TEXT NOT NULL,"
          " value TEXT NOT NULL,"
          " PRIMARY KEY (serial_no, field))"}},
        // Archives and visit packs found no longer matching what was recorded, marked until
        // they match again.
        {5,
         {"CREATE TABLE integrity_marks ("
          " path TEXT PRIMARY KEY,"
          " what TEXT NOT NULL)"}},
        // Each interlock's own service interval, where it is not the default.
        {6, {"CREATE TABLE service_intervals (serial_no TEXT PRIMARY KEY, days INTEGER NOT NULL)"}},
    };
    return steps;
}

// The 19 columns of an upload, in the order in which BindEntry binds them and ReadEntry reads
// them; CarryOverFrom also counts them as 19.
constexpr const char* kColumns =
    "archive_path, serial_no, uploaded_utc, sha256, records, first_record, last_record, ended,"
    " units, port, login, program_version, compare_status, compare_summary, count_new,"
    " count_missing, count_changed, count_inserted, count_clock_back";

// Uploads of one second are in the order their archives were written: "X-...-152538.ch", then
// "-2.ch", ..., "-10.ch" (a longer name is a later one; among names of one length, the name tells).
constexpr const char* kNewestFirst = "LENGTH(archive_path) DESC, archive_path DESC";

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Text(const QVariant& value) {
    return value.toString().toStdString();
}

std::int32_t Int(const QVariant& value) {
    return static_cast<std::int32_t>(value.toLongLong());
}

// Binds in kColumns order: the four texts, the count of records, the nine texts up to the
// comparison's summary, then its five counts.
void BindEntry(QSqlQuery& query, const CatalogEntry& e) {
    for (const std::string* text : {&e.archivePath, &e.serialNo, &e.uploadedUtc, &e.sha256}) {
        query.addBindValue(Text(*text));
    }
    query.addBindValue(e.records);
    for (const std::string* text :
         {&e.firstRecord, &e.lastRecord, &e.ended, &e.units, &e.port, &e.login, &e.programVersion,
          &e.comparison.status, &e.comparison.summary}) {
        query.addBindValue(Text(*text));
    }
    const ComparisonResult& c = e.comparison;
    for (const std::int32_t count :
         {c.newRecords, c.missing, c.changed, c.inserted, c.clockSetBack}) {
        query.addBindValue(count);
    }
}

// Reads by position, so the query must select kColumns in its order.
CatalogEntry ReadEntry(const QSqlQuery& q) {
    CatalogEntry e;
    e.archivePath = Text(q.value(0));
    e.serialNo = Text(q.value(1));
    e.uploadedUtc = Text(q.value(2));
    e.sha256 = Text(q.value(3));
    e.records = Int(q.value(4));
    e.firstRecord = Text(q.value(5));
    e.lastRecord = Text(q.value(6));
    e.ended = Text(q.value(7));
    e.units = Text(q.value(8));
    e.port = Text(q.value(9));
    e.login = Text(q.value(10));
    e.programVersion = Text(q.value(11));
    e.comparison.status = Text(q.value(12));
    e.comparison.summary = Text(q.value(13));
    e.comparison.newRecords = Int(q.value(14));
    e.comparison.missing = Int(q.value(15));
    e.comparison.changed = Int(q.value(16));
    e.comparison.inserted = Int(q.value(17));
    e.comparison.clockSetBack = Int(q.value(18));
    return e;
}

// The local time as YYYYMMDD-HHMMSS, used as the suffix of a file set aside.
std::string LocalStamp() {
    const std::tm local = LocalCalendarTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves a damaged catalogue (and its journal) out of the way; nothing is deleted.
std::filesystem::path SetAside(const std::filesystem::path& file) {
    // A file "history.sqlite" becomes "history.sqlite.damaged-<stamp>", and its "-wal" and "-shm"
    // files move beside it with the same suffixes. A failed rename is ignored, and the new path is
    // returned all the same.
    const std::filesystem::path kept = file.string() + ".damaged-" + LocalStamp();
    std::error_code ignored;
    std::filesystem::rename(file, kept, ignored);
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path journal = file.string() + suffix;
        if (std::filesystem::exists(std::filesystem::symlink_status(journal, ignored))) {
            std::filesystem::rename(journal, kept.string() + suffix, ignored);
        }
    }
    return kept;
}

// Taken as damage: either of two native result codes, or a message saying the file is malformed or
// not a database.
bool IsDamage(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    const QString text = error.text();
    return code == QLatin1String("11") || code == QLatin1String("26") ||
           text.contains(QLatin1String("malformed")) ||
           text.contains(QLatin1String("not a database"));
}

// Another connection holds a lock the statement needed.
bool IsBusy(const QSqlError& error) {
    // Only the low byte is compared, which is SQLite's primary result code, so an extended code
    // built on busy or locked counts as busy too.
    const int primaryCode = error.nativeErrorCode().toInt() & 0xff;
    return primaryCode == 5 || primaryCode == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

// WAL lets a window and `pelmar41 upload` record at once; quick_check finds a file that was cut
// short or overwritten. In WAL mode, NORMAL keeps the file whole through a crash; a commit lost to
// a power cut comes back from its archive at the next start. secure_delete overwrites what a
// statement deletes or replaces with zeros, so that a forgotten client's detail is not left in a
// free part of a page.
bool SetUpSqliteConnection(QSqlQuery& query) {
    return query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
           query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) &&
           query.exec(QStringLiteral("PRAGMA secure_delete=ON")) &&
           query.exec(QStringLiteral("PRAGMA quick_check")) && query.next() &&
           query.value(0).toString() == QLatin1String("ok");
}

// Numbers the connections so that each object's Qt connection name is distinct; the count only
// grows.
std::atomic<int> g_connectionCount{0};

} // namespace

HistoryDatabase::HistoryDatabase(const HistoryLocation& location, SchemaUse use)
    : m_connection(QStringLiteral("pelmar41-history-%1").arg(++g_connectionCount)),
      m_where(Describe(location)) {
    // Both steps set m_error through Fail when they fail. The carry-over runs only once the new
    // file has its schema.
    m_ok = Connect(location) && PrepareSchema(use);
    if (m_ok && m_damagedCopy) {
        CarryOverFrom(*m_damagedCopy);
    }
}

void HistoryDatabase::CarryOverFrom(const std::filesystem::path& damaged) {
    // count is the number of columns listed in columns.
    struct Table {
        const char* name;
        const char* columns;
        std::size_t count;
        const char* what; // as the notice counts its rows
    };
    // The tables are copied in this order and reported in the notice in the same order.
    static const Table kTables[] = {
        {"client_details", "serial_no, field, value", 3, "fields of clients' details"},
        {"visit_packs", "pack_path, archive_path, manifest_sha256, made_utc", 4, "visit packs"},
        {"uploads", kColumns, 19, "uploads with how they ended and their comparisons"},
    };
    const QString connection = m_connection + QStringLiteral("-damaged");
    std::string carried;
    std::string lost;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // The damaged copy lies in the original's folder, so when that folder was opened for
        // names, the copy is reached the same way.
        source.setDatabaseName(QString::fromStdString(
            m_sqliteFolder && m_sqliteFolder->Get() >= 0
                ? FolderEntryPath(*m_sqliteFolder, damaged.filename().native())
                : damaged.native()));
        const bool opened = source.open();
        // Every row goes into the new file in one transaction, and a row that conflicts with one
        // already there is not written.
        BoundStatements target(m_connection, false);
        target.Run("BEGIN IMMEDIATE", {});
        for (const Table& table : kTables) {
            std::size_t rows = 0;
            bool whole = false;
            if (opened) {
                QSqlQuery query(source);
                query.setForwardOnly(true);
                // A table that the damaged file lacks or cannot read counts 0 rows and is named as
                // lost.
                if (query.exec(QStringLiteral("SELECT %1 FROM %2")
                                   .arg(QLatin1String(table.columns), QLatin1String(table.name)))) {
                    std::string placeholders;
                    for (std::size_t i = 0; i < table.count; ++i) {
                        placeholders += i == 0 ? "?" : ", ?";
                    }
                    const std::string insert = std::string("INSERT INTO ") + table.name + " (" +
                                               table.columns + ") VALUES (" + placeholders +
                                               ") ON CONFLICT DO NOTHING";
                    // Every value is carried across as text.
                    std::vector<std::string> values(table.count);
                    while (query.next()) {
                        for (std::size_t i = 0; i < table.count; ++i) {
                            values[i] = query.value(static_cast<int>(i)).toString().toStdString();
                        }
                        // Only rows that the insert took are counted.
                        rows += target.Run(insert, values) ? 1 : 0;
                    }
                    // A read that stopped on an error leaves the table not whole. With 40 rows
                    // taken first, the notice says "the uploads with how they ended and their
                    // comparisons after the first 40".
                    whole = query.lastError().type() == QSqlError::NoError;
                }
            }
            carried += (carried.empty() ? "" : ", ") + std::to_string(rows) + " " + table.what;
            if (!whole) {
                lost += std::string(lost.empty() ? "" : ", ") + "the " + table.what +
                        (rows == 0 ? "" : " after the first " + std::to_string(rows));
            }
        }
        target.Run("COMMIT", {});
    }
    QSqlDatabase::removeDatabase(connection);
    // The notice gives the count of every table, then what could not be read, or else that nothing
    // else was lost.
    m_notice += " Carried over from the damaged file: " + carried + ".";
    m_notice += lost.empty() ? std::string(" Nothing else was lost.")
                             : " Could not be read there: " + lost + ".";
    // Packs are found again from the data folder's visits folders, whatever the file still held.
    BoundStatements statements(m_connection, false);
    const auto known = statements.Run("SELECT pack_path FROM visit_packs", {});
    std::size_t added = 0;
    // Packs are looked for from the folder that holds the history file. A pack is added only when
    // its pack path is not yet recorded; those that match no archive are only counted.
    const PacksFound found = FindVisitPacks(damaged.parent_path());
    for (const VisitPackEntry& pack : found.packs) {
        const bool isKnown =
            known && std::any_of(known->begin(), known->end(), [&](const auto& row) {
                return !row.empty() && row[0] == pack.packPath;
            });
        added += !isKnown && AddVisitPack(pack) ? 1 : 0;
    }
    if (added > 0 || found.unmatched > 0) {
        m_notice += " Visit packs found again in the data folder's visits folders: " +
                    std::to_string(added) +
                    (found.unmatched == 0 ? std::string()
                                          : "; " + std::to_string(found.unmatched) +
                                                " more match no archive and are not recorded") +
                    ".";
    }
}

HistoryDatabase::~HistoryDatabase() {
    Disconnect();
}

// A SQLite connection counts as live once it is open; only a server is asked, with SELECT 1.
bool HistoryDatabase::StillConnected() {
    if (!m_ok || !m_postgres) {
        return m_ok;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return query.exec(QStringLiteral("SELECT 1")) && query.next();
}

int HistoryDatabase::ConnectionsOpened() {
    return g_connectionCount.load();
}

// The handle lives in its own scope so that it is released before removeDatabase, which Qt expects
// to be called with no handle to the connection in use.
void HistoryDatabase::Disconnect() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid()) {
            db.close();
        }
    }
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::removeDatabase(m_connection);
    }
}

namespace {

// What the database said, on one line, without the driver's own words ("QPSQL: Unable to
// connect", "QSQLITE: ..."), which add nothing to the database's message; alone, they are kept
// without their tag.
QString DatabaseSaid(const QString& detail) {
    // For example, "password authentication failed QPSQL: Unable to connect" keeps the text before
    // the tag, while "QPSQL: Unable to connect" alone keeps "Unable to connect". Only the first
    // tag is handled, and simplified() puts the result on one line.
    static const QRegularExpression driverTag(QStringLiteral("\\s*\\bQ(PSQL|SQLITE)\\b:?\\s*"));
    QString said = detail;
    if (const QRegularExpressionMatch match = driverTag.match(said); match.hasMatch()) {
        const QString before = said.left(match.capturedStart()).trimmed();
        said = before.isEmpty() ? said.mid(match.capturedEnd()) : before;
    }
    return said.simplified();
}

} // namespace

// Always returns false, so that a caller can write "return done || Fail(...)". An empty detail
// leaves only the words of what.
bool HistoryDatabase::Fail(const std::string& what, const QString& detail) {
    m_error = what;
    const std::string text = DatabaseSaid(detail).toStdString();
    if (!text.empty()) {
        m_error += ": " + text;
    }
    return false;
}

void HistoryDatabase::WipeFreedSpace() {
    if (m_postgres) {
        return; // the server keeps dead rows until VACUUM reuses their space (see the README)
    }
    // The journal still holds the pages as they were before; copied into the file and cut to
    // nothing it holds none. Readers that are between statements do not stop it; one in the middle
    // of a read is waited for up to the busy timeout.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The checkpoint's result is not checked; the hook is called after it either way.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (m_afterOwnCheckpoint) {
        m_afterOwnCheckpoint();
    }
}

bool HistoryDatabase::Connect(const HistoryLocation& location) {
    if (const auto* sqlite = std::get_if<SqliteLocation>(&location)) {
        return ConnectSqlite(*sqlite);
    }
    return ConnectPostgres(std::get<PostgresLocation>(location));
}

std::string HistoryDatabase::SqliteName(const std::filesystem::path& file) {
    // Qt SQL takes a file name as text: a path whose bytes are not UTF-8 would be changed on the
    // way. The file is then reached through a descriptor of its folder; SQLite itself takes names
    // as bytes and finds its journal files beside it the same way.
    if (IsValidUtf8(file.native()) || !IsValidUtf8(file.filename().native())) {
        return file.native();
    }
    m_sqliteFolder.emplace(OpenFolderForNames(file.parent_path()));
    return m_sqliteFolder->Get() < 0 ? file.native()
                                     : FolderEntryPath(*m_sqliteFolder, file.filename().native());
}

bool HistoryDatabase::ConnectSqlite(const SqliteLocation& location) {
    const std::string where = "the history file " + location.file.string();
    // Two attempts: a damaged file is set aside after the first, and the second makes a new file
    // in its place. A file still damaged after that ends in the failure below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const OwnerOnlyFile prepared = PrepareOwnerOnlyFile(location.file);
        const OwnerOnlyFileState state = prepared.state;
        // A link or a failed preparation ends at once, while NotAFile counts as damage without
        // opening anything.
        if (state == OwnerOnlyFileState::Link) {
            return Fail(where + " is a symbolic link; the history is not written through it", {});
        }
        if (state == OwnerOnlyFileState::Failed) {
            return Fail("cannot open " + where,
                        QString::fromLocal8Bit(std::strerror(prepared.error)));
        }
        bool damaged = state == OwnerOnlyFileState::NotAFile;
        if (!damaged) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(QString::fromStdString(SqliteName(location.file)));
            db.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(location.busyTimeout.count()));
            if (!db.open()) {
                return Fail("cannot open " + where, db.lastError().text());
            }
            QSqlQuery query(db);
            // SQLite answers "database is locked" at once, without waiting, while another program
            // switches a new file to WAL or recovers it; that lasts moments, so the set-up is tried
            // again until the busy timeout has passed.
            const auto giveUp = std::chrono::steady_clock::now() + location.busyTimeout;
            bool ready = false;
            // Only a busy error is tried again, every 10 ms until giveUp; a success or any other
            // error ends the loop.
            while (!(ready = SetUpSqliteConnection(query)) && IsBusy(query.lastError()) &&
                   std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (ready) {
                return true;
            }
            // A set-up that stopped with no error means quick_check did not answer "ok", which
            // counts as damage as well.
            damaged = IsDamage(query.lastError()) || query.lastError().type() == QSqlError::NoError;
            if (!damaged) {
                return Fail("cannot use " + where, query.lastError().text());
            }
            // The query and the handle are dropped before Disconnect, so that the connection can
            // be removed before the file is set aside.
            query = QSqlQuery();
            db = QSqlDatabase();
            Disconnect();
        }
        if (attempt == 0) {
            // Only on the first attempt are the damaged file and its journal files moved aside and
            // the notice written; the constructor then carries rows over from that copy.
            const std::filesystem::path kept = SetAside(location.file);
            m_damagedCopy = kept;
            m_notice = "The history file " + location.file.string() +
                       " was damaged; it is kept as " + kept.string() +
                       " and the history is made again from the archives.";
        }
    }
    return Fail(where + " is damaged and could not be made anew", {});
}

bool HistoryDatabase::ConnectPostgres(const PostgresLocation& location) {
    m_postgres = true;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    // An invalid handle means Qt could not load its PostgreSQL driver.
    if (!db.isValid()) {
        return Fail("cannot reach the history database " + m_where +
                        ": the PostgreSQL driver of Qt is not installed (libqt6sql6-psql)",
                    {});
    }
    db.setHostName(Text(location.host));
    db.setPort(location.port);
    db.setDatabaseName(Text(location.database));
    db.setUserName(Text(location.user));
    // The values were checked when the URL was read: no spaces, quotes or backslashes.
    // PostgreSQL's notices ("already exists, skipping") are not for the user.
    QStringList options{QStringLiteral("options='-c client_min_messages=warning'")};
    // connect_timeout=10 is added only when the URL sets none; the URL's own options follow,
    // joined by ';'.
    if (!location.options.contains("connect_timeout")) {
        options << QStringLiteral("connect_timeout=10");
    }
    for (const auto& [key, value] : location.options) {
        options << Text(key + "=" + value);
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        return Fail("cannot reach the history database " + m_where, db.lastError().text());
    }
    QSqlQuery role(db);
    // SELECT current_user shows that the session answers, and it gives the role.
    if (!role.exec(QStringLiteral("SELECT current_user")) || !role.next()) {
        return Fail("the history database " + m_where + " did not answer", role.lastError().text());
    }
    // The role is kept for Insert, which records it as the login.
    m_role = role.value(0).toString().toStdString();
    return true;
}

bool HistoryDatabase::PrepareSchema(SchemaUse use) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const std::string where = "the history database " + m_where;
    // Work on a server only checks the schema; any other use makes or upgrades the server's schema
    // below.
    if (m_postgres && use == SchemaUse::Work) {
        // The server's schema is its administrator's: checked, never changed here.
        const std::string problem = CheckServerSchema(m_connection, m_where, m_schemaVersion);
        return problem.empty() || Fail(problem, {});
    }
    const int target = m_postgres ? kServerSchemaVersion : kHistorySchemaVersion;
    // A SQLite file already at the current version needs no write lock; anything else, including a
    // failed read, goes through the transaction below.
    if (!m_postgres) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) && query.next() &&
            query.value(0).toInt() == kHistorySchemaVersion) {
            m_schemaVersion = kHistorySchemaVersion;
            return true;
        }
    }
    // Made or upgraded by one program at a time.
    QSqlQuery query(db);
    const auto run = [&](const QString& statement) {
        return query.exec(statement) || Fail("cannot set up " + where, query.lastError().text());
    };
    // The advisory lock is held until the transaction ends, and BEGIN IMMEDIATE takes SQLite's
    // write lock at once, so only one program at a time makes or upgrades the schema.
    if (m_postgres) {
        if (!run(QStringLiteral("BEGIN")) ||
            !run(QStringLiteral("SELECT pg_advisory_xact_lock(414100)"))) {
            return false;
        }
    } else if (!run(QStringLiteral("BEGIN IMMEDIATE"))) {
        return false;
    }
    // rollBack leaves m_error as the failed statement set it, and returns false.
    const auto rollBack = [&] {
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    if (!run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) ||
        !run(QStringLiteral("SELECT MAX(version) FROM schema_version"))) {
        return rollBack();
    }
    // An empty schema_version gives a NULL maximum, which reads as 0, so every step runs from
    // version 1.
    const int found = query.next() ? query.value(0).toInt() : 0;
    if (found > target) {
        rollBack();
        return Fail(where + " was made by a newer Pelmar41 (schema " + std::to_string(found) +
                        "; this one knows schema " + std::to_string(target) + ")",
                    {});
    }
    // For example, with version 3 found, steps 4, 5 and 6 run in that order.
    for (const SchemaStep& step : SchemaSteps()) {
        if (step.version <= found) {
            continue;
        }
        for (const char* statement : step.statements) {
            if (!run(QString::fromLatin1(statement))) {
                return rollBack();
            }
        }
    }
    // On a server, its own statements for the version found follow the common steps.
    if (m_postgres) {
        for (const std::string& statement : ServerSchemaStatements(found)) {
            if (!run(QString::fromStdString(statement))) {
                return rollBack();
            }
        }
    }
    // schema_version is left with exactly one row, the target version.
    if (!run(QStringLiteral("DELETE FROM schema_version"))) {
        return rollBack();
    }
    // On a server the row also holds kOldestClientOfServerSchema, which is put into the text of
    // the statement.
    query.prepare(m_postgres ? QStringLiteral("INSERT INTO schema_version (version, oldest_client)"
                                              " VALUES (?, %1)")
                                   .arg(kOldestClientOfServerSchema)
                             : QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
    query.addBindValue(target);
    if (!query.exec()) {
        Fail("cannot set up " + where, query.lastError().text());
        return rollBack();
    }
    if (!run(QStringLiteral("COMMIT"))) {
        return rollBack();
    }
    m_schemaVersion = target;
    return true;
}

std::optional<std::map<std::string, std::string>>
HistoryDatabase::ArchiveHashes(const std::string& folder) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    bool ran = false;
    // An empty folder gives every archive.
    if (folder.empty()) {
        ran = query.exec(QStringLiteral("SELECT archive_path, sha256 FROM uploads"));
    } else {
        // The paths "folder/..." are those from "folder/" up to "folder0" ('0' follows '/'): a
        // range of the primary key's index.
        ran = query.prepare(QStringLiteral("SELECT archive_path, sha256 FROM uploads"
                                           " WHERE archive_path >= ? AND archive_path < ?"));
        // For the folder "visits" the range runs from "visits/" to "visits0", so "visits-old/x"
        // stays out: '-' sorts below '/'.
        query.addBindValue(QString::fromStdString(folder + "/"));
        query.addBindValue(QString::fromStdString(folder + "0"));
        ran = ran && query.exec();
    }
    if (!ran) {
        Fail("the history database " + m_where + " did not answer", query.lastError().text());
        return std::nullopt;
    }
    // The archive path is the primary key, so each path appears once.
    std::map<std::string, std::string> hashes;
    while (query.next()) {
        hashes.emplace(Text(query.value(0)), Text(query.value(1)));
    }
    return hashes;
}

// Gives nothing both when the archive is not recorded and when the query fails; only a failure
// sets m_error.
std::optional<CatalogEntry> HistoryDatabase::Find(const std::string& archivePath) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT %1 FROM uploads WHERE archive_path = ?")
                      .arg(QLatin1String(kColumns)));
    query.addBindValue(Text(archivePath));
    if (!query.exec()) {
        Fail("the history database " + m_where + " did not answer", query.lastError().text());
        return std::nullopt;
    }
    if (!query.next()) {
        return std::nullopt;
    }
    return ReadEntry(query);
}

// failed tells a failed query apart from there being no earlier upload, since both give nothing.
std::optional<CatalogEntry> HistoryDatabase::Previous(const CatalogEntry& entry, bool& failed) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The earlier uploads of the same serial number are those with an earlier time, or the same
    // time and a shorter archive path, or the same length and a smaller path; the first of them,
    // newest first, is the one just before. For "-10.ch", the upload of the same second named
    // "-9.ch" is found.
    query.prepare(QStringLiteral("SELECT %1 FROM uploads WHERE serial_no = ? AND"
                                 " (uploaded_utc < ? OR (uploaded_utc = ? AND"
                                 " (LENGTH(archive_path) < ? OR (LENGTH(archive_path) = ? AND"
                                 " archive_path < ?))))"
                                 " ORDER BY uploaded_utc DESC, %2 LIMIT 1")
                      .arg(QLatin1String(kColumns), QLatin1String(kNewestFirst)));
    query.addBindValue(Text(entry.serialNo));
    query.addBindValue(Text(entry.uploadedUtc));
    query.addBindValue(Text(entry.uploadedUtc));
    const auto length = static_cast<qlonglong>(QString::fromStdString(entry.archivePath).size());
    query.addBindValue(length);
    query.addBindValue(length);
    query.addBindValue(Text(entry.archivePath));
    failed = !query.exec();
    if (failed) {
        Fail("the history database " + m_where + " did not answer", query.lastError().text());
        return std::nullopt;
    }
    if (!query.next()) {
        return std::nullopt;
    }
    return ReadEntry(query);
}

bool HistoryDatabase::Insert(const CatalogEntry& entry, bool fromUpload) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Another program may have found the archive first and recorded what it tells: the upload
    // that wrote it adds what only it knew.
    const QLatin1String onConflict(
        fromUpload ? "DO UPDATE SET ended = excluded.ended, units = excluded.units,"
                     " port = excluded.port, login = excluded.login,"
                     " program_version = excluded.program_version WHERE uploads.ended = ''"
                   : "DO NOTHING");
    query.prepare(QStringLiteral("INSERT INTO uploads (%1) VALUES"
                                 " (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                 " ON CONFLICT (archive_path) %2")
                      .arg(QLatin1String(kColumns), onConflict));
    // On a server the interlock is claimed before its upload row is written, and a refused claim
    // writes nothing.
    if (m_postgres) {
        if (!ClaimInterlock(entry.serialNo)) {
            return false;
        }
        // On a server, who recorded an upload is the session's role, which the server knows.
        CatalogEntry recorded = entry;
        recorded.login = m_role;
        BindEntry(query, recorded);
    } else {
        BindEntry(query, entry);
    }
    return query.exec() || Fail("the history database " + m_where + " did not take the upload",
                                query.lastError().text());
}

// Does nothing on SQLite. On a server, an interlock already claimed is left as it is, and a
// refused insert fails through Fail with the statement's error.
bool HistoryDatabase::ClaimInterlock(const std::string& serialNo) {
    if (!m_postgres) {
        return true;
    }
    // A statement of its own: the row written next is checked against what it sees.
    BoundStatements statements(m_connection, true);
    return statements
               .Run("INSERT INTO interlocks (serial_no, office) VALUES (?, pelmar41_office())"
                    " ON CONFLICT (serial_no) DO NOTHING",
                    {serialNo})
               .has_value() ||
           Fail("the history database " + m_where + " did not take the interlock",
                QString::fromStdString(statements.error()));
}

// An empty serial number lists every upload, by serial number and then newest first; otherwise it
// lists that interlock's uploads, newest first.
std::optional<std::vector<CatalogEntry>> HistoryDatabase::Uploads(const std::string& serialNo) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (serialNo.empty()) {
        query.prepare(QStringLiteral("SELECT %1 FROM uploads"
                                     " ORDER BY serial_no, uploaded_utc DESC, %2")
                          .arg(QLatin1String(kColumns), QLatin1String(kNewestFirst)));
    } else {
        query.prepare(QStringLiteral("SELECT %1 FROM uploads WHERE serial_no = ?"
                                     " ORDER BY uploaded_utc DESC, %2")
                          .arg(QLatin1String(kColumns), QLatin1String(kNewestFirst)));
        query.addBindValue(Text(serialNo));
    }
    if (!query.exec()) {
        Fail("the history database " + m_where + " did not answer", query.lastError().text());
        return std::nullopt;
    }
    std::vector<CatalogEntry> entries;
    while (query.next()) {
        entries.push_back(ReadEntry(query));
    }
    return entries;
}

std::optional<std::vector<InterlockSummary>> HistoryDatabase::Interlocks() {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // The subquery takes one column of the interlock's newest upload, in the same newest-first
    // order as Uploads; it is filled in twice, for the summary and for the status.
    const QString last =
        QStringLiteral("(SELECT l.%1 FROM uploads l WHERE l.serial_no = u.serial_no"
                       " ORDER BY l.uploaded_utc DESC, LENGTH(l.archive_path) DESC,"
                       " l.archive_path DESC LIMIT 1)");
    if (!query.exec(QStringLiteral("SELECT u.serial_no, COUNT(*), MAX(u.uploaded_utc), %1, %2"
                                   " FROM uploads u GROUP BY u.serial_no ORDER BY u.serial_no")
                        .arg(last.arg(QLatin1String("compare_summary")),
                             last.arg(QLatin1String("compare_status"))))) {
        Fail("the history database " + m_where + " did not answer", query.lastError().text());
        return std::nullopt;
    }
    std::vector<InterlockSummary> interlocks;
    while (query.next()) {
        InterlockSummary summary;
        summary.serialNo = Text(query.value(0));
        summary.uploads = Int(query.value(1));
        summary.lastUploadUtc = Text(query.value(2));
        summary.lastComparison = Text(query.value(3));
        // As in ComparisonText, the last upload's status stands in when its summary is empty.
        if (summary.lastComparison.empty()) {
            summary.lastComparison = Text(query.value(4));
        }
        interlocks.push_back(std::move(summary));
    }
    return interlocks;
}

// A comparison that reads neither text and gives a default-made ComparisonResult.
ComparisonResult NotCompared(std::string_view /*previousText*/, std::string_view /*newText*/) {
    return {};
}

// A pack already recorded under its pack path is left as it was.
bool HistoryDatabase::AddVisitPack(const VisitPackEntry& pack) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("INSERT INTO visit_packs (pack_path, archive_path, manifest_sha256,"
                       " made_utc) VALUES (?, ?, ?, ?) ON CONFLICT (pack_path) DO NOTHING"));
    for (const std::string* text :
         {&pack.packPath, &pack.archivePath, &pack.manifestSha256, &pack.madeUtc}) {
        query.addBindValue(Text(*text));
    }
    return query.exec() || Fail("the history database " + m_where + " did not take the visit pack",
                                query.lastError().text());
}

bool HistoryDatabase::MarkIntegrity(const std::string& path, const std::string& what) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // An empty what clears the mark; otherwise the mark is set, or its text replaced.
    if (what.empty()) {
        query.prepare(QStringLiteral("DELETE FROM integrity_marks WHERE path = ?"));
        query.addBindValue(Text(path));
    } else {
        query.prepare(QStringLiteral("INSERT INTO integrity_marks (path, what) VALUES (?, ?)"
                                     " ON CONFLICT (path) DO UPDATE SET what = excluded.what"));
        query.addBindValue(Text(path));
        query.addBindValue(Text(what));
    }
    return query.exec() || Fail("the history database " + m_where + " did not take the mark",
                                query.lastError().text());
}

// Maps each marked path to the text of its mark.
std::optional<std::map<std::string, std::string>> HistoryDatabase::IntegrityMarks() {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT path, what FROM integrity_marks"))) {
        Fail("the history database " + m_where + " did not answer", query.lastError().text());
        return std::nullopt;
    }
    std::map<std::string, std::string> marks;
    while (query.next()) {
        marks[Text(query.value(0))] = Text(query.value(1));
    }
    return marks;
}

std::optional<std::vector<VisitPackEntry>>
HistoryDatabase::VisitPacks(const std::string& serialNo) {
    // Only packs whose archive is recorded as an upload of that serial number are listed, newest
    // made first, and by pack path, largest first, among packs with the same made time.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT p.archive_path, p.pack_path, p.manifest_sha256, p.made_utc FROM visit_packs p"
        " JOIN uploads u ON u.archive_path = p.archive_path WHERE u.serial_no = ?"
        " ORDER BY p.made_utc DESC, p.pack_path DESC"));
    query.addBindValue(Text(serialNo));
    if (!query.exec()) {
        Fail("the history database " + m_where + " did not answer", query.lastError().text());
        return std::nullopt;
    }
    std::vector<VisitPackEntry> packs;
    while (query.next()) {
        packs.push_back({Text(query.value(0)), Text(query.value(1)), Text(query.value(2)),
                         Text(query.value(3))});
    }
    return packs;
}

} // namespace pelmar41
