// `pelmar41 --help`, `--version`, wrong command lines and the messages of the headless commands,
// run as a process without a display.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One command line run as a process: its arguments, the exit code it must end with, and a piece of
// text each stream must hold. In the first two tests an empty text means the stream printed
// nothing at all. UploadReportAndReviewMessages checks with contains instead, so there an empty
// text accepts anything.
struct Case {
    QStringList args;
    int exitCode;
    QString out; // expected in standard output; "": nothing at all there
    QString err; // expected in standard error; "": nothing at all there
};

// An empty expectation is compared as std::string, so a failure prints whatever the stream held.
// Any other expectation need only appear somewhere in the stream, so a case can name just the
// telling part of a longer message.
void ExpectHolds(const QString& stream, const QString& expected, const char* name) {
    if (expected.isEmpty()) {
        EXPECT_EQ(stream.toStdString(), "") << name << " should be empty";
    } else {
        EXPECT_TRUE(stream.contains(expected)) << name << ": " << stream.toStdString();
    }
}

TEST(CommandLineTest, HeadlessOptionsAndUsageErrors) {
    // Help and version exit 0 with nothing on standard error. An unknown command or option exits 2
    // with nothing on standard output. The last case shows that a word after --version is no
    // error: the version is still printed and the exit code stays 0.
    const Case cases[] = {
        {{"--version"}, 0, "Pelmar41 " PELMAR41_VERSION, ""},
        {{"-v"}, 0, "Pelmar41 " PELMAR41_VERSION, ""},
        {{"--help"}, 0, "Usage: pelmar41", ""},
        {{"-h"}, 0, "--version", ""},
        {{"no-such-command"}, 2, "", "unknown command 'no-such-command'"},
        {{"--no-such-option"}, 2, "", "Try 'pelmar41 --help'"},
        {{"--version", "extra"}, 0, "Pelmar41", ""},
    };
    // No display at all, and a platform that would fail without one: a QApplication would abort.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both display variables gone and the platform forced to xcb, any path that builds a
    // QApplication aborts instead of quietly running. So these options must be handled before one
    // is made.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PELMAR41_EXE), c.args);
        // Sixty seconds is a ceiling, not an expected time. A hung process fails the ASSERT, which
        // ends the test at that case.
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // An abort from reaching the GUI shows as a crash exit, so this is the check that catches
        // it; standard error is printed to say why.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
        ExpectHolds(out, c.out, "standard output");
        ExpectHolds(err, c.err, "standard error");
    }
}

// Each subcommand answers --help (or -h) with its synopsis on standard output, exit 0, whatever
// else is on its command line.
TEST(CommandLineTest, EverySubcommandAnswersHelpWithItsSynopsis) {
    // Each expected text is a piece of one synopsis; the upload one must end its line after the
    // --database part. A -h or --help placed after other arguments, such as a /dev/null port or a
    // log named x, still gives help instead of running the command.
    const Case cases[] = {
        {{"upload", "--help"}, 0, "Usage: pelmar41 upload [--port DEVICE]...", ""},
        {{"upload", "--port", "/dev/null", "-h"}, 0, "--max-records N] [--database URL]\n", ""},
        {{"report", "--help"}, 0, "Usage: pelmar41 report exceptional|", ""},
        {{"report", "monthly", "-h"}, 0, "pelmar41 report all --log FILE", ""},
        {{"review", "--help"},
         0,
         "Usage: pelmar41 review --log FILE [--charts DIR] [--csv FILE]\n",
         ""},
        {{"review", "--log", "x", "-h"}, 0, "Usage: pelmar41 review", ""},
        {{"client", "--help"},
         0,
         "FIELD: driver, licence, vehicle, born, fitted, address, agent",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        process.start(QStringLiteral(PELMAR41_EXE), c.args);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), c.exitCode);
        // c.args[0] is the subcommand. So {"report", "monthly", "-h"} must print text starting
        // "Usage: pelmar41 report", even with a report named after it.
        EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: pelmar41 ") + c.args[0]))
            << out.toStdString();
        ExpectHolds(out, c.out, "standard output");
        ExpectHolds(QString::fromUtf8(process.readAllStandardError()), c.err, "standard error");
    }
}

} // namespace

namespace {

// The bytes are written as given, so the \r\n line ends reach the program unchanged. An ASSERT
// here returns only from this helper: a failed open records a failure, but the test goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The messages of `pelmar41 upload` about its --out folder (given before any search) and of
// `pelmar41 report` about its month, its log and its --out file, of `pelmar41 review` and of a
// wrong command: what went wrong in plain words, every line starting with "pelmar41:", and no
// file left behind.
TEST(CommandLineTest, UploadReportAndReviewMessages) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A two-record log, one PT record in 2025-01 and one TF record in 2025-03. That is why asking
    // for 2031-07 expects the range "2025-01 to 2025-03".
    const QString log = folder.filePath(QStringLiteral("P41A00000012345.txt"));
    const QByteArray banner = "ALCOHOL INTERLOCK DATA V1.1      \r\n";
    const QByteArray header = "C INTERLOCK S/N: P41A00000012345\r\n";
    WriteFile(log, banner + header +
                       "Z2025-01-14 08:15:02 PT 0.023mg/L +23.5C\r\n"
                       "Z2025-03-02 17:40:11 TF 0.311mg/L +21.0C\r\n");
    // Banner and header but no record: a file read as a log whose tables hold nothing, which the
    // compliance report answers with "upload data was null!".
    const QString emptyUpload = folder.filePath(QStringLiteral("empty-upload.txt"));
    WriteFile(emptyUpload, banner + header);
    // Text with no banner. The report command answers it with "holds no interlock log", the review
    // command with "holds no event record".
    const QString letter = folder.filePath(QStringLiteral("letter.txt"));
    WriteFile(letter, "Dear agent,\r\nthis file is no log.\r\n");
    // A plain file, so --out naming it, or a path under it, is refused as no folder.
    const QString aFile = folder.filePath(QStringLiteral("a-file"));
    WriteFile(aFile, "x");
    // The only file a case may create. It is removed before each case and looked for after it.
    const QString out = folder.filePath(QStringLiteral("report.xlsx"));
    // This folder does not exist, so the workbook writer reports it with exit 1 rather than the
    // argument checks with exit 2.
    const QString missingFolder = folder.filePath(QStringLiteral("no/such"));

    // The port does not exist and one pass is asked for. The --out folder is checked first, so the
    // bad --out cases end before any search.
    const QStringList upload = {"upload", "--port", "/nonexistent/ttyUSB9", "--passes", "1"};
    // The cases keep two exit codes apart: 2 for a wrong command line, 1 for a well-formed command
    // that cannot be carried out (no data for the month, no log, a file that cannot be written).
    const Case cases[] = {
        // The --out folder of an upload is checked before the search.
        {upload + QStringList{"--out", aFile}, 2, "",
         "pelmar41: --out " + aFile + " is not a folder"},
        {upload + QStringList{"--out", aFile + "/sub"}, 2, "", "(" + aFile + " is a file)"},
        {upload + QStringList{"--out", "/sys/pelmar41-out"}, 2, "", "cannot write in /sys"},
        // The month of a report.
        {{"report", "monthly", "--log", log, "--month", "2025-13", "--out", out},
         2,
         "",
         "pelmar41: --month must be YYYY-MM"},
        {{"report", "monthly", "--log", log, "--month", "January", "--out", out},
         2,
         "",
         "pelmar41: --month must be YYYY-MM"},
        {{"report", "compliance", "--log", log, "--month", "01/2025", "--out", out},
         2,
         "",
         "pelmar41: --month must be YYYY-MM"},
        {{"report", "monthly", "--log", log, "--month", "2031-07", "--out", out},
         1,
         "",
         "pelmar41: the log holds no data for 2031-07; it holds 2025-01 to 2025-03"},
        {{"report", "cumulative", "--log", log, "--month", "2025-01", "--out", out},
         2,
         "",
         "pelmar41: --month is for the compliance and monthly reports only"},
        // The log.
        {{"report", "compliance", "--log", letter, "--out", out},
         1,
         "",
         "pelmar41: \"" + letter + "\" holds no interlock log"},
        {{"report", "compliance", "--log", emptyUpload, "--out", out},
         1,
         "",
         "pelmar41: upload data was null!"},
        // The file the spreadsheet writer cannot write.
        {{"report", "cumulative", "--log", log, "--out", missingFolder + "/r.xlsx"},
         1,
         "",
         "the folder \"" + missingFolder + "\" does not exist"},
        {{"report", "exceptional", "--log", log, "--out", "/sys/r.xlsx"},
         1,
         "",
         "pelmar41: cannot write the workbook \"/sys/r.xlsx\": Permission denied"},
        {{"report", "weekly", "--log", log, "--out", out}, 2, "", "pelmar41: unknown report"},
        // The review's messages, its usage line too.
        {{"review", "--log", log, "extra"}, 2, "", "pelmar41: unexpected argument \"extra\""},
        {{"review", "--log", log, "--pdf", "x"}, 2, "", "pelmar41: unknown option \"--pdf\""},
        {{"review", "--log"}, 2, "", "pelmar41: usage: pelmar41 review --log FILE"},
        {{"review", "--log", folder.filePath(QStringLiteral("missing.txt"))},
         1,
         "",
         "pelmar41: cannot read the log"},
        {{"review", "--log", letter}, 1, "", "holds no event record"},
        // Wrong command lines of the program itself.
        {{"no-such-command"}, 2, "", "pelmar41: Try 'pelmar41 --help'."},
        {{"--no-such-option"}, 2, "", "pelmar41: Try 'pelmar41 --help'."},
        // A good one.
        {{"report", "monthly", "--log", log, "--out", out}, 0, out, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Removed first, so the existence check at the end speaks of this case alone.
        QFile::remove(out);
        QProcess process;
        process.start(QStringLiteral(PELMAR41_EXE), c.args);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString printed = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
        // Only the last, successful case expects anything on standard output: the path of the
        // workbook it wrote.
        EXPECT_TRUE(printed.contains(c.out)) << printed.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
        // Every non-empty line of standard error must carry the prefix, so a message of several
        // lines cannot slip in a bare one.
        for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("pelmar41: "))) << line.toStdString();
        }
        // The upload cases name a missing port, so "searching" here would mean the --out check
        // came after the search had begun.
        EXPECT_FALSE(err.contains(QStringLiteral("searching"))) << "the search never starts";
        // The workbook exists afterwards exactly when the case succeeded, so no failing command
        // may leave a partial file behind.
        EXPECT_EQ(QFile::exists(folder.filePath(QStringLiteral("report.xlsx"))), c.exitCode == 0);
    }
}

} // namespace
