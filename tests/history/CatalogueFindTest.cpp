// Finding interlocks, paging through them and what the due list is made from, on both databases:
// each field searched, a hostile text matched as it is written, page boundaries on a catalogue
// larger than a page, and each interlock's visits, interval and driver as the catalogue gives them.
#include "history/catalogue/HistoryDatabase.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::Backend;

CatalogEntry Entry(const std::string& serialNo, const std::string& uploadedUtc, int n = 0) {
    CatalogEntry e;
    e.serialNo = serialNo;
    e.uploadedUtc = uploadedUtc;
    e.archivePath = serialNo + "/" + serialNo + "-" + std::to_string(n) + ".ch";
    e.sha256 = std::string(64, 'a');
    e.records = 10 + n;
    e.ended = "finished";
    e.comparison.status = "nothing missing or changed";
    e.comparison.summary = std::to_string(n) + " new records";
    return e;
}

ClientDetails Details(const std::string& driver, const std::string& licence,
                      const std::string& vehicle) {
    ClientDetails details;
    details[ClientField::Driver] = driver;
    details[ClientField::Licence] = licence;
    details[ClientField::Vehicle] = vehicle;
    return details;
}

class CatalogueFind : public ::testing::TestWithParam<Backend> {
protected:
    HistoryDatabase& Db() {
        if (!m_db) {
            m_db.emplace(test::FreshLocation(GetParam(), m_folder.Path()));
        }
        return *m_db;
    }
    // The serial numbers the query finds, and how many it says match in all (-1: it failed).
    std::pair<std::vector<std::string>, std::int64_t> Found(const InterlockQuery& query) {
        const auto page = Db().FindInterlocks(query);
        if (!page) {
            ADD_FAILURE() << Db().error();
            return {{}, -1};
        }
        std::vector<std::string> serials;
        for (const InterlockRow& row : page->rows) {
            serials.push_back(row.summary.serialNo);
        }
        return {serials, page->total};
    }
    test::DataFolderFixture m_folder;
    std::optional<HistoryDatabase> m_db;
};

TEST_P(CatalogueFind, FindsByEachFieldAndMatchesQuotesPercentAndUnderscoreAsWritten) {
    ASSERT_TRUE(Db().ok()) << Db().error();
    for (const auto& [serial, details] : std::vector<std::pair<std::string, ClientDetails>>{
             {"P41A001", Details("Anna O'Brien", "L-100%", "AB_12 CD")},
             {"P41A002", Details("Bob Smith", "L-1000", "ABX12 CD")},
             {"Q77B003", Details("Zoë Ärger", "K\\9", "XY 99")},
             {"P41A004", ClientDetails{}}}) {
        ASSERT_TRUE(Db().Insert(Entry(serial, "2026-01-05T12:00:00Z"), false)) << Db().error();
        if (!details.Empty()) {
            ASSERT_TRUE(Db().SaveClientDetails(serial, details)) << Db().error();
        }
    }
    // Details kept for an interlock with no upload find nothing: the list is of the catalogue's.
    ASSERT_TRUE(Db().SaveClientDetails("NOUPLOAD", Details("Bob Smith", "", "")));

    struct Case {
        const char* what;
        SearchField field;
        std::string text;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases = {
        {"everything", SearchField::Any, "", {"P41A001", "P41A002", "P41A004", "Q77B003"}},
        {"serial, any case", SearchField::Any, "p41a00", {"P41A001", "P41A002", "P41A004"}},
        {"serial field", SearchField::SerialNo, "Q77", {"Q77B003"}},
        {"driver", SearchField::Driver, "smith", {"P41A002"}},
        {"driver field is no serial", SearchField::Driver, "P41", {}},
        {"driver in any field", SearchField::Any, "SMITH", {"P41A002"}},
        {"licence", SearchField::Licence, "l-1000", {"P41A002"}},
        {"vehicle", SearchField::Vehicle, "xy 9", {"Q77B003"}},
        {"non-ASCII driver", SearchField::Driver, "Zoë Ä", {"Q77B003"}},
        {"a quote", SearchField::Driver, "O'Brien", {"P41A001"}},
        {"percent is no wildcard", SearchField::Licence, "100%", {"P41A001"}},
        {"underscore is no wildcard", SearchField::Vehicle, "AB_12", {"P41A001"}},
        {"backslash as written", SearchField::Licence, "K\\9", {"Q77B003"}},
        {"a lone backslash", SearchField::Any, "\\", {"Q77B003"}},
        {"a lone percent", SearchField::Any, "%", {"P41A001"}},
        {"statement text", SearchField::Any, "'); DROP TABLE uploads; --", {}},
        {"no match", SearchField::Any, "nobody", {}},
    };
    for (const Case& c : cases) {
        const auto [found, total] = Found({c.text, c.field});
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(total, static_cast<std::int64_t>(c.found.size())) << c.what;
    }
    // The page tells each interlock's driver where it is known.
    const auto page = Db().FindInterlocks({"P41A00", SearchField::SerialNo});
    ASSERT_TRUE(page) << Db().error();
    ASSERT_EQ(page->rows.size(), 3u);
    EXPECT_EQ(page->rows[0].driver, "Anna O'Brien");
    EXPECT_EQ(page->rows[2].driver, "");
    EXPECT_EQ(test::Count(Db().Uploads("")), 4) << "the uploads are all still there";
}

// 450 interlocks: pages of 200 from the first row, the last page short, past the end nothing;
// each row sums up its interlock's uploads (count, newest, its comparison).
TEST_P(CatalogueFind, PagesThroughACatalogueLargerThanAPage) {
    ASSERT_TRUE(Db().ok()) << Db().error();
    for (int i = 0; i < 450; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "S%04d", i);
        ASSERT_TRUE(Db().Insert(Entry(serial, "2026-01-05T12:00:00Z", 1), false)) << Db().error();
    }
    ASSERT_TRUE(Db().Insert(Entry("S0201", "2026-02-05T12:00:00Z", 2), false));
    ASSERT_TRUE(Db().Insert(Entry("S0201", "2025-12-05T12:00:00Z", 3), false));

    struct PageCase {
        std::int64_t offset;
        std::size_t rows;
        const char* first;
        const char* last;
    };
    for (const PageCase& c :
         {PageCase{0, 200, "S0000", "S0199"}, PageCase{200, 200, "S0200", "S0399"},
          PageCase{400, 50, "S0400", "S0449"}, PageCase{449, 1, "S0449", "S0449"},
          PageCase{450, 0, "", ""}}) {
        InterlockQuery query;
        query.offset = c.offset;
        const auto [found, total] = Found(query);
        EXPECT_EQ(total, 450) << "offset " << c.offset;
        ASSERT_EQ(found.size(), c.rows) << "offset " << c.offset;
        if (c.rows > 0) {
            EXPECT_EQ(found.front(), c.first) << "offset " << c.offset;
            EXPECT_EQ(found.back(), c.last) << "offset " << c.offset;
        }
    }
    InterlockQuery second;
    second.offset = 200;
    const auto page = Db().FindInterlocks(second);
    ASSERT_TRUE(page) << Db().error();
    const InterlockSummary& s0201 = page->rows.at(1).summary;
    EXPECT_EQ(s0201.serialNo, "S0201");
    EXPECT_EQ(s0201.uploads, 3);
    EXPECT_EQ(s0201.lastUploadUtc, "2026-02-05T12:00:00Z");
    EXPECT_EQ(s0201.lastComparison, "2 new records");
    // A search pages the same way: 100 found, one page.
    const auto [found, total] = Found({"S01", SearchField::SerialNo});
    EXPECT_EQ(total, 100);
    ASSERT_EQ(found.size(), 100u);
    EXPECT_EQ(found.front(), "S0100");
}

// What the due list is made from: the first upload, the newest pack of any of the interlock's
// uploads, its own interval (set, changed, taken away) and its driver.
TEST_P(CatalogueFind, GivesEachInterlocksVisitsIntervalAndDriver) {
    ASSERT_TRUE(Db().ok()) << Db().error();
    // Noon UTC: the same day in the local time of any test machine.
    ASSERT_TRUE(Db().Insert(Entry("NEVER1", "2026-02-01T12:00:00Z", 1), false));
    ASSERT_TRUE(Db().Insert(Entry("NEVER1", "2026-02-20T12:00:00Z", 2), false));
    ASSERT_TRUE(Db().Insert(Entry("VISIT2", "2025-06-01T12:00:00Z", 1), false));
    ASSERT_TRUE(Db().Insert(Entry("VISIT2", "2026-01-01T12:00:00Z", 2), false));
    ASSERT_TRUE(
        Db().AddVisitPack({"VISIT2/VISIT2-1.ch", "VISIT2/visits/a", "m", "2025-06-01T12:30:00Z"}));
    ASSERT_TRUE(
        Db().AddVisitPack({"VISIT2/VISIT2-2.ch", "VISIT2/visits/b", "m", "2026-03-02T11:00:00Z"}));
    ASSERT_TRUE(Db().SaveClientDetails("VISIT2", Details("Bob Smith", "L1", "")));
    ASSERT_TRUE(Db().SetServiceInterval("VISIT2", 90)) << Db().error();
    ASSERT_TRUE(Db().SetServiceInterval("VISIT2", 14)) << Db().error(); // changed
    ASSERT_TRUE(Db().SetServiceInterval("NEVER1", 60)) << Db().error();
    ASSERT_TRUE(Db().SetServiceInterval("NEVER1", std::nullopt)) << Db().error(); // taken away
    for (const int days : {0, -5, 3651}) {
        EXPECT_FALSE(Db().SetServiceInterval("VISIT2", days)) << days;
        EXPECT_NE(Db().error().find("1 to 3650 days"), std::string::npos) << Db().error();
    }

    const auto facts = Db().AllServiceFacts();
    ASSERT_TRUE(facts) << Db().error();
    ASSERT_EQ(facts->size(), 2u);
    const ServiceFacts& never = (*facts)[0];
    EXPECT_EQ(never.serialNo, "NEVER1");
    EXPECT_EQ(DayText(never.firstUpload), "2026-02-01");
    EXPECT_FALSE(never.lastVisit);
    EXPECT_FALSE(never.intervalDays);
    EXPECT_EQ(never.driver, "");
    const ServiceFacts& visited = (*facts)[1];
    EXPECT_EQ(visited.serialNo, "VISIT2");
    ASSERT_TRUE(visited.lastVisit);
    EXPECT_EQ(DayText(*visited.lastVisit), "2026-03-02");
    EXPECT_EQ(visited.intervalDays, 14);
    EXPECT_EQ(visited.driver, "Bob Smith");

    const auto due = DueList(*facts, *DayOfText("2026-03-16"), 0);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].serialNo, "NEVER1"); // due 2026-03-03
    EXPECT_EQ(due[1].serialNo, "VISIT2"); // due 2026-03-16, today
    EXPECT_EQ(due[1].state, DueState::DueToday);
}

INSTANTIATE_TEST_SUITE_P(History, CatalogueFind,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), test::BackendName);

} // namespace
} // namespace pelmar41
