// The window's start over a data folder: archives the history lacks are recorded (a data folder
// met for the first time), and a folder without archives gets no catalogue.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/history/HistoryFixture.h"
#include "history/catalogue/UploadHistory.h"
#include "history/ui/StartupHistoryFill.h"
#include "upload/link/LogFiles.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::LogText;

std::vector<std::string> CataloguedArchives(const std::filesystem::path& folder) {
    UploadHistory history(SqliteLocation{folder / "history.sqlite"}, folder);
    const auto uploads = history.Uploads("");
    std::vector<std::string> archives;
    for (const CatalogEntry& upload : uploads.value_or(std::vector<CatalogEntry>{})) {
        archives.push_back(upload.archivePath);
    }
    std::sort(archives.begin(), archives.end());
    return archives;
}

TEST(StartupFill, TheWindowsStartRecordsTheArchivesTheHistoryLacks) {
    test::DataFolderFixture folder;
    std::vector<std::string> archives = {
        folder.Archive("SF1", 0, LogText("SF1", {"2025-01-01 08:00:00"})),
        folder.Archive("SF1", 60, LogText("SF1", {"2025-01-01 08:00:00", "2025-01-02 08:00:00"})),
        folder.Archive("SF2", 30, LogText("SF2", {}))};
    std::sort(archives.begin(), archives.end());
    SetDataFolder(folder.Path());
    {
        CTavrinApp app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(CataloguedArchives(folder.Path()), archives);
    }
    // An upload made elsewhere since (by `pelmar41 upload`, not recorded): the next start adds it.
    archives.push_back(folder.Archive("SF2", 90, LogText("SF2", {"2025-02-01 08:00:00"})));
    std::sort(archives.begin(), archives.end());
    CTavrinApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(CataloguedArchives(folder.Path()), archives);
    SetDataFolder({});
}

TEST(StartupFill, NothingToRecordOpensNothing) {
    test::DataFolderFixture folder;
    const StartupFill fill = FillHistoryAtStart(nullptr, folder.Path());
    EXPECT_EQ(fill.recorded, 0u);
    EXPECT_TRUE(fill.problem.isEmpty()) << fill.problem.toStdString();
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "history.sqlite"));
}

} // namespace
} // namespace pelmar41
