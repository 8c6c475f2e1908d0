#include "visit/pack/VisitPack.h"

#include "history/catalogue/PackFolders.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/compare/ComparisonText.h"
#include "platform/PrivateTemp.h"
#include "platform/SafeWrite.h"
#include "reports/engine/PdfConversion.h"
#include "reports/engine/XlsxExport.h"
#include "reports/forms/PeriodTables.h"
#include "reports/forms/ReportCommand.h"
#include "reports/forms/ReportRegistry.h"
#include "review/charts/ChartFiles.h"
#include "review/charts/ReviewCharts.h"
#include "review/model/Findings.h"
#include "review/model/ReviewModel.h"
#include "upload/link/LogFiles.h"
#include "upload/protocol/Calendar.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/EventRecord.h"
#include "visit/pack/PackFolder.h"
#include "visit/pack/PackSigning.h"
#include "visit/pack/PdfPack.h"
#include "visit/pack/VisitCover.h"
#include "visit/pack/VisitEvidence.h"
#include "visit/pack/VisitManifest.h"
#include "visit/pack/VisitPeriod.h"

#include <map>
#include <memory>
#include <sstream>

namespace pelmar41 {
namespace {

// The cover lists at most this many integrity findings by their lines, records dated after the
// visit and differing records; the rest are counted.
constexpr std::size_t kFindingsListed = 5;
constexpr std::size_t kLaterRecordsListed = 20;
constexpr std::size_t kDifferencesListed = 500;

constexpr char kPackPdf[] = "visit.pdf";
constexpr char kChartPdf[] = "month-chart.pdf";
constexpr char kContentsPdf[] = "contents.pdf";

// The report frame's user side for a pack: the month is fixed, messages are kept, the workbook
// goes to its file.
class PackReportUi final : public ReportUi {
public:
    PackReportUi(std::string month, std::filesystem::path path)
        : m_month(std::move(month)), m_path(std::move(path)) {}
    void ShowMessage(const std::string& text) override { m_said += text; }
    std::optional<std::string> ChooseMonth(const std::vector<std::string>& /*months*/) override {
        return m_month;
    }
    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& /*report*/) override {
        const ExportResult result = WriteWorkbookFile(workbook, m_path.native());
        if (!result.ok()) {
            m_said += result.error;
        } else {
            m_written = true;
        }
    }
    bool Written() const { return m_written; }
    const std::string& Said() const { return m_said; }

private:
    std::string m_month;
    std::filesystem::path m_path;
    std::string m_said;
    bool m_written = false;
};

// One document of the pack after the cover.
struct Document {
    std::string title;
    ReportKind kind;
    std::string month; // of a one-month form; "" for the forms of the whole period
    std::string stem;  // the file name without extension
};

// "" when written, else why not.
std::string WriteForm(const ReportInfo& info, ReportForm& form, const ReportData& data,
                      const std::string& month, const std::filesystem::path& path,
                      const VisitPackRequest& request) {
    ReportAutomationSet set;
    std::vector<std::string> monthList;
    PackReportUi ui(month, path);
    const ReportOutcome outcome =
        RunReport(info, form,
                  ReportRun{set, data, monthList, request.programFolder, ui,
                            request.visitTime.date().toString(Qt::ISODate).toStdString(),
                            // The pack numbers its pages itself, once through all of them.
                            false});
    if (outcome == ReportOutcome::Shown && ui.Written()) {
        return {};
    }
    return ui.Said().empty() ? "cannot make \"" + path.filename().native() + "\"" : ui.Said();
}

// The one-month forms of each month, oldest first, then the forms of the whole period.
std::vector<Document> PackDocuments(const std::string& serialNo, const MonthlyCounts& months) {
    std::vector<Document> documents;
    for (const auto& [calendarMonth, counts] : months) {
        const std::string month = MonthText(calendarMonth);
        for (const ReportEntry& report : Reports()) {
            if (report.frame.asksForMonth) {
                documents.push_back(
                    {std::string(report.menuText) + " " + month, report.kind, month,
                     ReportFileName(serialNo, report.kind,
                                    ReportPeriod(report.frame, months, month), "")});
            }
        }
    }
    // The whole-period forms in the order the agent files them: the summary, then the events.
    for (const ReportKind kind : {ReportKind::Cumulative, ReportKind::Exceptional}) {
        const ReportEntry& report = ReportFor(kind);
        documents.push_back(
            {std::string(report.menuText) + " " + ReportPeriod(report.frame, months, {}),
             kind,
             {},
             ReportFileName(serialNo, kind, ReportPeriod(report.frame, months, {}), "")});
    }
    return documents;
}

// Counts the steps and says each one; false when a stop was asked for before it.
class Steps {
public:
    Steps(int count, const VisitProgress& progress, const std::atomic<bool>& stop)
        : m_count(count), m_progress(progress), m_stop(stop) {}
    bool Next(const std::string& text) {
        if (m_stop.load()) {
            return false;
        }
        ++m_number;
        if (m_progress) {
            m_progress({m_number, m_count, text});
        }
        return !m_stop.load();
    }

private:
    int m_count;
    int m_number = 0;
    const VisitProgress& m_progress;
    const std::atomic<bool>& m_stop;
};

VisitPackResult Failure(std::string error) {
    VisitPackResult result;
    result.error = std::move(error);
    return result;
}

VisitPackResult Stopped() {
    VisitPackResult result;
    result.stopped = true;
    result.error = "the visit was stopped: no pack was made";
    return result;
}

} // namespace

std::string VisitFolderName(const QDateTime& visitTime) {
    return visitTime.toString(QStringLiteral("yyyy-MM-dd-HHmm")).toStdString();
}

VisitPackResult BuildVisitPack(const VisitPackRequest& request, const VisitProgress& progress,
                               const std::atomic<bool>& stop) {
    const OpenedLog log = OpenLogFile(request.logPath);
    if (!log.ok) {
        return Failure(log.message);
    }
    const std::string& serialNo = log.contents.serialNo;
    const ParsedLog parsed = ParseLogText(log.text);
    const QDate visitDate = request.visitTime.date();
    const std::int32_t visitDay =
        DaysFromCivil(visitDate.year(), visitDate.month(), visitDate.day());
    VisitPeriodRequest periodRequest{false, std::nullopt, request.since, visitDay};
    if (!request.lastPackArchive.empty() && request.since.empty()) {
        const OpenedLog packUpload = OpenLogFile(request.lastPackArchive);
        const std::optional<CalendarMonth> packMonth = ParseMonthText(request.lastPackMonth);
        // Without the last pack's upload every month is reported again: none is left out.
        if (packUpload.ok && packMonth) {
            periodRequest.afterPack = true;
            periodRequest.firstNewDay = FirstDayNotOnPack(packUpload.text, *packMonth, parsed);
        }
    }
    const VisitPeriod period = ChooseVisitPeriod(log.contents.tables, periodRequest);
    if (!period.range) {
        return Failure(period.problem);
    }
    const PeriodTables tables = LimitToMonths(log.contents.tables, *period.range);
    const ReportData data{&tables.monthlyCounts, &tables.exceptionalEvents, &tables.monthDetail,
                          serialNo, request.client};
    const std::vector<Document> documents = PackDocuments(serialNo, tables.monthlyCounts);

    VisitPackResult result;
    result.period = ReportPeriod(kVisitCoverReport, tables.monthlyCounts, {});
    const int stepCount = static_cast<int>(documents.size()) + (request.pdf ? 7 : 4);
    Steps steps(stepCount, progress, stop);

    if (!steps.Next("comparing with the last upload and reviewing the period")) {
        return Stopped();
    }
    std::string keyError;
    const std::optional<SigningKey> signing = SigningKey::LoadOrMake(request.dataFolder, keyError);
    if (!signing) {
        return Failure(keyError);
    }
    CoverFacts facts;
    facts.serialNo = serialNo;
    facts.keyFingerprint = signing->Public().Fingerprint();
    facts.visitTime = request.visitTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    facts.login = request.login;
    facts.client = request.client;
    facts.period = result.period;
    facts.recordsReceived = log.contents.tables.recordCount;
    facts.previousUpload = request.previousUploadDay;
    if (request.previousArchive.empty()) {
        facts.comparison = {"First upload of this interlock: there is no upload to compare with."};
    } else {
        const OpenedLog previous = OpenLogFile(request.previousArchive);
        if (!previous.ok) {
            return Failure("cannot read the last upload's archive: " + previous.message);
        }
        CoverComparison compared = CompareForCover(previous.text, parsed, log.text,
                                                   request.previousUploadDay, kDifferencesListed);
        facts.newRecords = compared.newRecords;
        facts.comparison = std::move(compared.lines);
        facts.differences = std::move(compared.differences);
        facts.differencesNotListed = compared.notListed;
    }
    // The period's findings, by the Review window's rules with the visit's day as today.
    auto shared = std::make_shared<ReportTables>(log.contents.tables);
    review::ReviewSettings settings{request.gapDays, visitDay, log.contents.uploadFirstLine - 1};
    const auto periodLines =
        PeriodLines(log.contents.tables.eventLog, settings.lineOffset, *period.range);
    settings.firstFindingLine = periodLines ? periodLines->first : INT32_MAX;
    settings.lastFindingLine = periodLines ? periodLines->second : INT32_MIN;
    const review::ReviewModel model = review::BuildReview(shared, settings);
    facts.findings = PeriodFindingLines(model, kFindingsListed);
    facts.laterRecords = RecordsAfterVisit(parsed, log.text, visitDay, kLaterRecordsListed);

    PartialPack pack(request.dataFolder / SafeFileStem(serialNo) / "visits");
    if (!pack.ok()) {
        return Failure(pack.error());
    }
    std::vector<std::filesystem::path> packFiles;
    std::vector<PackDocument> pdfDocuments;
    std::vector<PdfJob> conversions;
    const PrivateFolder work(TempUse::Report);
    if (!work.ok()) {
        return Failure("cannot make a folder in \"" + TemporaryFolder().native() +
                       "\": " + work.error());
    }
    for (const Document& document : documents) {
        if (!steps.Next("making the " + document.title)) {
            return Stopped();
        }
        const std::filesystem::path workbook = pack.path() / (document.stem + ".xlsx");
        const std::unique_ptr<ReportForm> form = ReportFor(document.kind).makeForm();
        if (std::string error = WriteForm(ReportFor(document.kind).frame, *form, data,
                                          document.month, workbook, request);
            !error.empty()) {
            return Failure(error);
        }
        packFiles.push_back(workbook);
        conversions.push_back(
            {workbook.native(), (work.path() / (document.stem + ".pdf")).native()});
    }

    const std::string coverStem = SafeFileStem(serialNo) + "-visit-cover";
    const std::filesystem::path coverBook = pack.path() / (coverStem + ".xlsx");
    const std::filesystem::path coverPdf = work.path() / (coverStem + ".pdf");
    // The documents after the cover, in the pack's order.
    std::vector<std::string> titles;
    for (const Document& document : documents) {
        titles.push_back(document.title);
    }
    titles.emplace_back("Non-compliant events by month (chart)");

    if (!steps.Next("making the cover sheet")) {
        return Stopped();
    }
    // With a PDF, the documents and their first pages are listed on the contents pages that
    // follow the cover, drawn once every page is counted: the cover does not wait for the
    // forms' pages, and goes to LibreOffice in the same run as they do.
    if (!request.pdf) {
        for (const std::string& title : titles) {
            facts.documents.push_back({title, 0});
        }
    }
    {
        VisitCoverForm cover(facts);
        if (std::string error = WriteForm(kVisitCoverReport, cover, data, {}, coverBook, request);
            !error.empty()) {
            return Failure(error);
        }
    }

    if (request.pdf) {
        conversions.insert(conversions.begin(), {coverBook.native(), coverPdf.native()});
        if (!steps.Next("converting " + std::to_string(conversions.size()) +
                        " sheets to PDF with LibreOffice")) {
            return Stopped();
        }
        if (const PdfResult converted = ConvertWorkbooksToPdf(conversions, work.path().native());
            !converted.ok()) {
            return Failure(converted.error);
        }
        if (!steps.Next("drawing the month chart")) {
            return Stopped();
        }
        review::ReviewModel periodModel = model;
        std::erase_if(periodModel.months, [&](const review::MonthRow& row) {
            return row.month < MonthText(period.range->first) ||
                   row.month > MonthText(period.range->last);
        });
        const std::unique_ptr<QChart> chart = review::MakeMonthChart(
            periodModel, QString::fromStdString(serialNo + " (" + result.period + ")"));
        const std::filesystem::path chartPdf = work.path() / kChartPdf;
        if (const QString error = review::WriteChartPdf(*chart, chartPdf); !error.isEmpty()) {
            return Failure(error.toStdString());
        }

        // The cover, the contents, the forms and the chart: each part's pages.
        std::vector<std::filesystem::path> parts;
        std::vector<std::vector<QSizeF>> partSizes;
        for (const PdfJob& job : conversions) {
            parts.emplace_back(job.pdfPath);
        }
        parts.push_back(chartPdf);
        for (const std::filesystem::path& part : parts) {
            PdfPages pages = ReadPdfPages(part);
            if (!pages.ok()) {
                return Failure(pages.error);
            }
            partSizes.push_back(std::move(pages.sizes));
        }
        const int contentsPages = ContentsPageCount(titles.size());
        std::vector<ContentsEntry> contents;
        int next = static_cast<int>(partSizes.front().size()) + contentsPages + 1;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            contents.push_back({titles[i], next});
            next += static_cast<int>(partSizes[i + 1].size());
        }

        if (!steps.Next("joining visit.pdf")) {
            return Stopped();
        }
        const std::filesystem::path contentsPdf = work.path() / kContentsPdf;
        if (std::string error =
                WriteContentsPdf("Contents of the pack of " + serialNo + " (" + result.period + ")",
                                 contents, contentsPdf);
            !error.empty()) {
            return Failure(error);
        }
        PdfPages contentsSizes = ReadPdfPages(contentsPdf);
        if (!contentsSizes.ok()) {
            return Failure(contentsSizes.error);
        }
        if (static_cast<int>(contentsSizes.sizes.size()) != contentsPages) {
            return Failure("the contents of the pack do not take the pages counted for them");
        }
        parts.insert(parts.begin() + 1, contentsPdf);
        partSizes.insert(partSizes.begin() + 1, std::move(contentsSizes.sizes));
        // The manifest lists the documents with their pages, so that one can be printed alone.
        {
            std::vector<std::string> names = {"Visit cover", "Contents"};
            names.insert(names.end(), titles.begin(), titles.end());
            int first = 1;
            for (std::size_t i = 0; i < names.size() && i < partSizes.size(); ++i) {
                const int count = static_cast<int>(partSizes[i].size());
                pdfDocuments.push_back({names[i], first, count});
                first += count;
            }
        }
        std::vector<QSizeF> sizes;
        for (const std::vector<QSizeF>& part : partSizes) {
            sizes.insert(sizes.end(), part.begin(), part.end());
        }
        const std::filesystem::path overlay = work.path() / "page-numbers.pdf";
        if (std::string error = WritePageNumberOverlay(sizes, overlay); !error.empty()) {
            return Failure(error);
        }
        // The PDF writer makes its file with the default mode: it writes in the private work
        // folder and the pack gets a copy, owner-only as every file of the pack.
        const std::filesystem::path written = work.path() / kPackPdf;
        if (std::string error = JoinPdfs(parts, overlay, written); !error.empty()) {
            return Failure(error);
        }
        const std::filesystem::path joined = pack.path() / kPackPdf;
        if (const ReplaceResult copied = ReplaceFileWithCopy(joined, written); !copied.ok()) {
            return Failure("cannot write \"" + joined.filename().native() + "\": " + copied.error);
        }
        packFiles.insert(packFiles.begin(), joined);
    }
    packFiles.insert(packFiles.begin() + (request.pdf ? 1 : 0), coverBook);

    if (!steps.Next("writing the log text and the manifest")) {
        return Stopped();
    }
    const std::filesystem::path logCopy = pack.path() / (SafeFileStem(serialNo) + ".txt");
    if (const ReplaceResult copied = ReplaceFileWithBytes(logCopy, log.text); !copied.ok()) {
        return Failure("cannot write \"" + logCopy.filename().native() + "\": " + copied.error);
    }
    packFiles.push_back(logCopy);
    const ManifestResult manifest = WriteVisitManifest(
        pack.path(), packFiles,
        ManifestFacts{serialNo, *period.range, request.programVersion,
                      request.visitTime.toString(Qt::ISODate).toStdString(), pdfDocuments,
                      request.uploadArchive, signing->Public().Fingerprint()});
    if (!manifest.ok()) {
        return Failure(manifest.error);
    }
    // The agent's key signs the manifest, which holds every other file's SHA-256.
    const std::string signature = signing->Sign(manifest.bytes);
    if (signature.empty()) {
        return Failure("cannot sign the manifest (OpenSSL)");
    }
    if (const ReplaceResult signed_ =
            ReplaceFileWithBytes(pack.path() / kManifestSignatureFile, signature);
        !signed_.ok()) {
        return Failure(std::string("cannot write \"") + kManifestSignatureFile +
                       "\": " + signed_.error);
    }
    if (!steps.Next("putting the pack in place")) {
        return Stopped();
    }
    result.folder = pack.Place(VisitFolderName(request.visitTime));
    if (result.folder.empty()) {
        return Failure(pack.error());
    }
    result.manifestSha256 = manifest.sha256;
    return result;
}

} // namespace pelmar41
