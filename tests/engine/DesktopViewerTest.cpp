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
#include <map>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

TEST(DesktopViewerTest, WithoutASpreadsheetApplicationTheExportIsKept) {
    QTemporaryDir work;
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toLocal8Bit()); // neither soffice nor xdg-open
    // One sheet named Report, with text in A1 so the readback can find it.
    WorkbookModel workbook({{"Report", SheetLayout{}}});
    workbook.Sheet(1)->SetText({1, 1}, "kept");
    const ShowResult result = ShowWorkbookOnDesktop(workbook, work.path().toStdString(), "Report");
    // PATH is restored before the first ASSERT below, which could otherwise return and leave PATH
    // empty for later tests.
    qputenv("PATH", savedPath);

    EXPECT_FALSE(result.shown);
    // The error must contain the path of the kept export.
    EXPECT_NE(result.error.find(result.path), std::string::npos) << result.error;
    // The export is written into the work folder that was passed in.
    EXPECT_EQ(QFileInfo(QString::fromStdString(result.path)).dir(), QDir(work.path()));
    // Reading the xlsx back shows the kept file is a complete workbook with the sheet and its
    // text.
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
        // An opener script that exits 0, so each show counts as shown without opening anything.
        QFile opener(QDir(applications.path()).filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 0\n");
        opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", applications.path().toLocal8Bit()); // an opener that shows nothing
    const WorkbookModel workbook({{"Report", SheetLayout{}}});
    std::vector<std::string> shown;
    // Each show writes a file of its own, which is why two files are expected afterwards.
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
        // Masking with 07777 drops the file-type bits, leaving only permissions, which must be
        // owner read and write.
        EXPECT_EQ(info.st_mode & 07777, 0600U) << path;
    }
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(), 2);
    // Removes every workbook this process showed, which leaves the folder empty.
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
    // Only names made of a listed base, a dash, a suffix like a1B2c3 and .xlsx, and older than the
    // cutoff, are removed. Kept: 23 hours is newer than the 24-hour cutoff, -x is too short a
    // suffix, .bak changes the ending, Budget is not a listed base, and a symlink is never
    // removed.
    const Case cases[] = {
        {"Montyly Summary-a1B2c3.xlsx", std::chrono::hours(25), false, true},
        {"Compliance Assessment-ZZZZZZ.xlsx", std::chrono::hours(24 * 30), false, true},
        {"Montyly Summary-d4E5f6.xlsx", std::chrono::hours(23), false, false}, // still shown
        {"Montyly Summary-x.xlsx", std::chrono::hours(48), false, false},
        {"Montyly Summary-a1B2c3.xlsx.bak", std::chrono::hours(48), false, false},
        {"Budget-a1B2c3.xlsx", std::chrono::hours(48), false, false},
        {"Montyly Summary-link00.xlsx", std::chrono::hours(48), true, false},
    };
    // The link's target, which must survive along with the link.
    std::ofstream(folder / "target.xlsx") << "not ours";
    for (const Case& test : cases) {
        const fs::path path = folder / test.name;
        if (test.link) {
            // No age is set on links, because last_write_time follows a link and would change the
            // target.
            fs::create_symlink(folder / "target.xlsx", path);
        } else {
            std::ofstream(path) << "report";
            fs::last_write_time(path, now - test.age);
        }
    }
    const std::array<std::string_view, 2> bases = {"Montyly Summary", "Compliance Assessment"};
    // The cutoff is now minus 24 hours. The call returns how many files it removed: the 25-hour
    // and the 30-day file.
    EXPECT_EQ(RemoveStaleWorkbooks(folder.string(), bases,
                                   std::chrono::system_clock::now() - std::chrono::hours(24)),
              2);
    for (const Case& test : cases) {
        // symlink_status checks the entry itself, so a kept link counts as existing even without
        // looking at its target.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / test.name)), !test.removed) << test.name;
    }
    EXPECT_TRUE(fs::exists(folder / "target.xlsx"));
}

// Stand-ins for the viewers, first on PATH: each notes how it was called in "calls", then does
// what its script says.
class StandInViewers {
public:
    // Saves PATH, writes one script per entry into a temporary folder, and then puts only that
    // folder on PATH. Each script first appends "$0 $*" (its path and arguments) to the calls
    // file, then runs its body.
    explicit StandInViewers(const std::map<std::string, std::string>& scripts)
        : m_savedPath(qgetenv("PATH")) {
        for (const auto& [program, body] : scripts) {
            QFile script(QDir(m_folder.path()).filePath(QString::fromStdString(program)));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> '%1'\n%2\n")
                             .arg(Calls(), QString::fromStdString(body))
                             .toUtf8());
            script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        qputenv("PATH", m_folder.path().toLocal8Bit());
    }
    // Restores the PATH saved at construction.
    ~StandInViewers() { qputenv("PATH", m_savedPath); }
    // Copying is deleted because the destructor restores PATH, so only one object may own that
    // step.
    StandInViewers(const StandInViewers&) = delete;
    StandInViewers& operator=(const StandInViewers&) = delete;

    QString Calls() const { return QDir(m_folder.path()).filePath(QStringLiteral("calls")); }
    // How each viewer was called, one a line, without the folder.
    std::string CallsText() const {
        QFile file(Calls());
        if (!file.open(QIODevice::ReadOnly)) {
            // With no calls file, no script ran, and the result is empty text.
            return {};
        }
        // Stripping the folder prefix turns each call into something like "soffice -n
        // report.xlsx", for both the script path and the report path.
        return file.readAll().replace(m_folder.path().toUtf8() + "/", "").toStdString();
    }
    QString Folder() const { return m_folder.path(); }

private:
    // A temporary folder holding the scripts and the calls file, deleted along with this object.
    QTemporaryDir m_folder;
    QByteArray m_savedPath;
};

// Waits for each viewer's end (its process descriptor becomes readable) until the launch settles.
void WaitUntilSettled(ViewerLaunch& launch) {
    while (!launch.Settled()) {
        pollfd end{launch.EndDescriptor(), POLLIN, 0};
        // ASSERT returns from this void function on failure, leaving the launch unsettled.
        ASSERT_GE(end.fd, 0);
        // A timeout of -1 blocks until the descriptor is readable. The loop ends only when Settled
        // reports true, however many viewer ends that takes.
        ASSERT_GE(::poll(&end, 1, -1), 0);
        launch.ViewerEnded();
    }
}

TEST(DesktopViewerTest, AViewerThatFailsDoesNotCountAsShown) {
    const std::string fails = "echo 'Warning: failed to launch javaldx' >&2\n"
                              "echo 'Unspecified Application Error' >&2\nexit 1";
    struct Case {
        const char* name;
        std::map<std::string, std::string> scripts;
        bool shown;
        std::string calls;                   // "FILE" stands for the report
        std::vector<std::string> problemHas; // when not shown
    };
    // From the cases: viewers are tried as soffice, then libreoffice, then xdg-open. The first two
    // get -n before the file, xdg-open gets the file alone. A viewer counts as shown only on exit
    // 0. A kill -9 is reported as a signal rather than an exit status, and the problem quotes the
    // viewer's last error line.
    const Case cases[] = {
        {"LibreOffice without its window",
         {{"soffice", fails}},
         false,
         "soffice -n FILE\n",
         {"soffice ended with exit status 1 (\"Unspecified Application Error\")"}},
        {"LibreOffice hands the file to its running instance",
         {{"soffice", "exit 0"}},
         true,
         "soffice -n FILE\n",
         {}},
        {"the desktop's opener alone", {{"xdg-open", "exit 0"}}, true, "xdg-open FILE\n", {}},
        {"the opener after a failing LibreOffice",
         {{"soffice", fails}, {"xdg-open", "exit 0"}},
         true,
         "soffice -n FILE\nxdg-open FILE\n",
         {}},
        {"every viewer fails",
         {{"soffice", fails}, {"libreoffice", "kill -9 $$"}, {"xdg-open", "exit 3"}},
         false,
         "soffice -n FILE\nlibreoffice -n FILE\nxdg-open FILE\n",
         {"soffice ended with exit status 1", "libreoffice was ended by signal 9",
          "xdg-open ended with exit status 3"}},
        {"nothing installed", {}, false, "", {"no spreadsheet application was found"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Built per case, so PATH holds only this case's scripts and is restored at the end of
        // each iteration.
        const StandInViewers viewers(test.scripts);
        // The report file is never created. The scripts only record the arguments they get.
        const std::string report = QDir(viewers.Folder()).filePath("report.xlsx").toStdString();
        ViewerLaunch launch(report);
        WaitUntilSettled(launch);
        EXPECT_EQ(launch.Outcome().shown, test.shown) << launch.Outcome().problem;
        EXPECT_EQ(launch.Outcome().path, report);
        // FILE is replaced by the bare report name, because CallsText strips the folder from every
        // path.
        std::string calls = test.calls;
        for (std::size_t at = calls.find("FILE"); at != std::string::npos;
             at = calls.find("FILE", at)) {
            calls.replace(at, 4, "report.xlsx");
        }
        EXPECT_EQ(viewers.CallsText(), calls);
        for (const std::string& part : test.problemHas) {
            EXPECT_NE(launch.Outcome().problem.find(part), std::string::npos)
                << launch.Outcome().problem;
        }
    }
}

// LibreOffice's first instance runs as long as its window shows the report: nothing is settled
// while it runs.
TEST(DesktopViewerTest, AViewerThatKeepsRunningIsNotSettledUntilItEnds) {
    QTemporaryDir fifoFolder;
    const QByteArray fifo =
        QDir(fifoFolder.path()).filePath(QStringLiteral("window")).toLocal8Bit();
    // A named pipe: the script's read blocks until something is written, which keeps the viewer
    // running.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const StandInViewers viewers({{"soffice", "read line < '" + fifo.toStdString() + "'"}});
    ViewerLaunch launch(QDir(viewers.Folder()).filePath("report.xlsx").toStdString());
    // Straight after launch the viewer is still blocked, so the launch is unsettled and has a live
    // end descriptor.
    EXPECT_FALSE(launch.Settled());
    EXPECT_GE(launch.EndDescriptor(), 0);
    {
        QFile window(QString::fromLocal8Bit(fifo)); // the window closes: the viewer ends
        ASSERT_TRUE(window.open(QIODevice::WriteOnly));
        // The write, and the close at the end of this block, let the script's read return so the
        // script exits 0.
        window.write("closed\n");
    }
    WaitUntilSettled(launch);
    EXPECT_TRUE(launch.Outcome().shown) << launch.Outcome().problem;
}

TEST(DesktopViewerTest, UnwritableWorkFolderIsAnError) {
    // A model with no sheets is enough, since the failure comes from the folder.
    const WorkbookModel workbook({});
    const ShowResult result = ShowWorkbookOnDesktop(workbook, "/nonexistent-folder", "Report");
    EXPECT_FALSE(result.shown);
    // No file was written, so no path is returned.
    EXPECT_TRUE(result.path.empty());
    EXPECT_NE(result.error.find("/nonexistent-folder"), std::string::npos) << result.error;
}

} // namespace
} // namespace pelmar41
