// `pelmar41 report` on logs edited or come from elsewhere, and on outputs that fail: the exit
// status, the file at --out before and after, and the workbook read back by openpyxl.
#include "tests/TestFiles.h"
#include "tests/engine/XlsxDump.h"
#include "tests/forms/CliRun.h"

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace pelmar41::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The old report is written at --out before a run, so a case expecting After::OldReport shows the
// run left that file byte for byte as it was; kOtherFile is the text of the file a symlink at
// --out points to.
const std::string kBanner = "A interlock banner\r\n";
const std::string kOldReport = "the report written last week";
const std::string kOtherFile = "a file the link points to";

// Builds one CRLF-ended event line on a March 2025 day at a fixed time: Event("01", "BV", "x")
// gives "Z2025-03-01 08:15:02 BV x\r\n".
std::string Event(std::string_view day, std::string_view code, std::string_view data) {
    return "Z2025-03-" + std::string(day) + " 08:15:02 " + std::string(code) + " " +
           std::string(data) + "\r\n";
}

const std::string kGoodLog =
    kBanner + Event("01", "BV", "0.023mg/L +23.5C") + Event("02", "PT", "0.000mg/L +23.5C");
// 40000 characters is more than the 32767 that one cell may hold (checked in RunCase), so a line
// carrying it cannot go into the workbook whole.
const std::string kTooLong(40000, 'x');

enum class LogFile { Text, Fifo, DevZero, Large, OverLimit };
enum class Before { Nothing, OldReport, LinkElsewhere };
enum class After { OldReport, Workbook };

// One case: how the log and --out are set up, then the exit status, message and outcome expected;
// the defaults describe a successful run over a text log that replaces an old report.
struct HostileCase {
    const char* name;
    std::string log = {}; // the bytes of a LogFile::Text
    LogFile logFile = LogFile::Text;
    Before before = Before::OldReport;
    bool outIsLog = false;
    const char* shellSetup = "";
    int exitCode = 0;
    std::string message = {}; // part of standard error
    After after = After::Workbook;
    std::vector<std::string> shown = {}; // texts of cells of the workbook
};

// One run of `pelmar41 report exceptional` in a fresh folder, checked.
void RunCase(const HostileCase& test) {
    // Each case gets its own temporary folder, removed when RunCase returns, so no files carry
    // over between cases.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    const fs::path outFolder = root / "reports";
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(outFolder);
    fs::create_directories(elsewhere);
    fs::path log = root / "log.txt";
    switch (test.logFile) {
    case LogFile::Text:
        WriteFile(log, test.log);
        break;
    case LogFile::Fifo:
        // A named pipe, readable and writable by its owner, stands at the log path; the case
        // expects the program to refuse it with "not a regular file".
        ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
        break;
    case LogFile::DevZero:
        log = "/dev/zero";
        break;
    case LogFile::Large: // sparse: no disk space taken
    case LogFile::OverLimit:
        WriteFile(log, kGoodLog);
        // resize_file pads the good log with zeros: 200 * 1024 * 1024 = 209715200 bytes for Large,
        // and 256 * 1024 * 1024 + 1 = 268435457 bytes, one byte past the limit, for OverLimit.
        fs::resize_file(log, test.logFile == LogFile::Large ? 200ULL * 1024 * 1024
                                                            : 256ULL * 1024 * 1024 + 1);
        break;
    }
    const fs::path out = test.outIsLog ? log : outFolder / "report.xlsx";
    // When --out names the log, no old report is written, since that would overwrite the log the
    // run is to read.
    if (test.before == Before::OldReport && !test.outIsLog) {
        WriteFile(out, kOldReport);
    } else if (test.before == Before::LinkElsewhere) {
        WriteFile(elsewhere / "client.xlsx", kOtherFile);
        // --out becomes a symlink to a file in another folder; the run must replace the link
        // itself and leave the target's text unchanged.
        fs::create_symlink(elsewhere / "client.xlsx", out);
    }

    // The case's shell setup, such as a ulimit, is passed to RunCli together with the arguments.
    const CliRun run = RunCli({"report", "exceptional", "--log", QString::fromStdString(log),
                               "--out", QString::fromStdString(out)},
                              QString::fromUtf8(test.shellSetup));
    EXPECT_EQ(run.exitCode, test.exitCode) << run.err;
    // An empty expected message passes for any standard error, since find of an empty string
    // returns 0.
    EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
    // Standard output holds the written path and a newline on success, and nothing otherwise.
    EXPECT_EQ(run.out, test.exitCode == 0 ? out.string() + "\n" : "");

    if (test.outIsLog) {
        // With --out naming the log, the log must keep exactly the bytes it was written with.
        EXPECT_EQ(ReadFile(log), test.log);
    } else if (test.after == After::OldReport) {
        EXPECT_EQ(ReadFile(out), kOldReport);
    } else {
        EXPECT_FALSE(fs::is_symlink(out));
        const DumpedWorkbook book = ReadXlsx(out.string());
        ASSERT_TRUE(book.error.empty()) << book.error;
        const DumpedSheet* sheet = book.Sheet("Exceptional Interlock Events");
        ASSERT_NE(sheet, nullptr);
        std::vector<std::string> texts;
        for (const auto& [address, text] : sheet->Texts()) {
            texts.push_back(text);
            // Every cell text must fit the 32767-character cell limit, which the over-long line
            // would exceed.
            EXPECT_LE(text.size(), 32767U) << address;
        }
        // Each expected text must equal the whole text of some cell, not just part of one.
        for (const std::string& shown : test.shown) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;
        }
    }
    if (test.before == Before::LinkElsewhere) {
        EXPECT_EQ(ReadFile(elsewhere / "client.xlsx"), kOtherFile);
    }
    // Nothing but the report in its folder, unless the writer was killed.
    if (test.exitCode != -1 && !test.outIsLog) {
        // The whole list of names is compared, so any other file the run left in the folder fails
        // the check.
        EXPECT_EQ(FileNames(outFolder), std::vector<std::string>{"report.xlsx"});
    }
}

TEST(HostileLogsTest, EveryRunLeavesAWholeWorkbookOrTheOldFile) {
    const std::string latin1Shown = "0.023mg/L \u00E9+23.5C";
    const std::string replaced = "\u00C3(\uFFFD\uFFFDx"; // C3 28 as Latin-1, then NUL and 01
    // In the shell setups, ulimit -f 2 caps the files the run may write at two blocks, so writing
    // the workbook past that raises SIGXFSZ and ends the process (expected as exit status -1);
    // with trap '' XFSZ the signal is ignored and the write fails with "File too large" instead;
    // ulimit -v 153600 caps virtual memory at 153600 KiB, 150 MiB.
    const HostileCase cases[] = {
        {.name = "a good log replaces the old report",
         .log = kGoodLog,
         .shown = {"0.023mg/L +23.5C"}},
        {.name = "a new report", .log = kGoodLog, .before = Before::Nothing},
        {.name = "Latin-1 bytes",
         .log = kBanner + Event("01", "BV", "0.023mg/L \xE9+23.5C"),
         .shown = {latin1Shown}},
        {.name = "invalid UTF-8 and control characters",
         .log = kBanner + Event("01", "TF", "\xC3\x28\0\x01x"s),
         .shown = {replaced}},
        {.name = "a line too long for a cell",
         .log = kGoodLog + Event("03", "LO", kTooLong),
         .message = "1 line of the log left out",
         .shown = {"0.023mg/L +23.5C"}},
        {.name = "only lines too long for a cell",
         .log = kBanner + Event("03", "LO", kTooLong),
         .exitCode = 1,
         .message = "upload data was null!",
         .after = After::OldReport},
        {.name = "binary noise",
         .log = "\x7F"
                "ELF\x02\x01\0\0\r\n\xFF\xFE\nZ\x80\n"s,
         .exitCode = 1,
         .message = "upload data was null!",
         .after = After::OldReport},
        {.name = "--out names the log",
         .log = kGoodLog,
         .outIsLog = true,
         .exitCode = 2,
         .message = "--out names the --log file",
         .after = After::OldReport},
        {.name = "--out is a link to a file elsewhere",
         .log = kGoodLog,
         .before = Before::LinkElsewhere,
         .shown = {"0.023mg/L +23.5C"}},
        {.name = "killed while writing",
         .log = kGoodLog,
         .shellSetup = "ulimit -f 2",
         .exitCode = -1,
         .after = After::OldReport},
        {.name = "the disk refuses the write",
         .log = kGoodLog,
         .shellSetup = "trap '' XFSZ; ulimit -f 2",
         .exitCode = 1,
         .message = "File too large",
         .after = After::OldReport},
        {.name = "a FIFO as the log",
         .logFile = LogFile::Fifo,
         .exitCode = 1,
         .message = "not a regular file",
         .after = After::OldReport},
        {.name = "/dev/zero as the log",
         .logFile = LogFile::DevZero,
         .exitCode = 1,
         .message = "not a regular file",
         .after = After::OldReport},
        {.name = "a log over 256 MB",
         .logFile = LogFile::OverLimit,
         .exitCode = 1,
         .message = "larger than 256 MB",
         .after = After::OldReport},
        // The program starts in less than 100 MB; reading the log needs 200 MB more.
        {.name = "memory runs out",
         .logFile = LogFile::Large,
         .shellSetup = "ulimit -v 153600",
         .exitCode = 1,
         .message = "not enough memory",
         .after = After::OldReport},
    };
    for (const HostileCase& test : cases) {
        // Each case's failures carry its name.
        SCOPED_TRACE(test.name);
        RunCase(test);
    }
}

} // namespace
} // namespace pelmar41::test
