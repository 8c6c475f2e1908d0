// The two databases every catalogue test runs against: a SQLite file in the test's data folder
// and a database on the shared private PostgreSQL server.
#pragma once

#include "history/catalogue/HistoryLocation.h"
#include "tests/history/PgServer.h"

#include <QSqlDatabase>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace pelmar41::test {

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// A case's database by name, in a failure and in the list of tests.
inline void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::Sqlite ? "Sqlite" : "Postgres");
}

// A fresh, empty catalogue for the running test; skips the test when PostgreSQL cannot run here.
// A PostgreSQL database has the schema its administrator makes, unless `migrated` is false.
inline HistoryLocation FreshLocation(Backend backend, const std::filesystem::path& dataFolder,
                                     bool migrated = true) {
    if (backend == Backend::Sqlite) {
        return SqliteLocation{dataFolder / "history.sqlite"};
    }
    PgServer& server = PgServer::Shared();
    if (!server.problem().empty()) {
        ADD_FAILURE() << server.problem();
        return SqliteLocation{dataFolder / "history.sqlite"};
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("t_") + test->name();
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    }
    name.resize(std::min<std::size_t>(name.size(), 60));
    const ParsedLocation parsed = ParsePostgresUrl(server.NewDatabase(name, migrated));
    EXPECT_TRUE(parsed.location) << parsed.error;
    return parsed.location ? HistoryLocation(*parsed.location)
                           : HistoryLocation(SqliteLocation{dataFolder / "history.sqlite"});
}

// A plain Qt SQL connection to the catalogue, as another program (or an older version) would
// open it; the caller removes it by name.
inline QSqlDatabase RawConnection(const HistoryLocation& location, const char* name) {
    QSqlDatabase db;
    if (const auto* sqlite = std::get_if<SqliteLocation>(&location)) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(name));
        db.setDatabaseName(QString::fromStdString(sqlite->file.string()));
    } else {
        const auto& pg = std::get<PostgresLocation>(location);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromLatin1(name));
        db.setHostName(QString::fromStdString(pg.host));
        db.setPort(pg.port);
        db.setUserName(QString::fromStdString(pg.user));
        db.setDatabaseName(QString::fromStdString(pg.database));
    }
    return db;
}

} // namespace pelmar41::test
