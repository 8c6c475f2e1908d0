// The shared PostgreSQL catalogue: the password only from libpq's password file, a server that
// is not there, and a server that stops in the middle (the upload is saved and archived, says it
// was not recorded, and is recorded at the next start).
#include "history/catalogue/UploadHistory.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::DataFolderFixture;
using test::LogText;
using test::PgServer;

// A URL that cannot be parsed fails the test and yields an empty location, so the test can still
// go on to a failing connection.
PostgresLocation Location(const std::string& url) {
    const ParsedLocation parsed = ParsePostgresUrl(url);
    EXPECT_TRUE(parsed.location) << parsed.error;
    return parsed.location.value_or(PostgresLocation{});
}

TEST(PostgresCatalogue, ThePasswordComesFromThePasswordFileOnly) {
    PgServer& server = PgServer::Shared();
    ASSERT_EQ(server.problem(), "");
    const std::string url = server.NewDatabase("t_password");
    {
        // PGPASSFILE is unset only around the one connection and restored before any expectation,
        // so later tests still find the password.
        const std::string saved = server.PassFile();
        ::unsetenv("PGPASSFILE");
        const HistoryDatabase without(Location(url));
        ::setenv("PGPASSFILE", saved.c_str(), 1);
        EXPECT_FALSE(without.ok());
        EXPECT_NE(without.error().find("cannot reach the history database " + url),
                  std::string::npos)
            << without.error();
        EXPECT_NE(without.error().find("password"), std::string::npos) << without.error();
    }
    const HistoryDatabase with(Location(url));
    EXPECT_TRUE(with.ok()) << with.error();
    // The password must not appear in the error text.
    EXPECT_EQ(with.error().find(server.Password()), std::string::npos);
}

TEST(PostgresCatalogue, AServerThatIsNotThereIsSaidInPlainWords) {
    DataFolderFixture folder;
    // Nothing listens on port 5999 in an empty data folder. rfind at position 0 checks that the
    // error starts with this phrase.
    const HistoryDatabase nowhere(
        Location("postgresql://pelmar41@localhost:5999/none?host=" + folder.Path().string()));
    EXPECT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error().rfind("cannot reach the history database postgresql://", 0), 0u)
        << nowhere.error();
}

TEST(PostgresCatalogue, AServerStoppedMidwayLeavesTheUploadArchivedAndRecordedAtTheNextStart) {
    PgServer& server = PgServer::Shared();
    ASSERT_EQ(server.problem(), "");
    const std::string url = server.NewDatabase("t_stopped");
    DataFolderFixture folder;
    UploadHistory history(Location(url), folder.Path());
    const std::string first = folder.Archive("G1", 0, LogText("G1", {"2025-01-01 08:00:00"}));
    CatalogEntry upload;
    upload.archivePath = first;
    upload.ended = "finished";
    ASSERT_TRUE(history.Record(upload).recorded) << history.error();

    // The server is stopped before the second upload is recorded and restarted right after. The
    // check on restarted is left until after the other expectations, so other tests still get a
    // running server.
    ASSERT_TRUE(server.Stop());
    upload.archivePath = folder.Archive("G1", 10, LogText("G1", {"2025-01-01 08:00:00"}));
    const RecordResult lost = history.Record(upload);
    const bool restarted = server.Start();
    EXPECT_FALSE(lost.recorded);
    EXPECT_NE(lost.line.find("This upload was not recorded in the history"), std::string::npos)
        << lost.line;
    EXPECT_NE(lost.line.find("it is saved and archived. 1 upload waits to be sent to the history " +
                             url +
                             "; kept in this data folder, sent at the next start or the "
                             "next upload."),
              std::string::npos)
        << lost.line;
    // A failed record still leaves the archive on disk.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / upload.archivePath));
    ASSERT_TRUE(restarted);

    // A fresh UploadHistory plays the next start. CatchUp sends the one waiting upload, so exactly
    // one is added.
    UploadHistory nextStart(Location(url), folder.Path());
    const CatchUpResult caught = nextStart.CatchUp(false);
    EXPECT_TRUE(caught.ok) << caught.error;
    EXPECT_EQ(caught.added, 1u);
    const auto uploads = nextStart.Uploads("G1");
    ASSERT_TRUE(uploads);
    ASSERT_EQ(uploads->size(), 2u);
    // Uploads are newest first, so the front entry is the upload that waited.
    EXPECT_EQ(uploads->front().archivePath, upload.archivePath);
}

} // namespace
} // namespace pelmar41
