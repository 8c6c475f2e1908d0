// Statements whose values travel apart from their text. On SQLite through Qt SQL; on PostgreSQL
// through libpq's extended protocol on the connection Qt SQL opened, so that the server gets
// "... VALUES ($1, $2, $3)" and the values separately: a statement the server writes into its log
// (one that failed, with the default log_min_error_statement) never shows a value. Qt's own
// PostgreSQL driver sends bound values inside an EXECUTE statement's text, which the server logs.
#pragma once

#include <QString>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

using BoundRows = std::vector<std::vector<std::string>>;

class BoundStatements {
public:
    // The connection is Qt SQL's, by its name; postgres tells which of the two it is.
    BoundStatements(QString connection, bool postgres);

    // Runs a statement with "?" for each value, in order; its rows as texts (none for a statement
    // that gives no rows), or nothing on an error. The error is the database's primary message,
    // which names no value.
    std::optional<BoundRows> Run(std::string_view statement,
                                 std::initializer_list<std::string_view> values);

    std::optional<BoundRows> Run(std::string_view statement, std::span<const std::string> values);

    // On PostgreSQL only: every value and every column as raw bytes, so that a value may hold
    // any byte (BYTEA, or TEXT taken as it is). The columns must be TEXT or BYTEA.
    std::optional<BoundRows> RunBytes(std::string_view statement,
                                      std::initializer_list<std::string_view> values);

    const std::string& error() const { return m_error; }

private:
    std::optional<BoundRows> RunSqlite(std::string_view statement,
                                       std::span<const std::string_view> values);
    std::optional<BoundRows> RunPostgres(std::string_view statement,
                                         std::span<const std::string_view> values,
                                         bool asBytes = false);

    QString m_connection;
    bool m_postgres;
    std::string m_error;
};

} // namespace pelmar41
