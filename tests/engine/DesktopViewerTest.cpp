// Showing a workbook: the export kept and named when no spreadsheet application is installed,
// owner-only files removed with the program or a day later.
#include "reports/engine/DesktopViewer.h"

#include "tests/engine/XlsxDump.h"

#include <QDir>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pelmar41 {
namespace {

TEST(DesktopViewerTest, WithoutASpreadsheetApplicationTheExportIsKept) {
    QTemporaryDir work;
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toLocal8Bit()); // neither soffice nor xdg-open
    WorkbookModel workbook({{"Report", SheetLayout{}}});
    workbook.Sheet(1)->SetText({1, 1}, "kept");
    const ShowResult result = ShowWorkbookOnDesktop(workbook, work.path().toStdString(), "Report");
    qputenv("PATH", savedPath);

    EXPECT_FALSE(result.shown);
    EXPECT_NE(result.error.find(result.path), std::string::npos) << result.error;
    EXPECT_EQ(QFileInfo(QString::fromStdString(result.path)).dir(), QDir(work.path()));
    const test::DumpedWorkbook read = test::ReadXlsx(result.path);
    ASSERT_TRUE(read.error.empty()) << read.error;
    ASSERT_NE(read.Sheet("Report"), nullptr);
    EXPECT_EQ(read.Sheet("Report")->Text("A1"), "kept");
}

// A shown workbook holds a client's data: only its owner may read it, and it goes when the program
// removes the shown workbooks.
TEST(DesktopViewerTest, ShownWorkbooksAreTheOwnersAndGoWhenRemoved) {
    QTemporaryDir work;
    QTemporaryDir applications;
    {
        QFile opener(QDir(applications.path()).filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 0\n");
        opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", applications.path().toLocal8Bit()); // an opener that shows nothing
    const WorkbookModel workbook({{"Report", SheetLayout{}}});
    std::vector<std::string> shown;
    for (int i = 0; i < 2; ++i) {
        const ShowResult result =
            ShowWorkbookOnDesktop(workbook, work.path().toStdString(), "Report");
        EXPECT_TRUE(result.shown) << result.error;
        shown.push_back(result.path);
    }
    qputenv("PATH", savedPath);
    for (const std::string& path : shown) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600U) << path;
    }
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(), 2);
    RemoveShownWorkbooks();
    EXPECT_TRUE(QDir(work.path()).isEmpty());
}

// Files of shown reports that a run could not remove go a day later; nothing else in the
// folder does.
TEST(DesktopViewerTest, StaleShownWorkbooksAreRemoved) {
    namespace fs = std::filesystem;
    QTemporaryDir work;
    const fs::path folder = work.path().toStdString();
    const auto now = fs::file_time_type::clock::now();
    struct Case {
        const char* name;
        std::chrono::hours age;
        bool link;
        bool removed;
    };
    const Case cases[] = {
        {"Montyly Summary-a1B2c3.xlsx", std::chrono::hours(25), false, true},
        {"Compliance Assessment-ZZZZZZ.xlsx", std::chrono::hours(24 * 30), false, true},
        {"Montyly Summary-d4E5f6.xlsx", std::chrono::hours(23), false, false}, // still shown
        {"Montyly Summary-x.xlsx", std::chrono::hours(48), false, false},
        {"Montyly Summary-a1B2c3.xlsx.bak", std::chrono::hours(48), false, false},
        {"Budget-a1B2c3.xlsx", std::chrono::hours(48), false, false},
        {"Montyly Summary-link00.xlsx", std::chrono::hours(48), true, false},
    };
    std::ofstream(folder / "target.xlsx") << "not ours";
    for (const Case& test : cases) {
        const fs::path path = folder / test.name;
        if (test.link) {
            fs::create_symlink(folder / "target.xlsx", path);
        } else {
            std::ofstream(path) << "report";
            fs::last_write_time(path, now - test.age);
        }
    }
    const std::array<std::string_view, 2> bases = {"Montyly Summary", "Compliance Assessment"};
    EXPECT_EQ(RemoveStaleWorkbooks(folder.string(), bases,
                                   std::chrono::system_clock::now() - std::chrono::hours(24)),
              2);
    for (const Case& test : cases) {
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / test.name)), !test.removed) << test.name;
    }
    EXPECT_TRUE(fs::exists(folder / "target.xlsx"));
}

TEST(DesktopViewerTest, UnwritableWorkFolderIsAnError) {
    const WorkbookModel workbook({});
    const ShowResult result = ShowWorkbookOnDesktop(workbook, "/nonexistent-folder", "Report");
    EXPECT_FALSE(result.shown);
    EXPECT_TRUE(result.path.empty());
    EXPECT_NE(result.error.find("/nonexistent-folder"), std::string::npos) << result.error;
}

} // namespace
} // namespace pelmar41
