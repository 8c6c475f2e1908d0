// The SQLite catalogue when things go wrong: the file deleted, cut short, overwritten or a folder
// in its place, a link where it should be, the database locked by another program past the busy
// timeout, and two programs recording at once. The archives are the record: nothing is lost.
#include "tests/TestFiles.h"
#include "tests/history/HistoryFixture.h"
#include "history/catalogue/UploadHistory.h"
#include "history/catalogue/ArchiveFacts.h"
#include "history/catalogue/HistoryStore.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <array>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::DataFolderFixture;
using test::LogText;

std::size_t Catalogued(const fs::path& folder) {
    UploadHistory history(SqliteLocation{folder / "history.sqlite"}, folder);
    const auto uploads = history.Uploads("");
    return uploads ? uploads->size() : 0;
}

// Three uploads of two interlocks, recorded.
void RecordThree(DataFolderFixture& folder) {
    folder.Archive("F1", 0, LogText("F1", {"2025-01-01 08:00:00"}));
    folder.Archive("F1", 5, LogText("F1", {"2025-01-01 08:00:00", "2025-01-02 08:00:00"}));
    folder.Archive("F2", 7, LogText("F2", {"2025-03-01 08:00:00"}));
    UploadHistory history(SqliteLocation{folder.Path() / "history.sqlite"}, folder.Path());
    ASSERT_TRUE(history.CatchUp(false).ok) << history.error();
}

// A write of another program that was killed before its journal was folded back into the file:
// the -wal it leaves beside the file. Returns the journal's bytes.
std::string LeaveJournal(const fs::path& file) {
    std::string journal;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killed"));
        db.setDatabaseName(QString::fromStdString(file.string()));
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        for (const char* statement :
             {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0",
              "CREATE TABLE left_by_another (x)", "INSERT INTO left_by_another VALUES (1)"}) {
            EXPECT_TRUE(query.exec(QString::fromLatin1(statement))) << statement;
        }
        // Read while the connection is open: closing it folds the journal back and removes it.
        journal = test::ReadFile(file.string() + "-wal");
        EXPECT_FALSE(journal.empty());
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("killed"));
    return journal;
}

struct DamageCase {
    const char* name;
    // Damages the file; returns the bytes of the journal it left beside it ("" for none).
    std::string (*damage)(const fs::path& file);
    bool keptAside; // the damaged thing is kept under another name
    // The journal is kept aside with it (SQLite folds a journal into a file it can open, damaged
    // or not, before the damage shows).
    bool journalKeptAside = false;
};

TEST(SqliteCatalogue, ADeletedOrDamagedFileIsMadeAgainFromTheArchivesWithNothingLost) {
    const DamageCase cases[] = {
        {"deleted",
         [](const fs::path& file) {
             fs::remove(file);
             return std::string();
         },
         false},
        {"cut short",
         [](const fs::path& file) {
             fs::resize_file(file, fs::file_size(file) / 2);
             return std::string();
         },
         true},
        {"cut to its first bytes",
         [](const fs::path& file) {
             fs::resize_file(file, 50);
             return std::string();
         },
         true},
        {"overwritten",
         [](const fs::path& file) {
             test::WriteFile(file, std::string(8192, 'x'));
             return std::string();
         },
         true},
        {"overwritten, with a journal beside it",
         [](const fs::path& file) {
             const std::string journal = LeaveJournal(file);
             test::WriteFile(file, std::string(8192, 'x'));
             test::WriteFile(file.string() + "-wal", journal);
             return journal;
         },
         true},
        {"a folder in its place",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
             test::WriteFile(file / "something", "kept");
             return std::string();
         },
         true},
        {"a folder in its place, with its journal beside it",
         [](const fs::path& file) {
             const std::string journal = LeaveJournal(file);
             fs::remove(file);
             fs::create_directory(file);
             test::WriteFile(file.string() + "-wal", journal);
             return journal;
         },
         true, true},
    };
    for (const DamageCase& damage : cases) {
        SCOPED_TRACE(damage.name);
        DataFolderFixture folder;
        RecordThree(folder);
        const fs::path file = folder.Path() / "history.sqlite";
        ASSERT_EQ(Catalogued(folder.Path()), 3u);
        // The catalogue is closed (its WAL folded back) before the damage, as at the program's end.
        CloseHistoryConnection();
        const std::string journal = damage.damage(file);

        UploadHistory history(SqliteLocation{file}, folder.Path());
        ASSERT_TRUE(history.Open()) << history.error();
        EXPECT_EQ(history.notice().empty(), !damage.keptAside) << history.notice();
        const CatchUpResult caught = history.CatchUp(false);
        EXPECT_TRUE(caught.ok) << caught.error;
        EXPECT_EQ(caught.added, 3u);
        EXPECT_EQ(test::Count(history.Uploads("F1")), 2) << history.error();
        EXPECT_EQ(test::Count(history.Uploads("F2")), 1) << history.error();
        std::vector<std::string> kept;
        for (const std::string& name : test::FileNames(folder.Path())) {
            if (name.starts_with("history.sqlite.damaged-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                kept.push_back(name);
            }
        }
        ASSERT_EQ(kept.size(), damage.keptAside ? 1u : 0u);
        // The journal goes with the file it belongs to: beside the new file it would be read
        // into it. (Compared by their hashes: a failure does not print a database.)
        if (!journal.empty()) {
            EXPECT_NE(Sha256Hex(test::ReadFile(file.string() + "-wal")), Sha256Hex(journal));
        }
        if (damage.journalKeptAside) {
            EXPECT_EQ(Sha256Hex(test::ReadFile(folder.Path() / (kept.front() + "-wal"))),
                      Sha256Hex(journal));
        }
    }
}

TEST(SqliteCatalogue, TheFileIsOwnerOnlyAndALinkInItsPlaceIsNotFollowed) {
    DataFolderFixture folder;
    folder.Archive("P1", 0, LogText("P1", {}));
    const fs::path file = folder.Path() / "history.sqlite";
    test::WriteFile(file, "");
    ::chmod(file.c_str(), 0664); // an empty catalogue made by hand
    {
        UploadHistory history(SqliteLocation{file}, folder.Path());
        ASSERT_TRUE(history.CatchUp(false).ok) << history.error();
        for (const char* suffix : {"", "-wal"}) {
            struct stat status {};
            ASSERT_EQ(::stat((file.string() + suffix).c_str(), &status), 0) << suffix;
            EXPECT_EQ(status.st_mode & 0777, 0600u) << suffix;
        }
    }

    DataFolderFixture elsewhere;
    const fs::path target = elsewhere.Path() / "target";
    test::WriteFile(target, "not a database");
    fs::remove(file);
    fs::create_symlink(target, file);
    UploadHistory linked(SqliteLocation{file}, folder.Path());
    EXPECT_FALSE(linked.Open());
    EXPECT_NE(linked.error().find("is a symbolic link"), std::string::npos) << linked.error();
    EXPECT_EQ(test::ReadFile(target), "not a database");
    EXPECT_TRUE(fs::is_symlink(file));
}

QString Probe() {
    return QStringLiteral(PELMAR41_HISTORY_PROBE);
}

TEST(SqliteCatalogue, AnUploadThatFindsTheCatalogueLockedIsRecordedLater) {
    DataFolderFixture folder;
    const fs::path file = folder.Path() / "history.sqlite";
    ASSERT_TRUE(UploadHistory(SqliteLocation{file}, folder.Path()).Open());
    QProcess holder;
    holder.start(Probe(), {QStringLiteral("hold"), QString::fromStdString(file.string())});
    ASSERT_TRUE(holder.waitForStarted());
    // The other program holds the write lock once it says so.
    while (!holder.canReadLine() && holder.state() == QProcess::Running) {
        holder.waitForReadyRead(1000);
    }
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    const std::string archive = folder.Archive("L1", 0, LogText("L1", {"2025-01-01 08:00:00"}));
    SqliteLocation shortWait{file, std::chrono::milliseconds(100)};
    UploadHistory history(shortWait, folder.Path());
    CatalogEntry upload;
    upload.archivePath = archive;
    upload.ended = "finished";
    const RecordResult locked = history.Record(upload);
    EXPECT_FALSE(locked.recorded);
    EXPECT_NE(locked.line.find("This upload was not recorded in the history"), std::string::npos)
        << locked.line;
    EXPECT_NE(locked.line.find("will be recorded at the next start"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder.Path() / archive));

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_EQ(holder.exitCode(), 0);
    UploadHistory nextStart(SqliteLocation{file}, folder.Path());
    const CatchUpResult caught = nextStart.CatchUp(false);
    EXPECT_TRUE(caught.ok) << caught.error;
    EXPECT_EQ(caught.added, 1u);
}

// A window and `pelmar41 upload` recording into one data folder: each upload keeps what only it
// knew (its port), whichever program found its archive first.
// Programs that start at once on a new history file race to make it and to switch it to WAL;
// none of them may fail for it, and every upload is recorded under its own program's port.
TEST(SqliteCatalogue, ProgramsRecordAtOnceAndNothingIsLost) {
    DataFolderFixture folder;
    constexpr int kPrograms = 4;
    constexpr int kEach = 8;
    std::array<QStringList, kPrograms> archives;
    for (int i = 0; i < kPrograms * kEach; ++i) {
        const std::string serial = "C" + std::to_string(i % 4);
        archives[i % kPrograms] << QString::fromStdString(
            folder.Archive(serial, i, LogText(serial, {"2025-01-01 08:00:00"})));
    }
    std::array<QProcess, kPrograms> programs;
    for (int p = 0; p < kPrograms; ++p) {
        programs[p].start(Probe(), QStringList{QStringLiteral("record"),
                                               QString::fromStdString(folder.Path().string()),
                                               QStringLiteral("port-%1").arg(p)} +
                                       archives[p]);
    }
    for (QProcess& program : programs) {
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardOutput().toStdString()
                                         << program.readAllStandardError().toStdString();
    }
    UploadHistory history(SqliteLocation{folder.Path() / "history.sqlite"}, folder.Path());
    const auto uploads = history.Uploads("");
    ASSERT_TRUE(uploads);
    ASSERT_EQ(uploads->size(), static_cast<std::size_t>(kPrograms * kEach));
    for (const CatalogEntry& entry : *uploads) {
        int program = 0;
        while (program < kPrograms &&
               !archives[program].contains(QString::fromStdString(entry.archivePath))) {
            ++program;
        }
        EXPECT_EQ(entry.port, "port-" + std::to_string(program)) << entry.archivePath;
        EXPECT_EQ(entry.ended, "finished");
    }
}

} // namespace
} // namespace pelmar41
