// HistoryDatabase's service intervals and what the due list is worked out from.
#include "history/catalogue/BoundStatements.h"
#include "history/catalogue/HistoryDatabase.h"
#include "history/catalogue/UploadHistory.h"

#include <QString>
#include <charconv>

namespace pelmar41 {

std::optional<std::vector<ServiceFacts>> HistoryDatabase::AllServiceFacts() {
    BoundStatements statements(m_connection, m_postgres);
    // An interlock's visits are the packs made from its uploads.
    // Summed up once per table and joined (not asked again for each interlock): with thousands
    // of interlocks the list stays one pass over the uploads.
    // On a server, an interlock belongs to an office, which may have an interval of its own.
    const std::string officeDays = m_postgres ? "CAST(o.service_interval_days AS TEXT)" : "''";
    const std::string offices = m_postgres ? " LEFT JOIN interlocks i ON i.serial_no = u.serial_no"
                                             " LEFT JOIN offices o ON o.name = i.office"
                                           : "";
    const auto rows = statements.Run(
        "SELECT u.serial_no, u.first_upload, v.last_visit, CAST(s.days AS TEXT), c.value, " +
            officeDays +
            " FROM (SELECT serial_no, MIN(uploaded_utc) AS first_upload FROM uploads"
            "  GROUP BY serial_no) u"
            " LEFT JOIN (SELECT up.serial_no, MAX(p.made_utc) AS last_visit FROM visit_packs p"
            "  JOIN uploads up ON up.archive_path = p.archive_path GROUP BY up.serial_no) v"
            "  ON v.serial_no = u.serial_no"
            " LEFT JOIN service_intervals s ON s.serial_no = u.serial_no"
            " LEFT JOIN client_details c ON c.serial_no = u.serial_no AND c.field = 'driver'" +
            offices + " ORDER BY u.serial_no",
        {});
    if (!rows) {
        Fail("the history database " + m_where + " did not answer",
             QString::fromStdString(statements.error()));
        return std::nullopt;
    }
    std::vector<ServiceFacts> interlocks;
    for (const auto& row : *rows) {
        if (row.size() != 6) {
            continue;
        }
        const auto firstUpload = DayOfText(LocalTimeText(row[1], false));
        if (!firstUpload) {
            continue; // no upload time a day can be read from
        }
        ServiceFacts& facts = interlocks.emplace_back();
        facts.serialNo = row[0];
        facts.firstUpload = *firstUpload;
        if (!row[2].empty()) {
            facts.lastVisit = DayOfText(LocalTimeText(row[2], false));
        }
        int days = 0;
        if (!row[3].empty() &&
            std::from_chars(row[3].data(), row[3].data() + row[3].size(), days).ec == std::errc()) {
            facts.intervalDays = days;
        }
        facts.driver = row[4];
        if (!row[5].empty() &&
            std::from_chars(row[5].data(), row[5].data() + row[5].size(), days).ec == std::errc()) {
            facts.officeIntervalDays = days;
        }
    }
    return interlocks;
}

bool HistoryDatabase::SetServiceInterval(const std::string& serialNo, std::optional<int> days) {
    if (days && (*days < kMinServiceDays || *days > kMaxServiceDays)) {
        return Fail("a service interval is " + std::to_string(kMinServiceDays) + " to " +
                        std::to_string(kMaxServiceDays) + " days",
                    {});
    }
    if (!ClaimInterlock(serialNo)) {
        return false;
    }
    BoundStatements statements(m_connection, m_postgres);
    const auto done =
        days ? statements.Run("INSERT INTO service_intervals (serial_no, days)"
                              " VALUES (?, CAST(? AS INTEGER)) ON CONFLICT (serial_no)"
                              " DO UPDATE SET days = excluded.days",
                              {serialNo, std::to_string(*days)})
             : statements.Run("DELETE FROM service_intervals WHERE serial_no = ?", {serialNo});
    return done || Fail("the history database " + m_where + " did not keep the service interval",
                        QString::fromStdString(statements.error()));
}

} // namespace pelmar41
