// A pack's hidden folder while it is made: the hidden folders of packs that never finished are
// removed once a day old (a younger one belongs to a visit being made now), and a visits folder
// (or the serial number's folder above it) that is a symbolic link is refused with nothing
// written where it leads.
#include "visit/pack/PackFolder.h"

#include "tests/visit/VisitTestSupport.h"

#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FolderNames;

class PackFolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    fs::path Root() const { return m_dir.path().toStdString(); }
    fs::path Visits() const { return Root() / "P41A00000012345" / "visits"; }

    QTemporaryDir m_dir;
};

// A folder left in the visits folder, with something in it, last written `age` ago.
void LeaveFolder(const fs::path& folder, std::chrono::hours age) {
    fs::create_directories(folder);
    test::WriteRecordLines(folder / "P41A00000012345-monthly-2025-01.xlsx", {"half a workbook"});
    fs::last_write_time(folder, fs::file_time_type::clock::now() - age);
}

TEST_F(PackFolderTest, OnlyHiddenFoldersADayOldAreRemoved) {
    struct Left {
        const char* name;
        std::chrono::hours age;
        bool kept;
    };
    const std::vector<Left> left = {
        {".partial-making", 1h, true},   // a visit being made now, by another program
        {".partial-almost", 23h, true},  // still within its day
        {".partial-killed", 25h, false}, // the program was killed a day ago
        {".partial-old", 24h * 40, false},
        {"2025-01-02-1030", 24h * 40, true}, // a finished pack, however old
        {"partial-XXXXXX", 24h * 40, true},  // not hidden: not one of ours
    };
    for (const Left& folder : left) {
        LeaveFolder(Visits() / folder.name, folder.age);
    }
    const PartialPack pack(Visits());
    ASSERT_TRUE(pack.ok()) << pack.error();
    for (const Left& folder : left) {
        EXPECT_EQ(fs::exists(Visits() / folder.name), folder.kept) << folder.name;
    }
    EXPECT_TRUE(fs::is_directory(pack.path()));
    EXPECT_EQ(pack.path().parent_path(), Visits());
}

// The visits folder or the serial number's folder a link to a folder elsewhere: refused, and
// nothing is made there (nor are the hidden folders there removed).
TEST_F(PackFolderTest, AFolderThatIsALinkIsRefusedAndNothingIsWrittenWhereItLeads) {
    struct Case {
        const char* name;
        fs::path link;
    };
    const std::vector<Case> cases = {
        {"the visits folder", Visits()},
        {"the serial number's folder", Visits().parent_path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Root() / "P41A00000012345");
        const fs::path elsewhere = Root() / "elsewhere";
        fs::remove_all(elsewhere);
        LeaveFolder(elsewhere / ".partial-killed", 24h * 40);
        fs::create_directories(c.link.parent_path());
        fs::create_directory_symlink(elsewhere, c.link);

        const PartialPack pack(Visits());
        EXPECT_FALSE(pack.ok());
        EXPECT_NE(pack.error().find("it is a symbolic link"), std::string::npos) << pack.error();
        EXPECT_TRUE(pack.path().empty());
        EXPECT_EQ(FolderNames(elsewhere), std::vector<std::string>{".partial-killed"});
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
}

} // namespace
} // namespace pelmar41
