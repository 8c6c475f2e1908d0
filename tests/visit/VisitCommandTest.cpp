// `pelmar41 visit` as the agent runs it, against interlock-sim on a pseudo-terminal: three visits
// of one interlock (the first, one after the log has grown, one after a record went missing from
// the old part), the pack read back with poppler and openpyxl, and the faults: no LibreOffice,
// a stop during the pack.
#include "visit/pack/VisitCommand.h"

#include "history/catalogue/UploadHistory.h"
#include "tests/upload/SimProcess.h"
#include "tests/visit/VisitTestSupport.h"
#include "visit/pack/PdfPack.h"
#include "visit/pack/VisitManifest.h"
#include "visit/pack/VisitPack.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

struct VisitRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `pelmar41 visit --out data` against the simulator playing the record lines. onProgress, when
// given, is called with what standard error holds so far each time it grows.
VisitRun RunVisit(const std::vector<std::string>& lines, const fs::path& folder,
                  const QStringList& extra = {}, const QProcessEnvironment& environment = {},
                  const std::function<void(const std::string&, QProcess&)>& onProgress = {}) {
    const fs::path records = folder / "records.txt";
    test::WriteRecordLines(records, lines);
    const test::SimProcess sim({"--fast", "--records", records.native()});
    QProcess process;
    if (!environment.isEmpty()) {
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(PELMAR41_EXE),
                  QStringList{QStringLiteral("visit"), QStringLiteral("--silence"),
                              QStringLiteral("1"), QStringLiteral("--port"),
                              QString::fromStdString(sim.Port()), QStringLiteral("--out"),
                              QString::fromStdString((folder / "data").native())} +
                      extra);
    VisitRun run;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(1000);
        const QByteArray more = process.readAllStandardError();
        if (!more.isEmpty()) {
            run.err += more.toStdString();
            if (onProgress) {
                onProgress(run.err, process);
            }
        }
    }
    process.waitForFinished();
    run.err += process.readAllStandardError().toStdString();
    run.out = process.readAllStandardOutput().toStdString();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// The row of a sheet whose column A holds the text; 0 when none does.
int RowOf(const std::map<std::string, std::string>& cells, const std::string& text) {
    for (const auto& [cell, value] : cells) {
        if (cell[0] == 'A' && cell[1] >= '0' && cell[1] <= '9' && value == text) {
            return std::stoi(cell.substr(1));
        }
    }
    return 0;
}

// The cover's month table equals the Cumulative Monthly Summary's cells for every month: its
// seven non-compliant columns are the summary's G, J, K, L, M, N and O.
void ExpectCoverMatchesSummary(const fs::path& pack, const std::vector<std::string>& months) {
    const auto cover = test::WorkbookCells(pack / "P41A00000012345-visit-cover.xlsx");
    const auto summary = test::WorkbookCells(
        pack / ("P41A00000012345-cumulative-" + months.front() + "-to-" + months.back() + ".xlsx"));
    const std::string coverColumns = "BCDEFGH";
    const std::string summaryColumns = "GJKLMNO";
    for (const std::string& month : months) {
        const int coverRow = RowOf(cover, month);
        const int summaryRow = RowOf(summary, month);
        ASSERT_GT(coverRow, 0) << month;
        ASSERT_GT(summaryRow, 0) << month;
        for (std::size_t i = 0; i < coverColumns.size(); ++i) {
            const std::string summaryCell = summaryColumns[i] + std::to_string(summaryRow);
            const auto found = summary.find(summaryCell);
            EXPECT_EQ(cover.at(coverColumns[i] + std::to_string(coverRow)),
                      found == summary.end() ? "0" : found->second)
                << month << ", summary cell " << summaryCell;
        }
    }
}

class VisitCommandTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        m_lines = test::GeneratedRecordLines(4);
    }
    fs::path Folder() const { return m_folder.path().toStdString(); }
    fs::path Serial() const { return Folder() / "data" / "P41A00000012345"; }

    QTemporaryDir m_folder;
    std::vector<std::string> m_lines;
};

TEST_F(VisitCommandTest, ThreeVisitsCoverTheirMonthsAndShowWhatWentMissing) {
    // The first visit: the whole log of January and February.
    const VisitRun first = RunVisit(test::LinesBefore(m_lines, "2025-03"), Folder());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const fs::path firstPack = Trimmed(first.out);
    EXPECT_EQ(firstPack.parent_path(), Serial() / "visits");
    EXPECT_NE(first.err.find("visit pack of 2025-01 to 2025-02 made"), std::string::npos)
        << first.err;
    const std::string firstCover = test::PdfPageText(firstPack / "visit.pdf", 1);
    EXPECT_NE(firstCover.find("First upload of this interlock"), std::string::npos) << firstCover;
    ExpectCoverMatchesSummary(firstPack, {"2025-01", "2025-02"});

    // The log has grown by March and April: the second visit covers exactly those.
    const VisitRun second = RunVisit(m_lines, Folder());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const fs::path secondPack = Trimmed(second.out);
    EXPECT_NE(secondPack, firstPack);
    const fs::path pdf = secondPack / "visit.pdf";
    const test::PdfInfo info = test::ReadPdfInfo(pdf);
    ASSERT_GE(info.pages, 8);
    std::string all;
    for (int page = 1; page <= info.pages; ++page) {
        EXPECT_TRUE(info.pageSizes[page - 1] == "595 x 842" ||
                    info.pageSizes[page - 1] == "842 x 595")
            << info.pageSizes[page - 1];
        const std::string text = test::PdfPageText(pdf, page);
        EXPECT_NE(text.find(PackPageText(page, info.pages)), std::string::npos) << text;
        all += text;
    }
    const std::string cover = test::PdfPageText(pdf, 1);
    EXPECT_NE(cover.find("2025-03 to 2025-04"), std::string::npos) << cover;
    EXPECT_NE(cover.find("nothing missing or changed"), std::string::npos) << cover;
    EXPECT_EQ(cover.find("2025-02"), std::string::npos) << cover; // an old month is not reported
    ExpectCoverMatchesSummary(secondPack, {"2025-03", "2025-04"});
    // Every document, in the order the cover lists them.
    std::size_t at = 0;
    for (const char* title : {"Compliance Assessment", "Monthly Summary", "Compliance Assessment",
                              "Monthly Summary", "Cumulative Monthly Summary",
                              "Exceptional Interlock Events", "Non-compliant events by month"}) {
        at = all.find(title, at + 1);
        EXPECT_NE(at, std::string::npos) << title;
    }

    // A record of January is gone from the device: the third visit's cover shows it missing with
    // its line.
    std::vector<std::string> tampered = m_lines;
    const auto removed = std::find_if(tampered.begin(), tampered.end(), [](const std::string& l) {
        return l.rfind("Z2025-01-1", 0) == 0;
    });
    ASSERT_NE(removed, tampered.end());
    // The record's number in the last upload, and its line there (after the banner and header).
    const auto record = std::count_if(tampered.begin(), removed + 1,
                                      [](const std::string& l) { return l[0] == 'Z'; });
    const std::string where =
        "record " + std::to_string(record) + ", line " + std::to_string(record + 2);
    tampered.erase(removed);
    const VisitRun third = RunVisit(tampered, Folder());
    ASSERT_EQ(third.exitCode, 0) << third.err;
    const fs::path thirdPack = Trimmed(third.out);
    const std::string thirdCover = test::PdfPageText(thirdPack / "visit.pdf", 1);
    EXPECT_NE(thirdCover.find("1 record of that upload is missing"), std::string::npos)
        << thirdCover;
    EXPECT_NE(thirdCover.find(where), std::string::npos) << where << "\n" << thirdCover;
    EXPECT_EQ(test::FolderNames(Serial() / "visits").size(), 3u);

    // The history holds each pack with its upload and the hash of its manifest, newest first.
    UploadHistory history(SqliteLocation{Folder() / "data" / "history.sqlite"}, Folder() / "data");
    const auto packs = history.VisitPacks("P41A00000012345");
    ASSERT_TRUE(packs) << history.error();
    ASSERT_EQ(packs->size(), 3u);
    const auto uploads = history.Uploads("P41A00000012345");
    ASSERT_EQ(uploads->size(), 3u);
    const std::vector<fs::path> newestFirst = {thirdPack, secondPack, firstPack};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Folder() / "data" / (*packs)[i].packPath, newestFirst[i]);
        EXPECT_EQ((*packs)[i].archivePath, (*uploads)[i].archivePath);
        EXPECT_EQ((*packs)[i].manifestSha256, FileSha256(newestFirst[i] / "manifest.json"));
    }
}

// `pelmar41 COMMAND...` over a data folder.
VisitRun RunPelmar41(const fs::path& data, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELMAR41_DATA_DIR"), QString::fromStdString(data.native()));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PELMAR41_EXE), arguments);
    if (!process.waitForFinished(120000)) {
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// Every text cell of a pack's cover workbook, in the order of its rows and columns.
std::string CoverText(const fs::path& pack) {
    std::map<std::pair<int, char>, std::string> ordered;
    for (const auto& [cell, text] :
         test::WorkbookCells(pack / "P41A00000012345-visit-cover.xlsx")) {
        ordered[{std::stoi(cell.substr(1)), cell[0]}] = text;
    }
    std::string all;
    for (const auto& [at, text] : ordered) {
        all += text + "\n";
    }
    return all;
}

// The period a visit's pack covers, as `pelmar41 visit` says it.
std::string PeriodOf(const VisitRun& run) {
    const std::string said = "visit pack of ";
    const auto at = run.err.find(said);
    if (at == std::string::npos) {
        return {};
    }
    const auto end = run.err.find(" made", at);
    return run.err.substr(at + said.size(), end - at - said.size());
}

// The records of a visit, tampered with on the device between visits: a Lockout removed and a
// Test fail rewritten as a passed test are named, with their events and both texts, on the next
// cover, by `history compare` of the archives `pelmar41 history` lists, and in the upload's end
// message as a warning. Then the months: a visit stopped after its upload leaves no month out of
// the next pack, a cleared log puts all its months in the period, and a record dated next year
// neither stretches the period nor goes unsaid.
TEST_F(VisitCommandTest, TamperingIsNamedEverywhereAndNoMonthIsLeftOut) {
    const std::vector<std::string> lines = test::GeneratedRecordLines(6);
    const fs::path data = Folder() / "data";
    const QStringList noPdf = {QStringLiteral("--no-pdf")};
    const VisitRun first = RunVisit(test::LinesBefore(lines, "2025-03"), Folder(), noPdf);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(PeriodOf(first), "2025-01 to 2025-02");

    // On the device: the first Lockout removed, the first Test fail rewritten as a Pass test
    // (its reading 0.0010 g/L); both in January or February, among the old records.
    std::vector<std::string> tamperedAll = lines;
    const auto old = [](const std::string& line, const char* code) {
        return line.size() > 30 && line[0] == 'Z' && line.substr(1, 7) < "2025-03" &&
               line.substr(21, 2) == code;
    };
    const auto lockout = std::find_if(tamperedAll.begin(), tamperedAll.end(),
                                      [&](const std::string& l) { return old(l, "LO"); });
    ASSERT_NE(lockout, tamperedAll.end());
    const std::string lockoutWhen = lockout->substr(1, 19);
    tamperedAll.erase(lockout);
    const auto fail = std::find_if(tamperedAll.begin(), tamperedAll.end(),
                                   [&](const std::string& l) { return old(l, "TF"); });
    ASSERT_NE(fail, tamperedAll.end());
    const std::string failWhen = fail->substr(1, 19);
    fail->replace(21, 2, "PT");
    fail->replace(25, 6, "0.0010");
    const std::vector<std::string> tampered = test::LinesBefore(tamperedAll, "2025-05");
    const VisitRun second = RunVisit(tampered, Folder(), noPdf);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The end of the upload: a warning, each record named.
    EXPECT_NE(second.err.find("pelmar41: warning: Since the upload of "), std::string::npos)
        << second.err;
    for (const std::string& named :
         {lockoutWhen + " Lockout", failWhen + " Test fail", failWhen + " Pass test"}) {
        EXPECT_NE(second.err.find(named), std::string::npos) << named << "\n" << second.err;
    }
    // The cover: the table of differences, old and new side by side.
    const std::string cover = CoverText(Trimmed(second.out));
    EXPECT_NE(cover.find("Missing\nrecord "), std::string::npos) << cover;
    EXPECT_NE(cover.find(lockoutWhen + " Lockout"), std::string::npos) << cover;
    const auto changed = cover.find("Changed\nrecord ");
    ASSERT_NE(changed, std::string::npos) << cover;
    const auto oldText = cover.find(failWhen + " Test fail", changed);
    const auto newText = cover.find(failWhen + " Pass test ", changed);
    EXPECT_NE(oldText, std::string::npos) << cover;
    EXPECT_NE(newText, std::string::npos) << cover;
    EXPECT_LT(oldText, newText) << cover;
    EXPECT_EQ(cover.find("(see History)"), std::string::npos) << cover;
    // `history compare` with the archives as `pelmar41 history` prints them, newest first.
    const VisitRun listed = RunPelmar41(data, {QStringLiteral("history")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> archives;
    for (std::size_t at = listed.out.find("P41A00000012345/"); at != std::string::npos;
         at = listed.out.find("P41A00000012345/", at + 1)) {
        std::string archive = listed.out.substr(at, listed.out.find_first_of(" \n", at) - at);
        if (archive.ends_with(".ch")) {
            archives.push_back(std::move(archive));
        }
    }
    ASSERT_EQ(archives.size(), 2u) << listed.out;
    const VisitRun compared = RunPelmar41(
        data, {QStringLiteral("history"), QStringLiteral("compare"),
               QString::fromStdString(archives[0]), QString::fromStdString(archives[1])});
    ASSERT_EQ(compared.exitCode, 0) << compared.err;
    EXPECT_NE(compared.err.find("compared in their recorded order"), std::string::npos)
        << compared.err;
    for (const std::string& named :
         {lockoutWhen + " Lockout", failWhen + " Test fail", failWhen + " Pass test"}) {
        EXPECT_NE(compared.out.find(named), std::string::npos) << named << "\n" << compared.out;
    }

    // A visit stopped once its upload is recorded: its months go into the next pack.
    bool sent = false;
    const VisitRun stopped =
        RunVisit(test::LinesBefore(tamperedAll, "2025-06"), Folder(), {}, {},
                 [&](const std::string& err, QProcess& process) {
                     if (!sent && err.find("visit: 2/") != std::string::npos) {
                         ::kill(static_cast<pid_t>(process.processId()), SIGINT);
                         sent = true;
                     }
                 });
    ASSERT_TRUE(sent) << stopped.err;
    EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
    const VisitRun afterStop = RunVisit(tamperedAll, Folder(), noPdf);
    ASSERT_EQ(afterStop.exitCode, 0) << afterStop.err;
    EXPECT_EQ(PeriodOf(afterStop), "2025-05 to 2025-06") << afterStop.err;

    // A cleared log: the device starts again with records of its own, dated January to March
    // (before the last pack's end), none of them a record of the last upload (another reading):
    // every month of them is in the period.
    std::vector<std::string> cleared;
    for (std::string line : test::LinesBefore(lines, "2025-04")) {
        if (line[0] == 'Z') {
            line.replace(25, 6, "0.0123");
        }
        cleared.push_back(std::move(line));
    }
    const VisitRun afterClear = RunVisit(cleared, Folder(), noPdf);
    ASSERT_EQ(afterClear.exitCode, 0) << afterClear.err;
    EXPECT_EQ(PeriodOf(afterClear), "2025-01 to 2025-03") << afterClear.err;

    // A record dated next year: the period ends at the visit's month, the cover lists it.
    const int nextYear = QDate::currentDate().year() + 1;
    std::vector<std::string> ahead = cleared;
    const std::string future = "Z" + std::to_string(nextYear) + "-01-15 08:00:00 PT  0.0000+21.5";
    ahead.push_back(future);
    const VisitRun aheadRun = RunVisit(ahead, Folder(), noPdf);
    ASSERT_EQ(aheadRun.exitCode, 0) << aheadRun.err;
    EXPECT_EQ(PeriodOf(aheadRun), "2025-03") << aheadRun.err;
    const std::string aheadCover = CoverText(Trimmed(aheadRun.out));
    EXPECT_NE(aheadCover.find("Records dated after the visit"), std::string::npos) << aheadCover;
    EXPECT_NE(aheadCover.find(std::to_string(nextYear) + "-01-15 08:00:00 Pass test"),
              std::string::npos)
        << aheadCover;
}

// The client's details set with `pelmar41 client` fill the pack's forms, in the workbooks and the
// PDF, with the characters a cell must escape; an unknown field stays blank. They are in no
// message, no file name and not in the manifest, and the pack is the owner's alone.
TEST_F(VisitCommandTest, TheClientsDetailsFillThePacksFormsAndNothingElse) {
    // Every value holds the mark, to find it wherever it should not be.
    const std::string mark = "Qxzvk";
    ClientDetails details;
    details[ClientField::Driver] = mark + " O'Brien & <Sons> \"Ltd\"";
    details[ClientField::Licence] = mark + "-L-0042";
    details[ClientField::Vehicle] = mark + " AB 12 CDE";
    details[ClientField::Fitted] = "2024-12-01"; // a date is a date: it carries no mark
    details[ClientField::Address] = mark + " 1 Rue de l\u2019\u00C9glise, 8001 Z\u00FCrich";
    details[ClientField::Agent] = mark + " Pat Agent";
    // The date of birth is not known.
    const fs::path data = Folder() / "data";
    fs::create_directory(data);
    // Set before the interlock's first upload: a new interlock to the history.
    QStringList set = {QStringLiteral("client"), QStringLiteral("--serial"),
                       QStringLiteral("P41A00000012345"), QStringLiteral("--new")};
    for (const ClientFieldInfo& info : kClientFields) {
        if (!details[info.field].empty()) {
            set << QStringLiteral("--set")
                << QString::fromStdString(std::string(info.key) + "=" + details[info.field]);
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELMAR41_DATA_DIR"), QString::fromStdString(data.native()));
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(PELMAR41_EXE), set);
    ASSERT_TRUE(client.waitForFinished(60000));
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();

    const VisitRun run = RunVisit(test::LinesBefore(m_lines, "2025-03"), Folder());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const fs::path pack = Trimmed(run.out);
    EXPECT_EQ(test::ClientDetailsMissingFromPack(pack, details), std::vector<std::string>{});
    const auto compliance = test::WorkbookCells(pack / "P41A00000012345-compliance-2025-01.xlsx");
    // The unknown date of birth: its line stays as the form has it, blank.
    const auto born = compliance.find("C6");
    EXPECT_TRUE(born == compliance.end() ||
                born->second.find_first_not_of(' ') == std::string::npos)
        << born->second;
    const test::PdfInfo info = test::ReadPdfInfo(pack / "visit.pdf");
    std::string all;
    for (int page = 1; page <= info.pages; ++page) {
        all += test::PdfPageText(pack / "visit.pdf", page);
    }
    EXPECT_NE(all.find(details[ClientField::Licence]), std::string::npos);

    EXPECT_EQ(run.err.find(mark), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find(mark), std::string::npos) << run.out;
    EXPECT_EQ(test::ReadText(pack / "manifest.json").find(mark), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
        EXPECT_EQ(entry.path().native().find(mark), std::string::npos) << entry.path();
    }
    // The pack and every file in it are the owner's alone.
    EXPECT_EQ(fs::status(pack).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    for (const auto& entry : fs::directory_iterator(pack)) {
        EXPECT_EQ(entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << entry.path();
    }
}

// Without LibreOffice the upload is saved and archived, no pack is left and the message says what
// to install.
TEST_F(VisitCommandTest, WithoutLibreOfficeTheLogIsKeptAndNoPackIsLeft) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const fs::path bin = Folder() / "bin";
    fs::create_directory(bin);
    environment.insert(QStringLiteral("PATH"), QString::fromStdString(bin.native()));
    const VisitRun run = RunVisit(m_lines, Folder(), {}, environment);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("sudo apt-get install libreoffice-calc)"), std::string::npos) << run.err;
    EXPECT_NE(
        run.err.find("no visit pack was made; the log and the archive of the upload are kept"),
        std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(Folder() / "data" / "P41A00000012345.txt"));
    std::size_t archives = 0;
    for (const auto& entry : fs::directory_iterator(Serial())) {
        archives += entry.path().extension() == ".ch" ? 1 : 0;
    }
    EXPECT_EQ(archives, 1u);
    EXPECT_EQ(test::FolderNames(Serial() / "visits"), std::vector<std::string>{});
}

// --out is checked before the search: a folder whose parent is not there is a typo, said at once
// (no port is searched); a search that finds no device says so, not that an upload was cut short.
TEST_F(VisitCommandTest, ABadOutFolderIsSaidBeforeTheSearchAndNoDeviceIsSaidAsSuch) {
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        std::string said;
        bool searched;
    };
    const QString missing = QString::fromStdString((Folder() / "nonexistent" / "dir").native());
    const Case cases[] = {
        {"out in a missing folder",
         {QStringLiteral("--port"), QStringLiteral("/nonexistent/ttyUSB0"), QStringLiteral("--out"),
          missing},
         2,
         "--out " + missing.toStdString() + ": there is no folder " +
             (Folder() / "nonexistent").native(),
         false},
        {"no device",
         {QStringLiteral("--port"), QStringLiteral("/nonexistent/ttyUSB0"),
          QStringLiteral("--passes"), QStringLiteral("1"), QStringLiteral("--out"),
          QString::fromStdString((Folder() / "new-data").native())},
         1,
         "no visit pack: no device answered",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.start(QStringLiteral(PELMAR41_EXE), QStringList{QStringLiteral("visit")} + c.args);
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(err.find("searching for the device") != std::string::npos, c.searched) << err;
        EXPECT_EQ(err.find("did not end whole"), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(Folder() / "nonexistent"));
}

// SIGINT while the pack is made stops it at its next step: exit 1, the log kept, no pack.
TEST_F(VisitCommandTest, InterruptDuringThePackLeavesNoPack) {
    bool sent = false;
    const VisitRun run =
        RunVisit(m_lines, Folder(), {}, {}, [&](const std::string& err, QProcess& process) {
            if (!sent && err.find("visit: 2/") != std::string::npos) {
                ::kill(static_cast<pid_t>(process.processId()), SIGINT);
                sent = true;
            }
        });
    ASSERT_TRUE(sent) << run.err;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("the visit was stopped"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(Folder() / "data" / "P41A00000012345.txt"));
    EXPECT_EQ(test::FolderNames(Serial() / "visits"), std::vector<std::string>{});
}

// The disk fills while the pack is written (a small file system of its own, in a private mount
// namespace: needs the right to make one, else the test is skipped): the log and the archive
// are kept, the message names the full disk, and neither a pack nor a hidden folder is left.
TEST_F(VisitCommandTest, AFullDiskDuringThePackLeavesNoPack) {
    if (std::system("unshare -m true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no mount namespace available";
    }
    const fs::path records = Folder() / "records.txt";
    test::WriteRecordLines(records, m_lines);
    const test::SimProcess sim({"--fast", "--records", records.native()});
    const fs::path data = Folder() / "data";
    fs::create_directory(data);
    // Room for the log, its archive and the history, not for the pack's PDF.
    const QString script =
        QStringLiteral("mount -t tmpfs -o size=200k tmpfs \"$1\" || exit 99; "
                       "\"$0\" visit --silence 1 --port \"$2\" --out \"$1\"; status=$?; "
                       "find \"$1\" -mindepth 1 | sort >\"$3\"; exit $status");
    QProcess process;
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                   QStringLiteral(PELMAR41_EXE), QString::fromStdString(data.native()),
                   QString::fromStdString(sim.Port()),
                   QString::fromStdString((Folder() / "listing").native())});
    ASSERT_TRUE(process.waitForFinished(120000));
    if (process.exitCode() == 99) {
        GTEST_SKIP() << "no tmpfs mount allowed";
    }
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 1) << err;
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_NE(err.find("no visit pack was made; the log and the archive of the upload are kept"),
              std::string::npos)
        << err;
    const std::string listing = test::ReadText(Folder() / "listing");
    EXPECT_NE(listing.find(data.native() + "/P41A00000012345.txt\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(".ch\n"), std::string::npos) << listing;
    // The visits folder is there, and empty.
    EXPECT_NE(listing.find(data.native() + "/P41A00000012345/visits\n"), std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("/visits/"), std::string::npos) << listing;
}

} // namespace
} // namespace pelmar41

namespace pelmar41 {
namespace {

// The command line says the steps of the pack's plan, each once and in order, numbered through
// their count: the same list the window's dialog shows.
TEST_F(VisitCommandTest, TheCommandLineSaysTheStepsOfThePlan) {
    const VisitRun run = RunVisit(test::LinesBefore(m_lines, "2025-03"), Folder());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const fs::path pack = Trimmed(run.out);
    std::vector<std::string> said;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        // Each message line of the program begins with its name.
        constexpr std::string_view kName = "pelmar41: ";
        if (line.starts_with(kName) && line.substr(kName.size()).starts_with("visit: ")) {
            said.push_back(line.substr(kName.size()));
        }
    }
    // The plan of the same log (the copy in the pack) for a first visit on the same day.
    VisitPackRequest request;
    request.logPath = pack / "P41A00000012345.txt";
    request.dataFolder = Folder() / "data";
    request.visitTime = QDateTime::currentDateTime();
    const VisitPackWork plan(request);
    ASSERT_EQ(plan.error(), "");
    std::vector<std::string> expected;
    const std::vector<std::string> texts = plan.StepTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        expected.push_back(
            VisitStepLine({static_cast<int>(i + 1), static_cast<int>(texts.size()), texts[i]}));
    }
    EXPECT_EQ(said, expected) << run.err;
    // Two months: each month's two forms, the whole period's two, the cover, the conversion, the
    // chart, the join, the manifest and the placing, after the comparison.
    EXPECT_EQ(texts.size(), 1U + 4U + 2U + 1U + 3U + 2U);
}

} // namespace
} // namespace pelmar41
