// The reports as printed: `pelmar41 report all --pdf` (LibreOffice) for a short month, a 31-day
// month and a ten-year log, checked with poppler (pdfinfo, pdftotext): page count, A4, the footer
// on every page, the heading rows again on page 2 of a long list, and the printed size of the body
// text. Then the command line's rules for --out and `report all` as one table.
#include "tools/SimLog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace pelmar41::test {
namespace {

constexpr char kSerial[] = "P41A00000012345";

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end (a run that never ends is the test's timeout).
ProgramRun
RunProgram(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        run.err = process.errorString();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A saved log of the plan, as the upload writes it.
bool WriteLog(const QString& path, const sim::LogPlan& plan) {
    std::string text = sim::Banner(false);
    for (const std::string& block : sim::GenerateBlocks(plan)) {
        text += block.front() == 'C' ? block : block.substr(0, 24) + "0.023mg/L +23.5C\r\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
}

// The text of each page (pdftotext -layout separates pages with form feeds).
std::vector<QString> PageTexts(const QString& pdf) {
    const ProgramRun run = RunProgram(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QStringList pages = run.out.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return {pages.begin(), pages.end()};
}

// Every page's size in points, from pdfinfo.
std::vector<std::pair<double, double>> PageSizes(const QString& pdf) {
    const ProgramRun run = RunProgram(QStringLiteral("pdfinfo"),
                                      {QStringLiteral("-f"), QStringLiteral("1"),
                                       QStringLiteral("-l"), QStringLiteral("100000"), pdf});
    static const QRegularExpression size(
        QStringLiteral(R"re(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)re"));
    std::vector<std::pair<double, double>> sizes;
    for (auto it = size.globalMatch(run.out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        sizes.emplace_back(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

// The smallest printed size (points) of the body's numbers: dates, months and counts above the
// footer. In Times New Roman (and Liberation Serif, which prints for it) a digit is half an em and
// a hyphen a third, so a word's width gives its size.
double SmallestBodyNumberSize(const QString& pdf, double footerTop) {
    const ProgramRun run = RunProgram(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="([\d.]+)">([0-9-]+)</word>)re"));
    double smallest = 1000;
    for (auto it = word.globalMatch(run.out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(3).toDouble() > footerTop) {
            continue;
        }
        double ems = 0;
        for (const QChar c : match.captured(4)) {
            ems += c == QLatin1Char('-') ? 0.333 : 0.5;
        }
        smallest =
            std::min(smallest, (match.captured(2).toDouble() - match.captured(1).toDouble()) / ems);
    }
    return smallest;
}

struct LogCase {
    const char* name;
    int months;
    int startYear;
    int eventsPerDay;
    const char* lastMonth; // of the month reports
    const char* wholeLog;  // the period of the whole-log reports
    bool longCumulative;   // more than one page of months
};

// The case's name stands for it in test names and messages (ctest names the tests by it).
void PrintTo(const LogCase& log, std::ostream* out) {
    *out << log.name;
}

struct ReportCase {
    const char* name; // as in the file name
    bool wholeLog;
    const char* heading; // a text of the heading rows repeated on every page
    double smallestBody; // printed points
};

const ReportCase kReportCases[] = {
    {"exceptional", true, "Date\\s+Time\\s+Type\\s+Data", 9.0},
    {"compliance", false, "", 7.0},
    {"monthly", false, "", 7.0},
    {"cumulative", true, "Odometer", 7.0},
};

class ReportPdfTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(ReportPdfTest, FourReportsPrintAsForms) {
    const LogCase& log = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sim::LogPlan plan;
    plan.seed = 7;
    plan.months = log.months;
    plan.startYear = log.startYear;
    plan.startMonth = 1;
    plan.eventsPerDay = log.eventsPerDay;
    plan.serial = kSerial;
    const QString logPath = folder.filePath(QStringLiteral("log.txt"));
    ASSERT_TRUE(WriteLog(logPath, plan));
    const QString out = folder.filePath(QStringLiteral("out"));

    const QString dayBefore = QDate::currentDate().toString(Qt::ISODate);
    const ProgramRun run =
        RunProgram(QStringLiteral(PELMAR41_EXE),
                   {QStringLiteral("report"), QStringLiteral("all"), QStringLiteral("--log"),
                    logPath, QStringLiteral("--out"), out, QStringLiteral("--pdf")});
    const QString dayAfter = QDate::currentDate().toString(Qt::ISODate);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4) << run.out.toStdString();

    for (const ReportCase& report : kReportCases) {
        SCOPED_TRACE(report.name);
        const QString period = QString::fromLatin1(report.wholeLog ? log.wholeLog : log.lastMonth);
        const QString file =
            QDir(out).filePath(QStringLiteral("%1-%2-%3.pdf")
                                   .arg(QLatin1String(kSerial), QLatin1String(report.name),
                                        QString(period).replace(' ', '-')));
        ASSERT_TRUE(run.out.contains(file)) << run.out.toStdString();
        const std::vector<QString> pages = PageTexts(file);
        const std::vector<std::pair<double, double>> sizes = PageSizes(file);
        ASSERT_FALSE(pages.empty());
        ASSERT_EQ(sizes.size(), pages.size());

        const bool onePage = std::string_view(report.name) == "compliance" ||
                             std::string_view(report.name) == "monthly" ||
                             (std::string_view(report.name) == "cumulative" && !log.longCumulative);
        if (onePage) {
            EXPECT_EQ(pages.size(), 1U);
        } else {
            EXPECT_GT(pages.size(), 1U);
        }
        const QString count = QString::number(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const QString& page = pages[i];
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_NEAR(sizes[i].first, 595.3, 1.0); // A4 portrait
            EXPECT_NEAR(sizes[i].second, 841.9, 1.0);
            EXPECT_TRUE(page.contains(QStringLiteral("Interlock S/N: ") + kSerial));
            EXPECT_TRUE(page.contains(QStringLiteral("Period: ") + period));
            EXPECT_TRUE(page.contains(QStringLiteral("Made ") + dayBefore) ||
                        page.contains(QStringLiteral("Made ") + dayAfter));
            EXPECT_TRUE(
                page.contains(QStringLiteral("Page %1 of %2").arg(QString::number(i + 1), count)));
        }
        if (pages.size() > 1 && *report.heading != '\0') {
            EXPECT_TRUE(pages[1].contains(QRegularExpression(QLatin1String(report.heading))))
                << pages[1].left(300).toStdString();
        }
        // The footer sits in the bottom margin (0.6 in); the body ends above it.
        EXPECT_GE(SmallestBodyNumberSize(file, 841.9 - 0.6 * 72), report.smallestBody);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ReportPdfTest,
    ::testing::Values(LogCase{"ShortMonth", 2, 2025, 2, "2025-02", "2025-01 to 2025-02", false},
                      LogCase{"LongMonthAnd24Months", 24, 2024, 2, "2025-12", "2024-01 to 2025-12",
                              false},
                      LogCase{"TenYears", 120, 2016, 1, "2025-12", "2016-01 to 2025-12", true}),
    [](const ::testing::TestParamInfo<LogCase>& param) { return std::string(param.param.name); });

// What `pelmar41 report` writes for each --out, and what it says when it cannot.
TEST(ReportOutTest, ExtensionsAllAndMissingLibreOffice) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sim::LogPlan plan;
    plan.months = 2;
    plan.serial = kSerial;
    const QString logPath = folder.filePath(QStringLiteral("log.txt"));
    ASSERT_TRUE(WriteLog(logPath, plan));
    QProcessEnvironment noOffice = QProcessEnvironment::systemEnvironment();
    noOffice.insert(QStringLiteral("PATH"), folder.filePath(QStringLiteral("empty")));

    struct Case {
        const char* name;
        QStringList arguments; // after "report"; {out} is the case's folder
        bool withLibreOffice;
        int exitCode;
        QStringList written; // file names in the case's folder
        const char* message; // on standard error
        const char* magic;   // the first bytes of every written file
        // What is at the first --out file before: nothing, an old file that a failure leaves as
        // it was, or a link to a file elsewhere that is replaced while that file stays as it was.
        enum class Before { Nothing, OldFile, LinkElsewhere } before = Before::Nothing;
    };
    using Before = Case::Before;
    const QByteArray kOld = "an old report";
    const Case cases[] = {
        {"workbook", {"monthly", "--out", "{out}/m.xlsx"}, true, 0, {"m.xlsx"}, "", "PK"},
        {"pdf, any case", {"monthly", "--out", "{out}/m.PDF"}, true, 0, {"m.PDF"}, "", "%PDF-"},
        {"other extension",
         {"monthly", "--out", "{out}/m.txt"},
         true,
         2,
         {},
         ".xlsx or a .pdf",
         ""},
        {"no extension", {"cumulative", "--out", "{out}/m"}, true, 2, {}, ".xlsx or a .pdf", ""},
        {"--pdf is for all",
         {"monthly", "--out", "{out}/m.pdf", "--pdf"},
         true,
         2,
         {},
         "--pdf",
         ""},
        {"all as workbooks",
         {"all", "--out", "{out}", "--month", "2025-01"},
         true,
         0,
         {"P41A00000012345-compliance-2025-01.xlsx",
          "P41A00000012345-cumulative-2025-01-to-2025-02.xlsx",
          "P41A00000012345-exceptional-2025-01-to-2025-02.xlsx",
          "P41A00000012345-monthly-2025-01.xlsx"},
         "",
         "PK"},
        {"pdf without LibreOffice",
         {"compliance", "--out", "{out}/c.pdf"},
         false,
         1,
         {},
         "apt-get install libreoffice-calc)",
         ""},
        {"pdf over an old one",
         {"compliance", "--out", "{out}/c.pdf"},
         true,
         0,
         {"c.pdf"},
         "",
         "%PDF-",
         Before::OldFile},
        {"pdf without LibreOffice keeps the old one",
         {"compliance", "--out", "{out}/c.pdf"},
         false,
         1,
         {"c.pdf"},
         "apt-get install libreoffice-calc)",
         "an old",
         Before::OldFile},
        {"pdf over a link to a file elsewhere",
         {"compliance", "--out", "{out}/c.pdf"},
         true,
         0,
         {"c.pdf"},
         "",
         "%PDF-",
         Before::LinkElsewhere},
        {"all without LibreOffice",
         {"all", "--out", "{out}", "--pdf"},
         false,
         1,
         {},
         "apt-get install libreoffice-calc)",
         ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = folder.filePath(QString::number(++index));
        ASSERT_TRUE(QDir().mkpath(out));
        const QString elsewhere = folder.filePath(QStringLiteral("elsewhere-%1").arg(index));
        const QString firstOut = QString(c.arguments.at(2)).replace(QStringLiteral("{out}"), out);
        if (c.before != Before::Nothing) {
            QFile old(c.before == Before::OldFile ? firstOut : elsewhere);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(kOld);
        }
        if (c.before == Before::LinkElsewhere) {
            ASSERT_TRUE(QFile::link(elsewhere, firstOut));
        }
        QStringList arguments = {QStringLiteral("report"), c.arguments.front(),
                                 QStringLiteral("--log"), logPath};
        for (QString argument : c.arguments.mid(1)) {
            arguments << argument.replace(QStringLiteral("{out}"), out);
        }
        const ProgramRun run =
            RunProgram(QStringLiteral(PELMAR41_EXE), arguments,
                       c.withLibreOffice ? QProcessEnvironment::systemEnvironment() : noOffice);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
        QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
        written.sort();
        EXPECT_EQ(written, c.written);
        for (const QString& name : written) {
            QFile file(QDir(out).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.read(8).startsWith(c.magic)) << name.toStdString();
            EXPECT_FALSE(QFileInfo(file).isSymLink()) << name.toStdString();
            EXPECT_EQ(run.out.contains(QFileInfo(file).absoluteFilePath()), c.exitCode == 0);
        }
        if (c.before == Before::LinkElsewhere) {
            QFile old(elsewhere);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), kOld);
        }
        // Nothing is left behind: no folder of PDFs being made.
        EXPECT_TRUE(
            QDir(out).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

} // namespace
} // namespace pelmar41::test
