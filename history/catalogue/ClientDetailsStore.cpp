#include "history/catalogue/ClientDetailsStore.h"

#include "history/catalogue/BoundStatements.h"
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/HistoryStore.h"
#include "upload/protocol/ShownText.h"

#include <cstdint>

namespace pelmar41 {
namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A SQLite catalogue that is not there yet: there is nothing to read, and reading makes none.
bool IsMissingFile(const HistoryLocation& location) {
    const auto* sqlite = std::get_if<SqliteLocation>(&location);
    std::error_code error;
    return sqlite != nullptr &&
           !std::filesystem::exists(std::filesystem::symlink_status(sqlite->file, error));
}

// The interlock as the catalogue names it: the header's serial number field without the spaces
// that fill it up (a log's serial number keeps them).
std::string Interlock(const std::string& serialNo) {
    const auto end = serialNo.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : serialNo.substr(0, end + 1);
}

// The details of the rows (field, value) of one interlock. A field this program does not know
// (written by a newer one) is left alone.
ClientDetails DetailsOfRows(const BoundRows& rows) {
    ClientDetails details;
    for (const auto& row : rows) {
        if (row.size() == 2) {
            if (const auto field = ClientFieldNamed(row[0])) {
                details[*field] = row[1];
            }
        }
    }
    return details;
}

// The key of an interlock's lock: its serial number's 32-bit FNV-1a hash. Two interlocks that
// share one only wait for each other.
std::int32_t InterlockLockKey(std::string_view serialNo) {
    std::uint32_t hash = 2166136261U;
    for (const char c : serialNo) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    return static_cast<std::int32_t>(hash);
}

std::string WhyNot(HistoryDatabase& db) {
    return db.error().empty() ? std::string("the history database did not answer") : db.error();
}

} // namespace

std::optional<std::string> ClientValueProblem(ClientField field, const std::string& value) {
    const std::string name = "the " + std::string(InfoOf(field).key) + " given";
    if (value.size() > kClientValueMaxBytes) {
        return name + " is " + std::to_string(value.size()) + " bytes long; at most " +
               std::to_string(kClientValueMaxBytes) + " are kept";
    }
    // Kept as it was given or not at all: never changed into something else on the way.
    if (!IsValidUtf8(value)) {
        return name + " is not valid UTF-8 text; it is not kept";
    }
    if (value.find('\0') != std::string::npos) {
        return name + " holds a NUL byte; it is not kept";
    }
    return std::nullopt;
}

std::optional<ClientDetails> HistoryDatabase::ClientDetailsOf(const std::string& serialNo) {
    BoundStatements statements(m_connection, m_postgres);
    const auto rows =
        statements.Run("SELECT field, value FROM client_details WHERE serial_no = ?", {serialNo});
    if (!rows) {
        Fail("the history database " + m_where + " did not answer", Text(statements.error()));
        return std::nullopt;
    }
    return DetailsOfRows(*rows);
}

bool HistoryDatabase::SaveClientDetails(const std::string& serialNo, const ClientDetails& details,
                                        const std::optional<ClientDetails>& before) {
    for (const ClientFieldInfo& info : kClientFields) {
        if (const auto problem = ClientValueProblem(info.field, details[info.field])) {
            return Fail("the client's details of " + serialNo + " were not kept: " + *problem, {});
        }
    }
    if (before && *before == details) {
        return true;
    }
    const std::string what =
        "the history database " + m_where + " did not keep the client's details";
    BoundStatements statements(m_connection, m_postgres);
    const auto failed = [&] {
        Fail(what, Text(statements.error()));
        statements.Run("ROLLBACK", {});
        return false;
    };
    // One save of an interlock's details at a time: SQLite's write lock, or on PostgreSQL a lock
    // of the interlock held until the end of the transaction. Reading and writing under it, no
    // save is lost and no statement fails on a race with another.
    if (m_postgres) {
        if (!statements.Run("BEGIN", {}) ||
            !statements.Run("SELECT pg_advisory_xact_lock(414101, ?)",
                            {std::to_string(InterlockLockKey(serialNo))})) {
            return failed();
        }
        if (!ClaimInterlock(serialNo)) {
            statements.Run("ROLLBACK", {});
            return false;
        }
    } else if (!statements.Run("BEGIN IMMEDIATE", {})) {
        return Fail(what, Text(statements.error()));
    }
    const auto rows =
        statements.Run("SELECT field, value FROM client_details WHERE serial_no = ?", {serialNo});
    if (!rows) {
        return failed();
    }
    const ClientDetails stored = DetailsOfRows(*rows);
    for (const ClientFieldInfo& info : kClientFields) {
        const std::string& value = details[info.field];
        const std::string& now = stored[info.field];
        // A field this save does not change is left as it is now.
        if (value == now || (before && value == (*before)[info.field])) {
            continue;
        }
        // Changed by another program since this one read it: its change is not overwritten.
        if (before && now != (*before)[info.field]) {
            statements.Run("ROLLBACK", {});
            return Fail("the client's details of " + serialNo +
                            " were not kept: another program changed the " + std::string(info.key) +
                            " meanwhile; read them again and repeat the change",
                        {});
        }
        const bool written =
            value.empty()
                ? statements
                      .Run("DELETE FROM client_details WHERE serial_no = ? AND field = ?",
                           {serialNo, info.key})
                      .has_value()
                : statements
                      .Run("INSERT INTO client_details (serial_no, field, value) VALUES (?, ?, ?)"
                           " ON CONFLICT (serial_no, field) DO UPDATE SET value = excluded.value",
                           {serialNo, info.key, value})
                      .has_value();
        if (!written) {
            return failed();
        }
    }
    if (!statements.Run("COMMIT", {})) {
        return failed();
    }
    WipeFreedSpace();
    return true;
}

bool HistoryDatabase::DeleteClientDetails(const std::string& serialNo) {
    BoundStatements statements(m_connection, m_postgres);
    if (!statements.Run("DELETE FROM client_details WHERE serial_no = ?", {serialNo})) {
        return Fail("the history database " + m_where + " did not forget the client's details",
                    Text(statements.error()));
    }
    WipeFreedSpace();
    // A server may show details that this role may not delete (a supervisor's view of an
    // office's interlock): what is still there is not said to be gone.
    const auto left =
        statements.Run("SELECT COUNT(*) FROM client_details WHERE serial_no = ?", {serialNo});
    if (!left || left->empty() || left->front().empty()) {
        return Fail("the history database " + m_where + " did not say what it kept",
                    Text(statements.error()));
    }
    if (left->front().front() != "0") {
        return Fail("the history database " + m_where + " kept the client's details of " +
                        serialNo + ": this login may read them but not delete them",
                    {});
    }
    return true;
}

ClientDetailsRead LoadClientDetails(const HistoryLocation& location, const std::string& serialNo) {
    if (IsMissingFile(location)) {
        return {ClientDetails{}, {}};
    }
    const std::shared_ptr<HistoryDatabase> connection = ConnectToHistory(location).db;
    HistoryDatabase& db = *connection;
    if (!db.ok()) {
        return {std::nullopt, WhyNot(db)};
    }
    std::optional<ClientDetails> details = db.ClientDetailsOf(Interlock(serialNo));
    std::string error = details ? std::string() : WhyNot(db);
    return {std::move(details), std::move(error)};
}

std::string SaveClientDetails(const HistoryLocation& location, const std::string& serialNo,
                              const ClientDetails& details) {
    const std::shared_ptr<HistoryDatabase> connection = ConnectToHistory(location).db;
    HistoryDatabase& db = *connection;
    return db.ok() && db.SaveClientDetails(Interlock(serialNo), details, std::nullopt)
               ? std::string()
               : WhyNot(db);
}

std::string SaveClientDetails(const HistoryLocation& location, const std::string& serialNo,
                              const ClientDetails& before, const ClientDetails& details) {
    const std::shared_ptr<HistoryDatabase> connection = ConnectToHistory(location).db;
    HistoryDatabase& db = *connection;
    return db.ok() && db.SaveClientDetails(Interlock(serialNo), details, before) ? std::string()
                                                                                 : WhyNot(db);
}

std::string DeleteClientDetails(const HistoryLocation& location, const std::string& serialNo) {
    if (IsMissingFile(location)) {
        return {};
    }
    const std::shared_ptr<HistoryDatabase> connection = ConnectToHistory(location).db;
    HistoryDatabase& db = *connection;
    return db.ok() && db.DeleteClientDetails(Interlock(serialNo)) ? std::string() : WhyNot(db);
}

ClientDetailsRead ClientDetailsFromHistory(const std::filesystem::path& dataFolder,
                                           const std::string& serialNo) {
    auto location = ChooseHistoryLocation(dataFolder, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&location)) {
        return {std::nullopt, *error};
    }
    return LoadClientDetails(std::get<HistoryLocation>(location), serialNo);
}

} // namespace pelmar41
