// HistoryDatabase::FindInterlocks: a page of the interlocks whose serial number or client's
// details hold a text. The text is a person's data: it travels as a bound value only, and its
// '%', '_' and '\' are matched as they are written.
#include "history/catalogue/InterlockSearch.h"

#include "history/catalogue/BoundStatements.h"
#include "history/catalogue/HistoryDatabase.h"

#include <QString>
#include <charconv>

namespace pelmar41 {

std::string ContainsPattern(std::string_view text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

namespace {

// The statements' fixed parts: "i" is the set of interlocks (one row per serial number).
constexpr std::string_view kInterlockSet = "(SELECT DISTINCT serial_no FROM uploads) i";
constexpr std::string_view kSerialMatches = "LOWER(i.serial_no) LIKE LOWER(?) ESCAPE '\\'";
constexpr std::string_view kFieldMatches =
    "EXISTS (SELECT 1 FROM client_details c WHERE c.serial_no = i.serial_no AND c.field = ?"
    " AND LOWER(c.value) LIKE LOWER(?) ESCAPE '\\')";
constexpr std::string_view kSearchedFieldMatches =
    "EXISTS (SELECT 1 FROM client_details c WHERE c.serial_no = i.serial_no"
    " AND c.field IN ('driver', 'licence', 'vehicle')"
    " AND LOWER(c.value) LIKE LOWER(?) ESCAPE '\\')";

// The WHERE clause of a query (from the fixed parts only) and its values, in order.
std::string Condition(const InterlockQuery& query, std::vector<std::string>& values) {
    if (query.text.empty()) {
        return {};
    }
    const std::string pattern = ContainsPattern(query.text);
    const auto field = [&](std::string_view key) {
        values.emplace_back(key);
        values.push_back(pattern);
        return " WHERE " + std::string(kFieldMatches);
    };
    switch (query.field) {
    case SearchField::SerialNo:
        values.push_back(pattern);
        return " WHERE " + std::string(kSerialMatches);
    case SearchField::Driver:
        return field("driver");
    case SearchField::Licence:
        return field("licence");
    case SearchField::Vehicle:
        return field("vehicle");
    case SearchField::Any:
        break;
    }
    values.push_back(pattern);
    values.push_back(pattern);
    return " WHERE " + std::string(kSerialMatches) + " OR " + std::string(kSearchedFieldMatches);
}

std::int64_t Number(const std::string& text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::optional<InterlockPage> HistoryDatabase::FindInterlocks(const InterlockQuery& query) {
    BoundStatements statements(m_connection, m_postgres);
    std::vector<std::string> values;
    const std::string condition = Condition(query, values);
    const auto failed = [&] {
        Fail("the history database " + m_where + " did not answer",
             QString::fromStdString(statements.error()));
        return std::nullopt;
    };
    const auto count =
        statements.Run("SELECT COUNT(*) FROM " + std::string(kInterlockSet) + condition, values);
    if (!count || count->size() != 1 || count->front().empty()) {
        return failed();
    }
    InterlockPage page;
    page.offset = std::max<std::int64_t>(0, query.offset);
    page.total = Number(count->front().front());
    // The page's serial numbers are chosen first, then each summed up through the index of its
    // uploads: only the page's uploads are read.
    const std::string last = "(SELECT l.compare_%1 FROM uploads l WHERE l.serial_no = p.serial_no"
                             " ORDER BY l.uploaded_utc DESC, LENGTH(l.archive_path) DESC,"
                             " l.archive_path DESC LIMIT 1)";
    const auto lastOf = [&](const char* column) {
        return QString::fromStdString(last).arg(QLatin1String(column)).toStdString();
    };
    const std::string statement =
        "SELECT p.serial_no, (SELECT COUNT(*) FROM uploads n WHERE n.serial_no = p.serial_no),"
        " (SELECT MAX(m.uploaded_utc) FROM uploads m WHERE m.serial_no = p.serial_no), " +
        lastOf("summary") + ", " + lastOf("status") +
        ", (SELECT d.value FROM client_details d WHERE d.serial_no = p.serial_no"
        " AND d.field = 'driver') FROM (SELECT i.serial_no FROM " +
        std::string(kInterlockSet) + condition +
        " ORDER BY i.serial_no LIMIT CAST(? AS INTEGER) OFFSET CAST(? AS INTEGER)) p"
        " ORDER BY p.serial_no";
    values.push_back(std::to_string(std::max<std::int64_t>(0, query.limit)));
    values.push_back(std::to_string(page.offset));
    const auto rows = statements.Run(statement, values);
    if (!rows) {
        return failed();
    }
    for (const auto& row : *rows) {
        if (row.size() != 6) {
            continue;
        }
        InterlockRow& shown = page.rows.emplace_back();
        shown.summary.serialNo = row[0];
        shown.summary.uploads = static_cast<std::int32_t>(Number(row[1]));
        shown.summary.lastUploadUtc = row[2];
        shown.summary.lastComparison = row[3].empty() ? row[4] : row[3];
        shown.driver = row[5];
    }
    return page;
}

} // namespace pelmar41
