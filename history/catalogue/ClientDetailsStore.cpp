#include "history/catalogue/ClientDetailsStore.h"

#include "history/catalogue/HistoryDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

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

std::string WhyNot(HistoryDatabase& db) {
    return db.error().empty() ? std::string("the history database did not answer") : db.error();
}

} // namespace

std::optional<std::string> ClientValueProblem(ClientField field, const std::string& value) {
    if (value.size() > kClientValueMaxBytes) {
        return "the " + std::string(InfoOf(field).key) + " given is " +
               std::to_string(value.size()) + " bytes long; at most " +
               std::to_string(kClientValueMaxBytes) + " are kept";
    }
    return std::nullopt;
}

std::optional<ClientDetails> HistoryDatabase::ClientDetailsOf(const std::string& serialNo) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT field, value FROM client_details WHERE serial_no = ?"));
    query.addBindValue(Text(serialNo));
    if (!query.exec()) {
        Fail("the history database " + m_where + " did not answer", query.lastError().text());
        return std::nullopt;
    }
    ClientDetails details;
    while (query.next()) {
        // A field this program does not know (written by a newer one) is left alone.
        if (const auto field = ClientFieldNamed(query.value(0).toString().toStdString())) {
            details[*field] = query.value(1).toString().toStdString();
        }
    }
    return details;
}

bool HistoryDatabase::SaveClientDetails(const std::string& serialNo, const ClientDetails& details) {
    for (const ClientFieldInfo& info : kClientFields) {
        if (const auto problem = ClientValueProblem(info.field, details[info.field])) {
            return Fail("the client's details of " + serialNo + " were not kept: " + *problem, {});
        }
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const std::string what =
        "the history database " + m_where + " did not keep the client's details";
    if (!db.transaction()) {
        return Fail(what, db.lastError().text());
    }
    QSqlQuery query(db);
    const auto failed = [&] {
        Fail(what, query.lastError().text());
        db.rollback();
        return false;
    };
    query.prepare(QStringLiteral("DELETE FROM client_details WHERE serial_no = ?"));
    query.addBindValue(Text(serialNo));
    if (!query.exec()) {
        return failed();
    }
    query.prepare(
        QStringLiteral("INSERT INTO client_details (serial_no, field, value) VALUES (?, ?, ?)"));
    for (const ClientFieldInfo& info : kClientFields) {
        const std::string& value = details[info.field];
        if (value.empty()) {
            continue;
        }
        query.bindValue(0, Text(serialNo));
        query.bindValue(1, Text(info.key));
        query.bindValue(2, Text(value));
        if (!query.exec()) {
            return failed();
        }
    }
    return db.commit() || Fail(what, db.lastError().text());
}

bool HistoryDatabase::DeleteClientDetails(const std::string& serialNo) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM client_details WHERE serial_no = ?"));
    query.addBindValue(Text(serialNo));
    return query.exec() ||
           Fail("the history database " + m_where + " did not forget the client's details",
                query.lastError().text());
}

ClientDetailsRead LoadClientDetails(const HistoryLocation& location, const std::string& serialNo) {
    if (IsMissingFile(location)) {
        return {ClientDetails{}, {}};
    }
    HistoryDatabase db(location);
    if (!db.ok()) {
        return {std::nullopt, WhyNot(db)};
    }
    std::optional<ClientDetails> details = db.ClientDetailsOf(Interlock(serialNo));
    std::string error = details ? std::string() : WhyNot(db);
    return {std::move(details), std::move(error)};
}

std::string SaveClientDetails(const HistoryLocation& location, const std::string& serialNo,
                              const ClientDetails& details) {
    HistoryDatabase db(location);
    return db.ok() && db.SaveClientDetails(Interlock(serialNo), details) ? std::string()
                                                                         : WhyNot(db);
}

std::string DeleteClientDetails(const HistoryLocation& location, const std::string& serialNo) {
    if (IsMissingFile(location)) {
        return {};
    }
    HistoryDatabase db(location);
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
