#include "history/catalogue/HistoryStore.h"

#include "history/catalogue/HistoryThread.h"
#include "platform/FileSystemCalls.h"

#include <QCoreApplication>
#include <QThread>
#include <optional>
#include <string>

namespace pelmar41 {
namespace {

// What tells two locations apart: the file and its busy timeout, or every part of the URL.
std::string KeyOf(const HistoryLocation& location) {
    if (const auto* sqlite = std::get_if<SqliteLocation>(&location)) {
        return "sqlite\n" + sqlite->file.native() + "\n" +
               std::to_string(sqlite->busyTimeout.count());
    }
    const auto& postgres = std::get<PostgresLocation>(location);
    std::string key = "postgres\n" + postgres.user + "\n" + postgres.host + "\n" +
                      std::to_string(postgres.port) + "\n" + postgres.database;
    for (const auto& [name, value] : postgres.options) {
        key += "\n" + name + "=" + value;
    }
    return key;
}

// The SQLite file as it is now. In WAL mode this connection's own writes go to the journal; the
// file changes at a checkpoint, after which the next operation opens it anew.
std::optional<FileIdentity> FileOf(const HistoryLocation& location) {
    if (const auto* sqlite = std::get_if<SqliteLocation>(&location)) {
        return FileIdentityOf(sqlite->file);
    }
    return std::nullopt;
}

struct KeptConnection {
    std::string key;
    std::optional<FileIdentity> file; // as this connection last left it
    std::shared_ptr<HistoryDatabase> db;
};

thread_local std::optional<KeptConnection> t_kept;
bool g_closedWithApplication = false; // the application's thread: its closing is arranged

void CloseApplicationThreadConnection() {
    CloseHistoryConnection();
    g_closedWithApplication = false;
}

// The application's thread and the history's thread keep a connection; both close it in time
// (before Qt SQL's drivers go with the application).
bool ThisThreadKeepsOne() {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return false;
    }
    if (QThread::currentThread() == application->thread()) {
        if (!g_closedWithApplication) {
            qAddPostRoutine(&CloseApplicationThreadConnection);
            g_closedWithApplication = true;
        }
        return true;
    }
    return HistoryThread::IsCurrent();
}

bool StillGood(const KeptConnection& kept, const std::string& key,
               const HistoryLocation& location) {
    return kept.key == key && kept.db->ok() && kept.db->error().empty() &&
           kept.file == FileOf(location) && kept.db->StillConnected();
}

} // namespace

HistoryConnection ConnectToHistory(const HistoryLocation& location) {
    const std::string key = KeyOf(location);
    if (t_kept && StillGood(*t_kept, key, location)) {
        return {t_kept->db, false};
    }
    CloseHistoryConnection();
    auto db = std::make_shared<HistoryDatabase>(location);
    if (db->ok() && ThisThreadKeepsOne()) {
        t_kept = KeptConnection{key, FileOf(location), db};
        // The file as this connection's own checkpoint leaves it is the file as it should be.
        db->AfterOwnCheckpoint([location, connection = db.get()] {
            if (t_kept && t_kept->db.get() == connection) {
                t_kept->file = FileOf(location);
            }
        });
    }
    return {std::move(db), true};
}

void CloseHistoryConnection() {
    t_kept.reset();
}

} // namespace pelmar41
