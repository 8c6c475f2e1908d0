/*
 * Runs a statement with '?' placeholders and string values on a named Qt database connection,
 * returning every row as strings, or nullopt with m_error saying why. On SQLite it goes through
 * QSqlQuery with bound values. On PostgreSQL it takes the libpq connection from under Qt's driver
 * and calls PQexecParams itself, which also lets values and results travel as raw bytes. Each Run
 * and RunBytes clears the previous error before anything else.
 */
#include "history/catalogue/BoundStatements.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <libpq-fe.h>
#include <memory>

namespace pelmar41 {
namespace {

// libpq numbers its placeholders: "?" becomes $1, $2, ... (no statement here holds a "?" in a
// literal).
std::string Numbered(std::string_view statement) {
    // Example: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
    std::string numbered;
    int next = 0;
    for (const char c : statement) {
        if (c == '?') {
            numbered += '$' + std::to_string(++next);
        } else {
            numbered += c;
        }
    }
    return numbered;
}

// The libpq connection under Qt's PostgreSQL driver, or null.
PGconn* NativeConnection(const QSqlDatabase& db) {
    // Returns null when the connection name is unknown or the connection has no driver.
    if (!db.isValid() || db.driver() == nullptr) {
        return nullptr;
    }
    const QVariant handle = db.driver()->handle();
    // The driver names the type by its typedef or by the struct under it.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 &&
                              qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
        return nullptr;
    }
    // The variant holds the pointer itself, so its data is read as a PGconn*.
    return *static_cast<PGconn* const*>(handle.constData());
}

// Lets a unique_ptr release a PGresult with PQclear on every return path.
struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};

} // namespace

BoundStatements::BoundStatements(QString connection, bool postgres)
    : m_connection(std::move(connection)), m_postgres(postgres) {}

std::optional<BoundRows> BoundStatements::Run(std::string_view statement,
                                              std::initializer_list<std::string_view> values) {
    m_error.clear();
    const std::span<const std::string_view> all(values.begin(), values.size());
    return m_postgres ? RunPostgres(statement, all) : RunSqlite(statement, all);
}

std::optional<BoundRows> BoundStatements::Run(std::string_view statement,
                                              std::span<const std::string> values) {
    // These views point into the caller's strings, which stay alive for the whole call.
    const std::vector<std::string_view> views(values.begin(), values.end());
    m_error.clear();
    return m_postgres ? RunPostgres(statement, views) : RunSqlite(statement, views);
}

std::optional<BoundRows> BoundStatements::RunBytes(std::string_view statement,
                                                   std::initializer_list<std::string_view> values) {
    m_error.clear();
    // RunBytes is refused on SQLite; only the PostgreSQL path can pass lengths and the binary
    // format.
    if (!m_postgres) {
        m_error = "raw bytes are kept on a server only";
        return std::nullopt;
    }
    return RunPostgres(statement, std::span<const std::string_view>(values.begin(), values.size()),
                       true);
}

std::optional<BoundRows> BoundStatements::RunSqlite(std::string_view statement,
                                                    std::span<const std::string_view> values) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Forward-only, since the rows are read once, in order.
    query.setForwardOnly(true);
    if (!query.prepare(
            QString::fromUtf8(statement.data(), static_cast<qsizetype>(statement.size())))) {
        m_error = query.lastError().databaseText().toStdString();
        return std::nullopt;
    }
    // Values bind in the order of the '?'s, each one as text.
    for (const std::string_view value : values) {
        query.addBindValue(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    }
    if (!query.exec()) {
        m_error = query.lastError().databaseText().toStdString();
        return std::nullopt;
    }
    BoundRows rows;
    while (query.next()) {
        auto& row = rows.emplace_back();
        for (int column = 0; column < query.record().count(); ++column) {
            row.push_back(query.value(column).toString().toStdString());
        }
    }
    // An error while stepping through the rows shows only here, after next() has stopped.
    if (query.lastError().type() != QSqlError::NoError) {
        m_error = query.lastError().databaseText().toStdString();
        return std::nullopt;
    }
    return rows;
}

std::optional<BoundRows> BoundStatements::RunPostgres(std::string_view statement,
                                                      std::span<const std::string_view> values,
                                                      bool asBytes) {
    PGconn* connection = NativeConnection(QSqlDatabase::database(m_connection, false));
    if (connection == nullptr) {
        m_error = "no connection to the database";
        return std::nullopt;
    }
    // Text values end with a NUL for libpq.
    std::vector<std::string> texts(values.begin(), values.end());
    std::vector<const char*> pointers;
    for (const std::string& text : texts) {
        // These pointers aim into texts, which stays alive until PQexecParams has returned.
        pointers.push_back(text.c_str());
    }
    // As bytes: each value's length given, and the results in the binary format (for TEXT and
    // BYTEA, the bytes themselves).
    std::vector<int> lengths;
    for (const std::string& text : texts) {
        lengths.push_back(static_cast<int>(text.size()));
    }
    // Format 1 marks every value as binary. In text mode lengths and formats are not passed, and
    // libpq reads each value up to its NUL.
    const std::vector<int> formats(texts.size(), 1);
    const std::unique_ptr<PGresult, ResultFree> result(
        PQexecParams(connection, Numbered(statement).c_str(), static_cast<int>(pointers.size()),
                     nullptr, pointers.data(), asBytes ? lengths.data() : nullptr,
                     asBytes ? formats.data() : nullptr, asBytes ? 1 : 0));
    // A null result from PQexecParams counts as a fatal error, and its message then comes from the
    // connection.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The primary message only: a detail line may quote the row ("Failing row contains").
        const char* primary =
            result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        m_error = primary != nullptr ? primary : PQerrorMessage(connection);
        // Drops the trailing newline and spaces that libpq messages end with.
        while (!m_error.empty() && (m_error.back() == '\n' || m_error.back() == ' ')) {
            m_error.pop_back();
        }
        return std::nullopt;
    }
    BoundRows rows;
    const int columns = PQnfields(result.get());
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < columns; ++c) {
            // Lengths come from PQgetlength, so binary values that hold NUL bytes are copied
            // whole.
            row.emplace_back(PQgetvalue(result.get(), r, c),
                             static_cast<std::size_t>(PQgetlength(result.get(), r, c)));
        }
    }
    return rows;
}

} // namespace pelmar41
