// The pack of a service visit made from saved logs: its files, visit.pdf read back with poppler,
// the manifest, and that a stop or a failure at any step leaves no pack folder.
#include "visit/pack/VisitPack.h"

#include "reports/engine/PdfConversion.h"
#include "visit/pack/PdfPack.h"
#include "visit/pack/VisitManifest.h"
#include "visit/ui/VisitDialog.h"
#include "tests/visit/VisitTestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>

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
    request.previousLastRecord = "2025-02-28 23:59:59";
    request.previousUploadDay = "2025-03-01";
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
    }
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
            EXPECT_TRUE(pack.stopped) << "pdf " << pdf << ", stop at " << stopAt;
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
        EXPECT_FALSE(pack.stopped) << c.name;
        EXPECT_NE(pack.error.find(c.said), std::string::npos) << c.name << ": " << pack.error;
        EXPECT_EQ(FolderNames(Visits()), std::vector<std::string>{}) << c.name;
    }
}

// The Service Visit dialog: the steps as they run, then the pack offered to open, print (the PDF
// handed to the printer) and show in its folder.
TEST_F(VisitPackTest, DialogShowsTheStepsThenOffersThePack) {
    VisitDialog dialog;
    QStringList opened;
    QStringList printed;
    dialog.SetOpener([&](const QString& path) { opened << path; });
    dialog.SetPrinter([&](QWidget*, const QString& pdf) {
        printed << pdf;
        return QString();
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
    EXPECT_EQ(opened, (QStringList{folder + "/visit.pdf", folder}));
    EXPECT_EQ(printed, QStringList{folder + "/visit.pdf"});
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
        EXPECT_TRUE(dialog.Result().stopped) << last;
        EXPECT_FALSE(dialog.OpenButton()->isEnabled());
        EXPECT_FALSE(dialog.FolderButton()->isEnabled());
        EXPECT_NE(dialog.StepText().indexOf(QStringLiteral("No visit pack was made")), -1)
            << dialog.StepText().toStdString();
        EXPECT_EQ(FolderNames(Visits()), std::vector<std::string>{}) << last;
    }
}

} // namespace
} // namespace pelmar41
