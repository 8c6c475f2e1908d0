// Where the catalogue of uploads lives: a SQLite file in the data folder, or a PostgreSQL database
// named by a URL (postgresql://user@host:port/dbname). The password never appears here: libpq
// takes it from its own places (~/.pgpass, PGPASSFILE).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace pelmar41 {

struct SqliteLocation {
    std::filesystem::path file;
    std::chrono::milliseconds busyTimeout{5000};
};

struct PostgresLocation {
    std::string user;
    std::string host; // a host name, or an absolute socket folder; "" for libpq's default
    int port = -1;    // -1: libpq's default
    std::string database;
    // libpq options from the URL's query (sslmode, ...), and sslmode=require added for a host that
    // is not this machine unless the URL names an sslmode.
    std::map<std::string, std::string> options;
    std::string display; // the URL as shown in messages (it never holds a password)
};

using HistoryLocation = std::variant<SqliteLocation, PostgresLocation>;

// The location as a user reads it: the file's path or the URL.
std::string Describe(const HistoryLocation& location);

struct ParsedLocation {
    std::optional<PostgresLocation> location;
    std::string error; // why the URL was refused
};

// Parses postgresql://[user@][host][:port]/dbname[?option=value&...]. Refused: a password in the
// URL, options other than libpq's connection and TLS options, values with characters that could
// change the meaning of the connection string.
ParsedLocation ParsePostgresUrl(const std::string& url);

// The history database this run was told to use, for the commands whose own options do not carry
// it (`pelmar41 upload --database URL`): taken before the setting. Said once, at the start.
void UseHistoryDatabaseForThisRun(const std::string& url);

// The catalogue of dataFolder: `url` when given (from --database), else the database this run was
// told to use, else the setting History/Database, else <dataFolder>/history.sqlite. Needs a
// QCoreApplication for the settings.
std::variant<HistoryLocation, std::string>
ChooseHistoryLocation(const std::filesystem::path& dataFolder,
                      const std::optional<std::string>& url);

// True for a connection that stays on this machine: a socket folder (also libpq's default, when
// PGHOST names none else), the name localhost, or a literal loopback address (127.x.y.z, ::1).
// Every other host is reached over TLS unless the address names an sslmode.
bool IsLocalHost(const std::string& host);

} // namespace pelmar41
