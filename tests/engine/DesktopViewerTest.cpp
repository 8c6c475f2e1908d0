// Showing a workbook when no spreadsheet application is installed: the export is kept and named.
#include "reports/engine/DesktopViewer.h"

#include "tests/engine/XlsxDump.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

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

TEST(DesktopViewerTest, UnwritableWorkFolderIsAnError) {
    const WorkbookModel workbook({});
    const ShowResult result = ShowWorkbookOnDesktop(workbook, "/nonexistent-folder", "Report");
    EXPECT_FALSE(result.shown);
    EXPECT_TRUE(result.path.empty());
    EXPECT_NE(result.error.find("/nonexistent-folder"), std::string::npos) << result.error;
}

} // namespace
} // namespace pelmar41
