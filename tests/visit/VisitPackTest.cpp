// The pack of a service visit made from saved logs: its files, visit.pdf read back with poppler,
// the manifest, and that a stop or a failure at any step leaves no pack folder.
#include "visit/pack/VisitPack.h"

#include "reports/engine/PdfConversion.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/visit/VisitTestSupport.h"
#include "visit/pack/PdfPack.h"
#include "visit/pack/VisitManifest.h"
#include "visit/ui/PackViewer.h"
#include "visit/ui/VisitDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;

// Logs uploaded once for every test: the first two months, and four months.
class VisitPackTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<QTemporaryDir>();
        const auto lines = test::GeneratedRecordLines(4);
        const fs::path folder = s_folder->path().toStdString();
        s_twoMonths = folder / "two-months.txt";
        s_fourMonths = folder / "four-months.txt";
        std::ofstream(s_twoMonths, std::ios::binary)
            << test::UploadedLogText(test::LinesBefore(lines, "2025-03"), folder);
        std::ofstream(s_fourMonths, std::ios::binary) << test::UploadedLogText(lines, folder);
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override { ASSERT_TRUE(m_data.isValid()); }

    VisitPackRequest Request(const fs::path& log) const {
        VisitPackRequest request;
        request.logPath = log;
        request.dataFolder = m_data.path().toStdString();
        request.programFolder = PELMAR41_BIN_DIR;
        request.programVersion = "9.8.7";
        request.login = "agent";
        request.visitTime = QDateTime(QDate(2025, 5, 2), QTime(10, 30));
        return request;
    }
    fs::path Visits() const {
        return fs::path(m_data.path().toStdString()) / "P41A00000012345" / "visits";
    }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline fs::path s_twoMonths;
    static inline fs::path s_fourMonths;
    QTemporaryDir m_data;
};

// A second visit over the months since the first: every document in order in one numbered A4
// PDF, the workbooks, the log and a manifest whose hashes are those of the files.
TEST_F(VisitPackTest, PackHoldsEveryDocumentInOrderNumberedThrough) {
    VisitPackRequest request = Request(s_fourMonths);
    request.previousArchive = s_twoMonths;
    request.previousUploadDay = "2025-03-01 09:00";
    request.lastPackArchive = s_twoMonths; // the last pack was made from it, in 2025-03
    request.lastPackMonth = "2025-03";
    std::vector<std::string> said;
    const std::atomic<bool> stop = false;
    const VisitPackResult pack = BuildVisitPack(
        request, [&](const VisitStep& step) { said.push_back(step.text); }, stop);
    ASSERT_TRUE(pack.ok()) << pack.error;
    EXPECT_EQ(pack.folder, Visits() / "2025-05-02-1030");
    EXPECT_EQ(pack.period, "2025-03 to 2025-04");
    EXPECT_EQ(FolderNames(Visits()), std::vector<std::string>{"2025-05-02-1030"});
    EXPECT_EQ(said.front(), "comparing with the last upload and reviewing the period");
    EXPECT_EQ(said.back(), "putting the pack in place");

    const std::vector<std::string> files = {"P41A00000012345-compliance-2025-03.xlsx",
                                            "P41A00000012345-compliance-2025-04.xlsx",
                                            "P41A00000012345-cumulative-2025-03-to-2025-04.xlsx",
                                            "P41A00000012345-exceptional-2025-03-to-2025-04.xlsx",
                                            "P41A00000012345-monthly-2025-03.xlsx",
                                            "P41A00000012345-monthly-2025-04.xlsx",
                                            "P41A00000012345-visit-cover.xlsx",
                                            "P41A00000012345.txt",
                                            "manifest.json",
                                            "manifest.sig",
                                            "visit.pdf"};
    EXPECT_EQ(FolderNames(pack.folder), files);
    EXPECT_EQ(test::ReadText(pack.folder / "P41A00000012345.txt"), test::ReadText(s_fourMonths));

    // The manifest: every other file with its SHA-256, and its own hash as the result says.
    const std::string manifestText = test::ReadText(pack.folder / "manifest.json");
    EXPECT_EQ(FileSha256(pack.folder / "manifest.json"), pack.manifestSha256);
    const QJsonObject manifest =
        QJsonDocument::fromJson(QByteArray::fromStdString(manifestText)).object();
    EXPECT_EQ(manifest["serial_no"].toString(), "P41A00000012345");
    EXPECT_EQ(manifest["program_version"].toString(), "9.8.7");
    EXPECT_EQ(manifest["period"].toObject()["first_month"].toString(), "2025-03");
    EXPECT_EQ(manifest["period"].toObject()["last_month"].toString(), "2025-04");
    std::vector<std::string> listed;
    for (const QJsonValue& entry : manifest["files"].toArray()) {
        const std::string name = entry["name"].toString().toStdString();
        listed.push_back(name);
        EXPECT_EQ(entry["sha256"].toString().toStdString(), FileSha256(pack.folder / name)) << name;
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expectedListed(files.begin(), files.end());
    std::erase(expectedListed, "manifest.json");
    std::erase(expectedListed, "manifest.sig");
    EXPECT_EQ(listed, expectedListed);

    // visit.pdf: A4 pages, each with its pack page number, the documents in their order.
    const fs::path pdf = pack.folder / "visit.pdf";
    const test::PdfInfo info = test::ReadPdfInfo(pdf);
    ASSERT_GE(info.pages, 8); // the cover, four one-month forms, two period forms, the chart
    ASSERT_EQ(info.pageSizes.size(), static_cast<std::size_t>(info.pages));
    std::vector<std::string> pages;
    for (int page = 1; page <= info.pages; ++page) {
        EXPECT_TRUE(info.pageSizes[page - 1] == "595 x 842" ||
                    info.pageSizes[page - 1] == "842 x 595")
            << "page " << page << ": " << info.pageSizes[page - 1];
        pages.push_back(test::PdfPageText(pdf, page));
        EXPECT_NE(pages.back().find(PackPageText(page, info.pages)), std::string::npos)
            << "page " << page << ":\n"
            << pages.back();
        // One numbering through the pack: no form or cover counts its own pages besides.
        const std::regex counter("Page [0-9]+ of [0-9]+");
        EXPECT_EQ(
            std::distance(std::sregex_iterator(pages.back().begin(), pages.back().end(), counter),
                          std::sregex_iterator()),
            1)
            << "page " << page << ":\n"
            << pages.back();
    }
    EXPECT_NE(pages.front().find("Service Visit"), std::string::npos);
    // The contents follow the cover: each document's first page is the one they give it, in the
    // pack's order.
    ASSERT_NE(pages[1].find("Contents of the pack of P41A00000012345 (2025-03 to 2025-04)"),
              std::string::npos)
        << pages[1];
    const std::vector<std::pair<std::string, std::string>> order = {
        {"Compliance Assessment 2025-03", "Compliance Assessment"},
        {"Monthly Summary 2025-03", "Monthly Summary"},
        {"Compliance Assessment 2025-04", "Compliance Assessment"},
        {"Monthly Summary 2025-04", "Monthly Summary"},
        {"Cumulative Monthly Summary 2025-03 to 2025-04", "Cumulative Monthly Summary"},
        {"Exceptional Interlock Events 2025-03 to 2025-04", "Exceptional Interlock Events"},
        {"Non-compliant events by month (chart)", "Non-compliant events by month"},
    };
    int previousFirst = 1;
    std::vector<int> coverFirst;
    for (const auto& [listedTitle, pageText] : order) {
        const std::string& contents = pages[1];
        const auto at = contents.find(listedTitle);
        ASSERT_NE(at, std::string::npos) << listedTitle << "\n" << contents;
        // The page number stands before the title on its line.
        const auto lineStart = contents.rfind('\n', at) + 1;
        const int first = std::stoi(contents.substr(lineStart, at - lineStart));
        EXPECT_GT(first, previousFirst) << listedTitle;
        previousFirst = first;
        ASSERT_LE(first, info.pages);
        EXPECT_NE(pages[first - 1].find(pageText), std::string::npos)
            << listedTitle << " on page " << first << ":\n"
            << pages[first - 1];
        coverFirst.push_back(first);
    }
    // The manifest lists the same documents with their pages, one after the other, so that one
    // can be printed alone.
    const std::vector<PackDocument> documents = ReadPackDocuments(pack.folder);
    // The cover and the contents first, then the documents the contents list.
    ASSERT_EQ(documents.size(), order.size() + 2);
    EXPECT_EQ(documents[0].title, "Visit cover");
    EXPECT_EQ(documents[1].title, "Contents");
    int next = 1;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        EXPECT_EQ(documents[i].firstPage, next) << documents[i].title;
        if (i > 1) {
            EXPECT_EQ(documents[i].title, order[i - 2].first);
            EXPECT_EQ(documents[i].firstPage, coverFirst[i - 2]) << documents[i].title;
        }
        next += documents[i].pageCount;
    }
    EXPECT_EQ(next - 1, info.pages);
    // The cover's month table names the events as a person would; the forms keep their labels.
    std::vector<std::string> headings;
    for (const auto& [cell, value] :
         test::WorkbookCells(pack.folder / "P41A00000012345-visit-cover.xlsx")) {
        if (value == "Retest refused" || value == "No power" || value == "refusal_retest" ||
            value == "Nopower") {
            headings.push_back(value);
        }
    }
    std::sort(headings.begin(), headings.end());
    EXPECT_EQ(headings, (std::vector<std::string>{"No power", "Retest refused"}));
    EXPECT_EQ(pages.front().find("refusal_retest"), std::string::npos) << pages.front();
}

// The first visit of an interlock covers its whole log and says there is nothing to compare.
TEST_F(VisitPackTest, FirstVisitCoversTheWholeLogWithoutPdf) {
    VisitPackRequest request = Request(s_twoMonths);
    request.pdf = false;
    const std::atomic<bool> stop = false;
    const VisitPackResult pack = BuildVisitPack(request, {}, stop);
    ASSERT_TRUE(pack.ok()) << pack.error;
    EXPECT_EQ(pack.period, "2025-01 to 2025-02");
    const auto files = FolderNames(pack.folder);
    EXPECT_EQ(std::count(files.begin(), files.end(), "visit.pdf"), 0);
    EXPECT_EQ(std::count(files.begin(), files.end(), "P41A00000012345-monthly-2025-01.xlsx"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "manifest.json"), 1);
}

// The text cells of a sheet by column letter and row: cells.at("A12") as At(cells, 'A', 12).
std::string At(const std::map<std::string, std::string>& cells, char column, int row) {
    const auto found = cells.find(column + std::to_string(row));
    return found == cells.end() ? std::string() : found->second;
}

// The first row (from 1) whose cell in column A reads text; 0 when none does.
int RowOf(const std::map<std::string, std::string>& cells, std::string_view text, int from = 1) {
    int found = 0;
    for (const auto& [name, value] : cells) {
        const int row = std::atoi(name.c_str() + 1);
        if (name[0] == 'A' && value == text && row >= from && (found == 0 || row < found)) {
            found = row;
        }
    }
    return found;
}

// The texts of column A from the row after `heading` up to the next heading in `ends`.
std::vector<std::string> LinesUnder(const std::map<std::string, std::string>& cells,
                                    std::string_view heading, std::string_view end) {
    std::vector<std::string> lines;
    const int first = RowOf(cells, heading);
    const int last = RowOf(cells, end, first);
    for (int row = first + 1; first > 0 && row < last; ++row) {
        if (const std::string text = At(cells, 'A', row); !text.empty()) {
            lines.push_back(text);
        }
    }
    return lines;
}

// Without a PDF the documents have no pages: the cover says so instead of a page number; and its
// month table holds, month by month and in its Total row, the counts of the Cumulative Monthly
// Summary of the same pack.
TEST_F(VisitPackTest, ACoverWithoutPdfIsNotPagedAndItsMonthTableIsTheCumulativeSummarys) {
    VisitPackRequest request = Request(s_fourMonths);
    request.pdf = false;
    const std::atomic<bool> stop = false;
    const VisitPackResult pack = BuildVisitPack(request, {}, stop);
    ASSERT_TRUE(pack.ok()) << pack.error;
    const auto cover = test::WorkbookCells(pack.folder / "P41A00000012345-visit-cover.xlsx");
    const auto cumulative =
        test::WorkbookCells(pack.folder / "P41A00000012345-cumulative-2025-01-to-2025-04.xlsx");

    const int page = RowOf(cover, "Page");
    ASSERT_GT(page, 0);
    EXPECT_EQ(At(cover, 'D', page), "Document");
    int documents = 0;
    for (int row = page + 1; !At(cover, 'D', row).empty(); ++row, ++documents) {
        EXPECT_EQ(At(cover, 'A', row), "not paged (no PDF)") << At(cover, 'D', row);
    }
    EXPECT_EQ(documents, 4 * 2 + 2 + 1); // two forms a month, two of the period, the chart

    // The cover's columns B to H are the Cumulative Monthly Summary's G and J to O; I their sum.
    const std::string series = "BCDEFGH";
    const std::string summary = "GJKLMNO";
    const int heading = RowOf(cover, "Month");
    ASSERT_GT(heading, 0);
    std::vector<std::string> months;
    std::int64_t allMonths = 0;
    for (int row = heading + 1; !At(cover, 'A', row).empty(); ++row) {
        const std::string label = At(cover, 'A', row);
        const bool total = label == "Total";
        const int other = RowOf(cumulative, total ? "Total:\t" : label);
        ASSERT_GT(other, 0) << label;
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < series.size(); ++i) {
            EXPECT_EQ(At(cover, series[i], row), At(cumulative, summary[i], other))
                << label << ", column " << series[i];
            sum += std::stoll(At(cumulative, summary[i], other));
        }
        EXPECT_EQ(At(cover, 'I', row), std::to_string(sum)) << label;
        if (total) {
            EXPECT_EQ(sum, allMonths);
            break;
        }
        months.push_back(label);
        allMonths += sum;
    }
    EXPECT_EQ(months, (std::vector<std::string>{"2025-01", "2025-02", "2025-03", "2025-04"}));
    EXPECT_GT(allMonths, 0);
}

// A log of four months with a record each morning, and integrity findings: a record twice and
// a damaged one in January (before the period), the clock set back in February (the period's
// first month), gaps and records twice in March and April, the last on the log's last day.
TEST_F(VisitPackTest, TheCoverCountsAndListsTheFindingsOfThePeriodOnly) {
    std::string text = "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\nC INTERLOCK S/N: P41A00000012345\r\n";
    int line = 2;
    std::map<std::string, int> lineOf; // the line of each finding, by a name of ours
    const auto record = [&](const std::string& moment, const char* code = "PT") {
        text += "Z" + moment + " " + code + "  0.000% +21.5C\r\n";
        return ++line;
    };
    const std::vector<int> monthDays = {31, 28, 31, 30};
    const std::set<std::string> skipped = {"03-05", "03-06", "03-07", "03-08", "03-09", "03-17",
                                           "03-18", "03-19", "04-06", "04-07", "04-08", "04-09"};
    for (int month = 1; month <= 4; ++month) {
        for (int day = 1; day <= monthDays[month - 1]; ++day) {
            std::array<char, 16> date{};
            std::snprintf(date.data(), date.size(), "%02d-%02d", month, day);
            if (skipped.contains(date.data())) {
                continue;
            }
            const std::string moment = "2025-" + std::string(date.data()) + " 08:00:00";
            const int at = record(moment);
            const std::string name = date.data();
            if (name == "01-10" || name == "03-15" || name == "03-25" || name == "04-30") {
                lineOf["twice " + name] = record(moment);
            } else if (name == "01-12") {
                lineOf["damaged"] = record("2025-01-12 09:00:00", "QQ");
            } else if (name == "02-03") {
                lineOf["set back"] = record("2025-02-02 09:00:00");
            } else if (name == "03-10" || name == "03-20" || name == "04-10") {
                lineOf["gap " + name] = at;
            }
        }
    }
    const fs::path log = fs::path(m_data.path().toStdString()) / "findings.txt";
    std::ofstream(log, std::ios::binary) << text;

    // The last pack was made at the end of January from an upload of January's records.
    const fs::path packUpload = fs::path(m_data.path().toStdString()) / "january.txt";
    std::ofstream(packUpload, std::ios::binary) << text.substr(0, text.find("Z2025-02-"));
    VisitPackRequest request = Request(log);
    request.pdf = false;
    request.lastPackArchive = packUpload;
    request.lastPackMonth = "2025-01";
    const std::atomic<bool> stop = false;
    const VisitPackResult pack = BuildVisitPack(request, {}, stop);
    ASSERT_TRUE(pack.ok()) << pack.error;
    EXPECT_EQ(pack.period, "2025-02 to 2025-04");
    const auto cover = test::WorkbookCells(pack.folder / "P41A00000012345-visit-cover.xlsx");
    const std::vector<std::string> lines =
        LinesUnder(cover, "Integrity findings of the period", "Documents");
    ASSERT_EQ(lines.size(), 3u + 5u + 1u) << testing::PrintToString(lines);
    // Counted by kind: January's are not the period's; the last day's record twice is.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"Clock set back: 1 record", "Duplicate record: 3 records",
                                        "Gap: 3 records"}));
    // The first five groups in the order of the log, each with its line; the rest counted.
    const std::vector<std::pair<std::string, std::string>> listed = {
        {"set back", "Clock set back: 2025-02-02 09:00:00 follows 2025-02-03 08:00:00"},
        {"gap 03-10", "Gap: no record for 6 days 0 h 0 min, from 2025-03-04 08:00:00"},
        {"twice 03-15", "Duplicate record: "},
        {"gap 03-20", "Gap: no record for 4 days 0 h 0 min, from 2025-03-16 08:00:00"},
        {"twice 03-25", "Duplicate record: "},
    };
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string expected =
            "line " + std::to_string(lineOf.at(listed[i].first)) + ": " + listed[i].second;
        EXPECT_EQ(lines[3 + i].substr(0, expected.size()), expected) << lines[3 + i];
    }
    EXPECT_TRUE(lines.back().starts_with("... and 2 more findings")) << lines.back();
}

// Two visits in the same minute get two folders; neither replaces the other.
TEST_F(VisitPackTest, TwoVisitsInOneMinuteGetTheirOwnFolders) {
    VisitPackRequest request = Request(s_twoMonths);
    request.pdf = false;
    const std::atomic<bool> stop = false;
    const VisitPackResult first = BuildVisitPack(request, {}, stop);
    const VisitPackResult second = BuildVisitPack(request, {}, stop);
    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_EQ(FolderNames(Visits()),
              (std::vector<std::string>{"2025-05-02-1030", "2025-05-02-1030-2"}));
    EXPECT_EQ(FolderNames(first.folder).size(), FolderNames(second.folder).size());
}

// A stop asked for at any step leaves nothing in the visits folder, not even a hidden one.
TEST_F(VisitPackTest, StopAtEachStepLeavesNoPack) {
    for (const bool pdf : {false, true}) {
        int steps = 0;
        {
            VisitPackRequest request = Request(s_twoMonths);
            request.pdf = pdf;
            const std::atomic<bool> stop = false;
            ASSERT_TRUE(BuildVisitPack(
                            request, [&](const VisitStep& step) { steps = step.count; }, stop)
                            .ok());
            fs::remove_all(Visits());
        }
        for (int stopAt = 1; stopAt <= steps; ++stopAt) {
            VisitPackRequest request = Request(s_twoMonths);
            request.pdf = pdf;
            std::atomic<bool> stop = false;
            const VisitPackResult pack = BuildVisitPack(
                request, [&](const VisitStep& step) { stop = step.number == stopAt; }, stop);
            EXPECT_FALSE(pack.ok()) << "pdf " << pdf << ", stop at " << stopAt;
            EXPECT_TRUE(pack.Stopped()) << "pdf " << pdf << ", stop at " << stopAt;
            EXPECT_EQ(FolderNames(Visits()), std::vector<std::string>{})
                << "pdf " << pdf << ", stop at " << stopAt;
        }
    }
}

// LibreOffice missing or failing: the pack is not made (no folder), the message says why.
TEST_F(VisitPackTest, LibreOfficeMissingOrFailingLeavesNoPack) {
    const QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString failing = bin.path() + "/failing";
    QDir().mkpath(failing);
    QFile script(failing + "/soffice");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho 'Error: source file could not be loaded' >&2\nexit 1\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(bin.path() + "/empty");
    struct Case {
        const char* name;
        QString path;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"missing", bin.path() + "/empty", std::string(kPdfNeedsLibreOffice)},
        {"failing", failing, "LibreOffice"},
    };
    const QByteArray savedPath = qgetenv("PATH");
    for (const Case& c : cases) {
        qputenv("PATH", c.path.toLocal8Bit());
        const std::atomic<bool> stop = false;
        const VisitPackResult pack = BuildVisitPack(Request(s_twoMonths), {}, stop);
        qputenv("PATH", savedPath);
        EXPECT_FALSE(pack.ok()) << c.name;
        EXPECT_FALSE(pack.Stopped()) << c.name;
        EXPECT_NE(pack.error.find(c.said), std::string::npos) << c.name << ": " << pack.error;
        EXPECT_EQ(FolderNames(Visits()), std::vector<std::string>{}) << c.name;
    }
}

// The Service Visit dialog: the steps as they run, then the pack offered to open (in the
// program's own viewer), print (the PDF handed to the printer, what it says shown under the
// pack's place) and show in its folder.
TEST_F(VisitPackTest, DialogShowsTheStepsThenOffersThePack) {
    VisitDialog dialog;
    QStringList opened;
    QStringList printed;
    dialog.SetOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    dialog.SetPrinter([&](QWidget*, const QString& pdf) {
        printed << pdf;
        return QStringLiteral("Printed.");
    });
    QStringList steps;
    dialog.onStep = [&](const VisitStep&) { steps << dialog.StepText(); };
    dialog.show();
    EXPECT_FALSE(dialog.OpenButton()->isEnabled());
    dialog.Run(Request(s_twoMonths));
    ASSERT_TRUE(dialog.Result().ok()) << dialog.Result().error;
    EXPECT_EQ(steps.front(),
              QStringLiteral("comparing with the last upload and reviewing the period"));
    EXPECT_TRUE(steps.contains(QStringLiteral("making the Monthly Summary 2025-02")));
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    const QString folder = QString::fromStdString(dialog.Result().folder.string());
    EXPECT_NE(dialog.StepText().indexOf(folder), -1) << dialog.StepText().toStdString();
    for (QPushButton* button : {dialog.OpenButton(), dialog.PrintButton(), dialog.FolderButton()}) {
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    EXPECT_EQ(opened, QStringList{folder});
    EXPECT_EQ(printed, QStringList{folder + "/visit.pdf"});
    EXPECT_TRUE(dialog.StepText().startsWith(QStringLiteral("The visit pack of ")));
    EXPECT_TRUE(dialog.StepText().endsWith(QStringLiteral("\nPrinted.")))
        << dialog.StepText().toStdString();
    // Open Pack: the pack in the viewer, every page of visit.pdf.
    ASSERT_NE(dialog.Viewer(), nullptr);
    EXPECT_EQ(dialog.Viewer()->Problem(), QString());
    EXPECT_EQ(dialog.Viewer()->PageCount(),
              test::ReadPdfInfo(dialog.Result().folder / "visit.pdf").pages);
    EXPECT_EQ(dialog.Viewer()->Documents(), ReadPackDocuments(dialog.Result().folder));
}

// Show Folder where nothing can show a folder: the path is said, and Copy Path copies it.
TEST_F(VisitPackTest, ShowFolderWithoutAFileManagerGivesThePathToCopy) {
    VisitDialog dialog;
    dialog.SetOpener([](const QString&) { return false; });
    dialog.Run(Request(s_twoMonths));
    ASSERT_TRUE(dialog.Result().ok()) << dialog.Result().error;
    const QString folder = QString::fromStdString(dialog.Result().folder.string());
    QApplication::clipboard()->clear();
    QString said;
    {
        const test::ModalWatcher watcher([&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr) << modal.metaObject()->className();
            said = box->windowTitle() + "|" + box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QStringLiteral("&Copy Path")) {
                    button->click();
                }
            }
        });
        dialog.FolderButton()->click();
    }
    EXPECT_EQ(said, "Service Visit - Pack Folder|Nothing on this desktop can show a folder. The "
                    "pack is in:\n" +
                        folder);
    EXPECT_EQ(QApplication::clipboard()->text(), folder);
    EXPECT_TRUE(dialog.StepText().endsWith(QStringLiteral("\nThe folder's path is copied.")))
        << dialog.StepText().toStdString();
}

// Cancel at the first or the last step: no pack, nothing offered, the dialog says so.
TEST_F(VisitPackTest, DialogCancelLeavesNoPack) {
    for (const bool last : {false, true}) {
        VisitDialog dialog;
        dialog.onStep = [&](const VisitStep& step) {
            if (step.number == (last ? step.count : 1)) {
                dialog.CancelButton()->click();
            }
        };
        dialog.show();
        dialog.Run(Request(s_twoMonths));
        EXPECT_TRUE(dialog.Result().Stopped()) << last;
        EXPECT_FALSE(dialog.OpenButton()->isEnabled());
        EXPECT_FALSE(dialog.FolderButton()->isEnabled());
        EXPECT_NE(dialog.StepText().indexOf(QStringLiteral("No visit pack was made")), -1)
            << dialog.StepText().toStdString();
        EXPECT_EQ(FolderNames(Visits()), std::vector<std::string>{}) << last;
    }
}

} // namespace
} // namespace pelmar41
