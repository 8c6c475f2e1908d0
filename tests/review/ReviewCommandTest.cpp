// `pelmar41 review` as a process without a display: its text for a small log, its exit codes, and
// the files it writes.
#include "ReviewLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::EventLine;

// exitCode starts at -1, so a run that timed out or crashed matches no expected exit code.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built executable, whose path PELMAR41_EXE gives, as "review" followed by the given
// arguments.
Outcome Review(const QStringList& args) {
    // No display, and a platform that would abort a QApplication without one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both display variables removed and xcb forced, a run that needs a display cannot start.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PELMAR41_EXE), QStringList{"review"} + args);
    // A run that does not finish within two minutes, or that ends abnormally, returns the default
    // Outcome.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The QFile is closed when it goes out of scope, so the bytes are on disk before the path is
// passed to the command.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// The share of pixels that are not white.
double InkShare(const QImage& image) {
    if (image.isNull()) {
        return 0;
    }
    // RGB32 makes each scan line an array of QRgb. A pixel counts as ink when its gray level is
    // below 240.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 ink = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            ink += qGray(line[x]) < 240 ? 1 : 0;
        }
    }
    return static_cast<double>(ink) / (static_cast<double>(rgb.width()) * rgb.height());
}

std::string SmallLog() {
    return test::LogText({
        EventLine("2025-01-06 22:10:00", "TF", "0.120mg/L +21.0C"), // line 3
        EventLine("2025-01-06 22:30:00", "RF", "0.090mg/L +21.0C"),
        EventLine("2025-01-06 22:40:00", "PR", "0.000mg/L +21.0C"),
        EventLine("2025-01-06 22:20:00", "PT", "0.010mg/L +21.0C"), // line 6: clock set back
        EventLine("2025-02-20 07:00:00", "NP"),                     // line 7: a gap
    });
}

TEST(ReviewCommand, PrintsSummaryMonthTableAndFindings) {
    const QTemporaryDir dir;
    const Outcome run = Review({"--log", WriteFile(dir, "log.txt", SmallLog())});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString expected = QStringLiteral(
        "Interlock S/N: AB12CD34EF56GH7\n"
        "Period: 2025-01-06 to 2025-02-20 (2 months)\n"
        "Event records: 5, not counted: 0\n"
        "\n"
        "Events by type:\n"
        "  Test fail            1\n"
        "  Retest fail          1\n"
        "  refusal_retest       0\n"
        "  Remove handset       0\n"
        "  Blow Violation       0\n"
        "  Bypass               0\n"
        "  Nopower              1\n"
        "  Override             0\n"
        "  Lockout              0\n"
        "  Pass test            1\n"
        "  Pass retest          1\n"
        "\n"
        "Non-compliant events by month:\n"
        "Month    Test fail  Retest fail  refusal_retest  Nopower  Remove handset   Bypass  "
        "Lockout    Tests\n"
        "2025-01          1            1               0        0               0        0  "
        "      0        4\n"
        "2025-02          0            0               0        1               0        0  "
        "      0        0\n"
        "Total            1            1               0        1               0        0  "
        "      0        4\n"
        "\n"
        "Integrity findings (2):\n"
        "line 6: Clock set back: 2025-01-06 22:20:00 follows 2025-01-06 22:40:00 on line 5 "
        "(20 min earlier)\n"
        "line 7: Gap: no record for 44 days 8 h 40 min, from 2025-01-06 22:20:00 (line 6) to "
        "2025-02-20 07:00:00\n");
    EXPECT_EQ(run.out.toStdString(), expected.toStdString());
}

// Exit code 1 marks a log that cannot be read, holds no record, or a file that cannot be written.
// Exit code 2 marks bad arguments. Each case also checks a part of standard error.
TEST(ReviewCommand, ExitCodes) {
    const QTemporaryDir dir;
    const QString log = WriteFile(dir, "log.txt", SmallLog());
    const QString noEvents = WriteFile(dir, "empty.txt", test::LogText({}));
    const QString notALog = WriteFile(dir, "other.txt", "hello\r\nworld\r\n");
    struct Case {
        QStringList args;
        int exitCode;
        QString err;
    };
    // A file of lines with no event record gets the same message as a log with none at all.
    const Case cases[] = {
        {{"--log", dir.filePath("missing.txt")}, 1, "cannot read the log"},
        {{"--log", noEvents}, 1, "holds no event record"},
        {{"--log", notALog}, 1, "holds no event record"},
        {{"--log", log, "--csv", dir.filePath("no/such/folder/e.csv")}, 1, "cannot write"},
        {{}, 2, "--log is needed"},
        {{"--log"}, 2, "wants a value"},
        {{"--log", log, "--pdf", "x"}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        const Outcome run = Review(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
    }
}

// Symbolic links already sit where the CSV and one PDF go. After the run they are plain files and
// their target is unchanged, so the command replaces a link instead of writing through it.
TEST(ReviewCommand, WritesChartsAsPngAndPdfAndTheTableAsCsv) {
    const QTemporaryDir dir;
    const QString charts = dir.filePath("charts");
    const QString csv = dir.filePath("events.csv");
    // Links where the files go are replaced by the files; what they point to stays as it was.
    const QString elsewhere = WriteFile(dir, "elsewhere.txt", "not to be written");
    ASSERT_TRUE(QDir().mkpath(charts));
    ASSERT_TRUE(QFile::link(elsewhere, csv));
    ASSERT_TRUE(QFile::link(elsewhere, charts + "/months.pdf"));
    const Outcome run =
        Review({"--log", WriteFile(dir, "log.txt", SmallLog()), "--charts", charts, "--csv", csv});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Each chart must be a 1200 by 700 PNG with some ink, and a PDF that starts with "%PDF-" and
    // that pdfinfo reports as one page.
    for (const QString stem : {"months", "readings", "weekday-hour"}) {
        const QImage image(charts + "/" + stem + ".png");
        EXPECT_EQ(image.size(), QSize(1200, 700)) << stem.toStdString();
        EXPECT_GT(InkShare(image), 0.005) << stem.toStdString(); // not a blank page
        QFile pdf(charts + "/" + stem + ".pdf");
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << stem.toStdString();
        EXPECT_TRUE(pdf.readAll().startsWith("%PDF-")) << stem.toStdString();
        QProcess info;
        // pdfinfo must be on the PATH, and the test fails if it does not finish within a minute.
        info.start(QStringLiteral("pdfinfo"), {pdf.fileName()});
        ASSERT_TRUE(info.waitForFinished(60000));
        EXPECT_EQ(info.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                        .contains(QRegularExpression("Pages:\\s+1\\n")));
    }
    for (const QString& path : {csv, charts + "/months.pdf"}) {
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
    }
    QFile untouched(elsewhere);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "not to be written");
    QFile table(csv);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray rows = table.readAll();
    EXPECT_TRUE(rows.startsWith("Line,Date,Time,Type,Reading,Temperature\r\n3,2025-01-06,22:10:00,"
                                "Test fail,0.120mg/L,+21.0C\r\n"));
    // Six row ends: the header plus the five records.
    EXPECT_EQ(rows.count("\r\n"), 6);
}

} // namespace
} // namespace pelmar41
