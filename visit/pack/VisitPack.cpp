/*
 * Builds a visit's pack as a list of named steps over one shared Work: plan the period from the
 * log, compare with the previous upload and review the period, write each form's workbook and the
 * cover, optionally convert them to PDF, draw the chart and join visit.pdf, then write the log
 * copy, manifest and signature and put the pack in place. The constructor runs Plan at once and
 * queues the other steps as lambdas holding a reference to the Work. Their order follows the data,
 * since each step reads what earlier ones filled in: the folders, conversions, parts, packFiles,
 * pdfDocuments and manifest. Files are made in a PartialPack and a private temporary folder, and
 * only Place gives the pack its visit folder name. Run hands the stop flag to the conversion step
 * and turns how the steps ended into a VisitPackResult.
 */
#include "visit/pack/VisitPack.h"

#include "history/catalogue/PackFolders.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/compare/ComparisonText.h"
#include "platform/PrivateTemp.h"
#include "platform/SafeWrite.h"
#include "reports/engine/PdfConversion.h"
#include "reports/engine/XlsxExport.h"
#include "reports/forms/PeriodReports.h"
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
    // Messages are appended without separators, so WriteForm can return whatever the run said.
    void ShowMessage(const std::string& text) override { m_said += text; }
    // Always answers the fixed month, so a form never asks the user; it is "" for forms of the
    // whole period.
    std::optional<std::string> ChooseMonth(const std::vector<std::string>& /*months*/) override {
        return m_month;
    }
    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& /*report*/) override {
        // Only a file actually written counts as success; otherwise the export's error is kept
        // with the messages.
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
    // Success needs both the Shown outcome and a written file; otherwise the collected messages
    // are returned, or a line naming the file when nothing was said.
    if (outcome == ReportOutcome::Shown && ui.Written()) {
        return {};
    }
    return ui.Said().empty() ? "cannot make \"" + path.filename().native() + "\"" : ui.Said();
}

// The one-month forms of each month, oldest first, then the forms of the whole period in the
// order the agent files them: the summary, then the events.
std::vector<Document> PackDocuments(const std::string& serialNo, const MonthlyCounts& months) {
    constexpr ReportKind kWholePeriod[] = {ReportKind::Cumulative, ReportKind::Exceptional};
    std::vector<Document> documents;
    for (const PeriodReport& report : PeriodReports(months, kWholePeriod)) {
        // The title is the report's menu text and its month, or the period for a form of the whole
        // period; the stem comes from ReportFileName with the serial number, kind and
        // report.period.
        documents.push_back({std::string(report.report->menuText) + " " +
                                 (report.month.empty() ? report.period : report.month),
                             report.report->kind, report.month,
                             ReportFileName(serialNo, report.report->kind, report.period, "")});
    }
    return documents;
}

VisitPackResult Failure(std::string error) {
    VisitPackResult result;
    result.error = std::move(error);
    return result;
}

} // namespace

// Names the pack's folder by the visit's time to the minute, with dashes and no colons.
std::string VisitFolderName(const QDateTime& visitTime) {
    return visitTime.toString(QStringLiteral("yyyy-MM-dd-HHmm")).toStdString();
}

// What the steps of a pack share: the plan (the log, the period, the documents), then what each
// step makes for the next.
struct VisitPackWork::Work {
    explicit Work(const VisitPackRequest& made) : request(made) {}

    // Held by value, since the steps run after the constructor that received the request has
    // returned.
    VisitPackRequest request;
    // The plan.
    OpenedLog log;
    ParsedLog parsed;
    std::string serialNo;
    std::int32_t visitDay = 0;
    MonthRange range;
    PeriodTables tables;
    std::vector<Document> documents;
    std::vector<std::string> titles; // the documents after the cover, in the pack's order
    VisitPackResult result;

    // Made by the steps.
    std::optional<SigningKey> signing;
    CoverFacts facts;
    review::ReviewModel model;
    std::optional<PartialPack> pack;
    std::optional<PrivateFolder> work;
    std::vector<std::filesystem::path> packFiles;
    std::vector<PackDocument> pdfDocuments;
    std::vector<PdfJob> conversions;
    std::filesystem::path coverBook;
    std::filesystem::path coverPdf;
    // The cover, the contents, the forms and the chart: each part and its pages.
    std::vector<std::filesystem::path> parts;
    std::vector<std::vector<QSizeF>> partSizes;
    ManifestResult manifest;

    // Holds pointers into `tables`, so the data is only good while this Work lives and `tables` is
    // not reassigned.
    ReportData Data() const {
        return {&tables.monthlyCounts, &tables.exceptionalEvents, &tables.monthDetail, serialNo,
                request.client};
    }
    // A comparison supplied with the request takes the place of comparing the texts here; either
    // way the earlier upload's text comes first and this log's text second.
    std::shared_ptr<const ComparedUploads> Compare(std::string_view previousText) const {
        return request.compare ? request.compare(previousText, log.text)
                               : CompareUploadTexts(previousText, log.text);
    }

    std::string Plan();
    std::string CompareAndReview();
    std::string MakeForm(const Document& document);
    std::string MakeCover();
    std::string ConvertToPdf(const std::atomic<bool>& stop);
    std::string DrawChart();
    std::string JoinPdf();
    std::string WriteManifest();
    std::string Place();
};

// Reads the log and chooses the period and the documents.
std::string VisitPackWork::Work::Plan() {
    log = OpenLogFile(request.logPath);
    if (!log.ok) {
        return log.message;
    }
    serialNo = log.contents.serialNo;
    parsed = ParseLogText(log.text);
    const QDate visitDate = request.visitTime.date();
    // The visit's day as a day count from its local calendar date, used both for the period and as
    // the review's today.
    visitDay = DaysFromCivil(visitDate.year(), visitDate.month(), visitDate.day());
    // The afterPack flag starts false and firstNewDay empty; they are set below only when the last
    // pack can be read.
    VisitPeriodRequest periodRequest{false, std::nullopt, request.since, visitDay};
    // An explicit `since` takes precedence, and the last pack is only consulted without one.
    if (!request.lastPackArchive.empty() && request.since.empty()) {
        const OpenedLog packUpload = OpenLogFile(request.lastPackArchive);
        const std::optional<CalendarMonth> packMonth = ParseMonthText(request.lastPackMonth);
        // Without the last pack's upload every month is reported again: none is left out.
        if (packUpload.ok && packMonth) {
            periodRequest.afterPack = true;
            // Nothing here means every record was on the pack.
            periodRequest.firstNewDay = FirstDayNotOnPack(*Compare(packUpload.text), *packMonth);
        }
    }
    const VisitPeriod period = ChooseVisitPeriod(log.contents.tables, periodRequest);
    // Without a range the pack ends before any step is queued, with the period's problem as the
    // error.
    if (!period.range) {
        return period.problem;
    }
    range = *period.range;
    // The tables are cut to the period's months, so every form, title and count below covers only
    // the period.
    tables = LimitToMonths(log.contents.tables, range);
    documents = PackDocuments(serialNo, tables.monthlyCounts);
    for (const Document& document : documents) {
        titles.push_back(document.title);
    }
    // The chart's title goes last, matching DrawChart, which puts the chart after every converted
    // part.
    titles.emplace_back("Non-compliant events by month (chart)");
    result.period = ReportPeriod(kVisitCoverReport, tables.monthlyCounts, {});
    return {};
}

std::string VisitPackWork::Work::CompareAndReview() {
    std::string keyError;
    // The key comes first: its fingerprint goes on the cover and in the manifest, and
    // WriteManifest signs with it.
    signing = SigningKey::LoadOrMake(request.dataFolder, keyError);
    if (!signing) {
        return keyError;
    }
    facts.serialNo = serialNo;
    facts.keyFingerprint = signing->Public().Fingerprint();
    facts.visitTime = request.visitTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    facts.login = request.login;
    facts.client = request.client;
    facts.period = result.period;
    facts.recordsReceived = log.contents.tables.recordCount;
    facts.previousUpload = request.previousUploadDay;
    // No previous archive means a first upload, and the comparison is that one line.
    if (request.previousArchive.empty()) {
        facts.comparison = {"First upload of this interlock: there is no upload to compare with."};
    } else {
        const OpenedLog previous = OpenLogFile(request.previousArchive);
        if (!previous.ok) {
            // A previous upload that is named but whose archive cannot be read fails the whole
            // pack.
            return "cannot read the last upload's archive: " + previous.message;
        }
        CoverComparison compared = CompareForCover(previous.text, log.text, *Compare(previous.text),
                                                   request.previousUploadDay, kDifferencesListed);
        facts.newRecords = compared.newRecords;
        facts.comparison = std::move(compared.lines);
        facts.differences = std::move(compared.differences);
        facts.differencesNotListed = compared.notListed;
    }
    // The period's findings, by the Review window's rules with the visit's day as today.
    auto shared = std::make_shared<ReportTables>(log.contents.tables);
    // The line offset moves the event log's lines into the numbering of the log text, starting at
    // the upload's first line.
    review::ReviewSettings settings{request.gapDays, visitDay, log.contents.uploadFirstLine - 1};
    const auto periodLines = PeriodLines(log.contents.tables.eventLog, settings.lineOffset, range);
    // With no dated record in the period, first is set above last, so no line falls between them.
    settings.firstFindingLine = periodLines ? periodLines->first : INT32_MAX;
    settings.lastFindingLine = periodLines ? periodLines->second : INT32_MIN;
    model = review::BuildReview(shared, settings);
    facts.findings = PeriodFindingLines(model, kFindingsListed);
    facts.laterRecords = RecordsAfterVisit(parsed, log.text, visitDay, kLaterRecordsListed);

    // The pack is built under the serial number's folder in the data folder, in a partial state
    // until Place.
    pack.emplace(request.dataFolder / SafeFileStem(serialNo) / "visits");
    if (!pack->ok()) {
        return pack->error();
    }
    // Converted PDFs and the joined file are made in this private folder, never in the pack.
    work.emplace(TempUse::Report);
    if (!work->ok()) {
        return "cannot make a folder in \"" + TemporaryFolder().native() + "\": " + work->error();
    }
    const std::string coverStem = SafeFileStem(serialNo) + "-visit-cover";
    // The cover's workbook goes in the pack and its PDF in the work folder, like every form.
    coverBook = pack->path() / (coverStem + ".xlsx");
    coverPdf = work->path() / (coverStem + ".pdf");
    return {};
}

std::string VisitPackWork::Work::MakeForm(const Document& document) {
    // The workbook goes in the pack folder; its PDF is only queued here and made by ConvertToPdf.
    const std::filesystem::path workbook = pack->path() / (document.stem + ".xlsx");
    const std::unique_ptr<ReportForm> form = ReportFor(document.kind).makeForm();
    if (std::string error = WriteForm(ReportFor(document.kind).frame, *form, Data(), document.month,
                                      workbook, request);
        !error.empty()) {
        return error;
    }
    packFiles.push_back(workbook);
    conversions.push_back({workbook.native(), (work->path() / (document.stem + ".pdf")).native()});
    return {};
}

std::string VisitPackWork::Work::MakeCover() {
    // With a PDF, the documents and their first pages are listed on the contents pages that
    // follow the cover, drawn once every page is counted: the cover does not wait for the
    // forms' pages, and goes to LibreOffice in the same run as they do.
    if (!request.pdf) {
        // Without a PDF there are no contents pages, so the cover itself lists the titles, with 0
        // as their page.
        for (const std::string& title : titles) {
            facts.documents.push_back({title, 0});
        }
    }
    VisitCoverForm cover(facts);
    if (std::string error = WriteForm(kVisitCoverReport, cover, Data(), {}, coverBook, request);
        !error.empty()) {
        return error;
    }
    // The cover goes to the front of the conversions so its PDF becomes the first part, which
    // JoinPdf counts from partSizes.front().
    conversions.insert(conversions.begin(), {coverBook.native(), coverPdf.native()});
    return {};
}

std::string VisitPackWork::Work::ConvertToPdf(const std::atomic<bool>& stop) {
    // Every queued workbook converts in one run that watches the stop flag; only the error text is
    // kept, "" on success.
    return ConvertWorkbooksToPdf(conversions, work->path().native(), &stop).error;
}

std::string VisitPackWork::Work::DrawChart() {
    // Works on a copy so months outside the period can be dropped without changing the review
    // model.
    review::ReviewModel periodModel = model;
    std::erase_if(periodModel.months, [&](const review::MonthRow& row) {
        return row.month < MonthText(range.first) || row.month > MonthText(range.last);
    });
    const std::unique_ptr<QChart> chart = review::MakeMonthChart(
        periodModel, QString::fromStdString(serialNo + " (" + result.period + ")"));
    const std::filesystem::path chartPdf = work->path() / kChartPdf;
    if (const QString error = review::WriteChartPdf(*chart, chartPdf); !error.isEmpty()) {
        return error.toStdString();
    }
    // The parts are the cover, then the forms in document order, then the chart: the same order as
    // titles after the cover.
    for (const PdfJob& job : conversions) {
        parts.emplace_back(job.pdfPath);
    }
    parts.push_back(chartPdf);
    for (const std::filesystem::path& part : parts) {
        // Each part's page sizes are read now, so JoinPdf can number the pages before the contents
        // exist.
        PdfPages pages = ReadPdfPages(part);
        if (!pages.ok()) {
            return pages.error;
        }
        partSizes.push_back(std::move(pages.sizes));
    }
    return {};
}

std::string VisitPackWork::Work::JoinPdf() {
    // The contents' page count is fixed from the number of titles beforehand, because the first
    // pages it lists depend on it.
    const int contentsPages = ContentsPageCount(titles.size());
    std::vector<ContentsEntry> contents;
    // The first document starts after the cover and the contents: a cover of 2 pages and 1
    // contents page puts the first form at page 4.
    int next = static_cast<int>(partSizes.front().size()) + contentsPages + 1;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        contents.push_back({titles[i], next});
        // partSizes[i + 1] skips the cover at index 0; titles and later parts are in the same
        // order.
        next += static_cast<int>(partSizes[i + 1].size());
    }
    const std::filesystem::path contentsPdf = work->path() / kContentsPdf;
    if (std::string error =
            WriteContentsPdf("Contents of the pack of " + serialNo + " (" + result.period + ")",
                             contents, contentsPdf);
        !error.empty()) {
        return error;
    }
    PdfPages contentsSizes = ReadPdfPages(contentsPdf);
    if (!contentsSizes.ok()) {
        return contentsSizes.error;
    }
    // A different page count would make every listed first page wrong, so the pack fails instead.
    if (static_cast<int>(contentsSizes.sizes.size()) != contentsPages) {
        return "the contents of the pack do not take the pages counted for them";
    }
    // Inserted after the cover in both lists, keeping parts and partSizes in step.
    parts.insert(parts.begin() + 1, contentsPdf);
    partSizes.insert(partSizes.begin() + 1, std::move(contentsSizes.sizes));
    // The manifest lists the documents with their pages, so that one can be printed alone.
    std::vector<std::string> names = {"Visit cover", "Contents"};
    names.insert(names.end(), titles.begin(), titles.end());
    int first = 1;
    // Names line up with partSizes: the cover, the contents, then each title.
    for (std::size_t i = 0; i < names.size() && i < partSizes.size(); ++i) {
        const int count = static_cast<int>(partSizes[i].size());
        pdfDocuments.push_back({names[i], first, count});
        first += count;
    }
    std::vector<QSizeF> sizes;
    for (const std::vector<QSizeF>& part : partSizes) {
        sizes.insert(sizes.end(), part.begin(), part.end());
    }
    const std::filesystem::path overlay = work->path() / "page-numbers.pdf";
    // The overlay covers every page of every part in one run, so numbering goes once through the
    // whole pack.
    if (std::string error = WritePageNumberOverlay(sizes, overlay); !error.empty()) {
        return error;
    }
    // The PDF writer makes its file with the default mode: it writes in the private work
    // folder and the pack gets a copy, owner-only as every file of the pack.
    const std::filesystem::path written = work->path() / kPackPdf;
    if (std::string error = JoinPdfs(parts, overlay, written); !error.empty()) {
        return error;
    }
    const std::filesystem::path joined = pack->path() / kPackPdf;
    if (const ReplaceResult copied = ReplaceFileWithCopy(joined, written); !copied.ok()) {
        return "cannot write \"" + joined.filename().native() + "\": " + copied.error;
    }
    // visit.pdf is put first among the pack's files.
    packFiles.insert(packFiles.begin(), joined);
    return {};
}

std::string VisitPackWork::Work::WriteManifest() {
    // The cover's workbook follows visit.pdf when there is one and otherwise comes first, ahead of
    // the forms.
    packFiles.insert(packFiles.begin() + (request.pdf ? 1 : 0), coverBook);
    const std::filesystem::path logCopy = pack->path() / (SafeFileStem(serialNo) + ".txt");
    // The log copy is log.text as read, the text the comparison, findings and later records were
    // taken from.
    if (const ReplaceResult copied = ReplaceFileWithBytes(logCopy, log.text); !copied.ok()) {
        return "cannot write \"" + logCopy.filename().native() + "\": " + copied.error;
    }
    packFiles.push_back(logCopy);
    // The manifest is written after every other file of the pack is made, so it can hash them all.
    manifest = WriteVisitManifest(
        pack->path(), packFiles,
        ManifestFacts{serialNo, range, request.programVersion,
                      request.visitTime.toString(Qt::ISODate).toStdString(), pdfDocuments,
                      request.uploadArchive, signing->Public().Fingerprint()});
    if (!manifest.ok()) {
        return manifest.error;
    }
    // The agent's key signs the manifest, which holds every other file's SHA-256.
    const std::string signature = signing->Sign(manifest.bytes);
    if (signature.empty()) {
        return "cannot sign the manifest (OpenSSL)";
    }
    if (const ReplaceResult signed_ =
            ReplaceFileWithBytes(pack->path() / kManifestSignatureFile, signature);
        !signed_.ok()) {
        return std::string("cannot write \"") + kManifestSignatureFile + "\": " + signed_.error;
    }
    return {};
}

std::string VisitPackWork::Work::Place() {
    // An empty folder path means the pack could not be moved into place, and the pack's own error
    // says why.
    result.folder = pack->Place(VisitFolderName(request.visitTime));
    if (result.folder.empty()) {
        return pack->error();
    }
    // The manifest's hash is set only once the pack is placed, so the result hands it to
    // RecordVisitPack together with the folder.
    result.manifestSha256 = manifest.sha256;
    return {};
}

VisitPackWork::VisitPackWork(const VisitPackRequest& request)
    : m_work(std::make_unique<Work>(request)) {
    // Plan runs here, so its problem is known before any step is shown or run.
    m_error = m_work->Plan();
    if (!m_error.empty()) {
        return;
    }
    Work& work = *m_work;
    // Each lambda captures the Work by reference; it lives behind m_work, so its address holds for
    // the life of this object.
    m_steps.push_back({"comparing with the last upload and reviewing the period", StepThread::Any,
                       [&work] { return work.CompareAndReview(); }});
    for (const Document& document : work.documents) {
        // The document is captured by reference into work.documents, which nothing changes after
        // Plan.
        m_steps.push_back({"making the " + document.title, StepThread::Any,
                           [&work, &document] { return work.MakeForm(document); }});
    }
    m_steps.push_back(
        {"making the cover sheet", StepThread::Any, [&work] { return work.MakeCover(); }});
    if (request.pdf) {
        // The count is the forms plus the cover; this step's run is left empty and filled by Run.
        m_steps.push_back({"converting " + std::to_string(work.documents.size() + 1) +
                               " sheets to PDF with LibreOffice",
                           StepThread::Any,
                           {}}); // the stop flag is handed in by Run
        // Drawing the chart and joining the PDF are the only steps marked for the application
        // thread.
        m_steps.push_back({"drawing the month chart", StepThread::Application,
                           [&work] { return work.DrawChart(); }});
        m_steps.push_back(
            {"joining visit.pdf", StepThread::Application, [&work] { return work.JoinPdf(); }});
    }
    m_steps.push_back({"writing the log text and the manifest", StepThread::Any,
                       [&work] { return work.WriteManifest(); }});
    m_steps.push_back(
        {"putting the pack in place", StepThread::Any, [&work] { return work.Place(); }});
}

VisitPackWork::~VisitPackWork() = default;

std::vector<std::string> VisitPackWork::StepTexts() const {
    std::vector<std::string> texts;
    for (const WorkflowStep& step : m_steps) {
        texts.push_back(step.text);
    }
    return texts;
}

VisitPackResult VisitPackWork::Run(const StepHooks& hooks, const std::atomic<bool>& stop) {
    if (!m_error.empty()) {
        // A failed Plan returns its error without running any step.
        return Failure(m_error);
    }
    // The conversion watches the stop flag while LibreOffice runs.
    for (WorkflowStep& step : m_steps) {
        // Only the conversion step has no run yet; this gives it the flag Run was called with.
        if (!step.run) {
            step.run = [this, &stop] { return m_work->ConvertToPdf(stop); };
        }
    }
    const StepsResult ran = RunSteps(m_steps, hooks, stop);
    switch (ran.end) {
    case StepsEnd::Done: {
        // Done hands back the Work's result, which holds the period, folder and manifest hash.
        VisitPackResult made = m_work->result;
        made.end = PackEnd::Made;
        return made;
    }
    case StepsEnd::Stopped: {
        VisitPackResult stopped;
        // A stopped run returns no folder, only the Cancelled end and the message.
        stopped.end = PackEnd::Cancelled;
        stopped.error = "the visit was stopped: no pack was made";
        if (!ran.error.empty()) {
            stopped.error += " (" + ran.error + ")"; // what the running step said as it ended
        }
        return stopped;
    }
    case StepsEnd::Failed:
        break;
    }
    // A failed run returns the error of the step that failed.
    return Failure(ran.error);
}

VisitPackResult BuildVisitPack(const VisitPackRequest& request, const VisitProgress& progress,
                               const std::atomic<bool>& stop) {
    VisitPackWork work(request);
    // A one-shot build: the work object lives only for this call, and the hooks carry the progress
    // callback alone.
    return work.Run(StepHooks{progress, {}}, stop);
}

} // namespace pelmar41
