/*
 * Runs one report from its checks to its display. RunReport stops on a missing or empty month
 * table and accepts only a month of the table. It then starts the engine, opens a workbook from
 * the template, names sheet 1 and has the form build, format and grid it through ReportSheet.
 * Those steps share the set's one range handle, so each re-attaches it and m_cellsFetched tracks
 * whether it holds Cells. The set's handles are released on success and on AutomationError alike.
 */
#include "reports/engine/ReportFrame.h"

#include "reports/engine/MonthList.h"
#include "upload/protocol/DateText.h"

#include <QDate>
#include <QDir>
#include <algorithm>
#include <cstdio>

namespace pelmar41 {

// Column 1 is 0x41, 'A'; column 2, row 3 give 'B3'. 16 bytes hold the character, any int and the
// terminator.
std::string CellName(int column, int row) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%d", static_cast<char>(0x40 + column), row);
    return name;
}

// 'bin' and 'r.xlsx' give 'bin/r.xlsx'; an empty folder gives 'r.xlsx' alone.
std::string TemplatePath(const std::string& programFolder, std::string_view templateFile) {
    std::string path = programFolder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        path += '/';
    }
    path += templateFile;
    return path;
}

std::string ReportPeriod(const ReportInfo& report, const MonthlyCounts& months,
                         std::string_view month) {
    if (report.asksForMonth || months.empty()) {
        return std::string(month);
    }
    // The first and last keys in the table's order give 'first to last', or one text when they
    // match.
    const std::string first = MonthText(months.begin()->first);
    const std::string last = MonthText(months.rbegin()->first);
    return first == last ? first : first + " to " + last;
}

std::string DefaultReportWorkFolder() {
    return QDir::tempPath().toStdString();
}

std::string ReportUi::WorkFolder() const {
    return DefaultReportWorkFolder();
}

// ReportSheet

ReportSheet::ReportSheet(ReportAutomationSet& set) : m_set(set) {}

// Releases only its own handles; those of the set are left alone.
ReportSheet::~ReportSheet() {
    m_font.ReleaseDispatch();
    m_cell.ReleaseDispatch();
}

// Moving the range off Cells clears m_cellsFetched, so the next WriteText fetches Cells again
// instead of indexing into this block.
void ReportSheet::MergeBlock(std::string_view first, std::string_view last) {
    m_set.range.AttachDispatch(m_set.sheet.GetRange(std::string(first), std::string(last)));
    m_cellsFetched = false;
    m_set.range.Merge(0);
}

// Acts on whatever the range holds, so it must follow MergeBlock directly.
void ReportSheet::FillInLine() {
    m_font.AttachDispatch(m_set.range.GetFont());
    m_font.SetUnderline(xl::xlUnderlineStyleSingleAccounting);
}

void ReportSheet::WriteText(int row, int column, std::string_view text) {
    if (!m_cellsFetched) {
        m_set.range.AttachDispatch(m_set.sheet.GetCells());
        m_cellsFetched = true;
    }
    m_set.range.SetItem(row, column, std::string(text));
}

// A bad cell name throws AutomationError, which RunReport shows and reports as Failed.
void ReportSheet::WriteText(std::string_view cell, std::string_view text) {
    const auto position = ParseCellAddress(cell);
    if (!position) {
        throw xl::AutomationError("Range.Item failed: \"" + std::string(cell) +
                                  "\" is not a cell name");
    }
    WriteText(position->row, position->column, text);
}

void ReportSheet::StreamRows(StreamedRows rows) {
    m_set.sheet.SetStreamedRows(std::move(rows));
}

void ReportSheet::FormatUsedArea(std::string_view fontName, int size, bool bold) {
    m_set.range.AttachDispatch(m_set.sheet.GetUsedRange());
    m_cellsFetched = false;
    m_set.range.SetWrapText(1);
    m_set.range.SetHorizontalAlignment(xl::xlLeft);
    m_set.range.SetVerticalAlignment(xl::xlCenter);
    m_font.AttachDispatch(m_set.range.GetFont());
    m_font.SetName(std::string(fontName));
    // Bold is only ever set: false leaves the weight as it was.
    if (bold) {
        m_font.SetBold(1);
    }
    m_font.SetSize(size);
}

void ReportSheet::SetBlockFont(std::string_view first, std::string_view last,
                               std::string_view fontName, bool bold, int size, bool underline) {
    m_set.range.AttachDispatch(m_set.sheet.GetRange(std::string(first), std::string(last)));
    m_cellsFetched = false;
    m_font.AttachDispatch(m_set.range.GetFont());
    m_font.SetName(std::string(fontName));
    if (bold) {
        m_font.SetBold(1);
    }
    m_font.SetSize(size);
    if (underline) {
        m_font.SetUnderline(xl::xlUnderlineStyleSingleAccounting);
    }
}

// abs makes corner order irrelevant: B2:D5 and D5:B2 both give 4 rows by 3 columns.
void ReportSheet::GridBlock(std::string_view first, std::string_view last) {
    const auto from = ParseCellAddress(first);
    const auto to = ParseCellAddress(last);
    if (!from || !to) {
        throw xl::AutomationError("Worksheet.Range failed: \"" + std::string(first) + ":" +
                                  std::string(last) + "\" is not a block");
    }
    GridFromAnchor(first, last, std::abs(to->row - from->row) + 1,
                   std::abs(to->column - from->column) + 1);
}

// Names are relative to the anchor's top-left cell: from B2, row 2 column 3 is 'C2', the sheet's
// D3. Each cell gets its own box.
void ReportSheet::GridFromAnchor(std::string_view anchorFirst, std::string_view anchorLast,
                                 int rows, int columns) {
    m_set.range.AttachDispatch(
        m_set.sheet.GetRange(std::string(anchorFirst), std::string(anchorLast)));
    m_cellsFetched = false;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const std::string name = CellName(column, row);
            m_cell.AttachDispatch(m_set.range.GetRange(name, name));
            m_cell.BorderAround(xl::xlContinuous, xl::xlThin, xl::xlColorIndexAutomatic,
                                xl::kOmitted);
        }
    }
}

// The frame

namespace {

// Releases from the sheet up to the application; the set's range is not among them.
void ReleaseWorkbookHandles(ReportAutomationSet& set) {
    set.sheet.ReleaseDispatch();
    set.sheets.ReleaseDispatch();
    set.workbook.ReleaseDispatch();
    set.workbooks.ReleaseDispatch();
    set.app.ReleaseDispatch();
}

} // namespace

ReportOutcome RunReport(const ReportInfo& report, ReportForm& form, const ReportRun& run) {
    const MonthlyCounts* months = run.data.monthlyCounts;
    // Null means no upload yet, and empty means an upload without months; both stop before any
    // engine starts.
    if (months == nullptr) {
        run.ui.ShowMessage(std::string(kMsgPleaseUpload));
        return ReportOutcome::NoUpload;
    }
    if (months->empty()) {
        run.ui.ShowMessage(std::string(kMsgUploadNull));
        return ReportOutcome::EmptyUpload;
    }
    std::string monthText;
    std::optional<CalendarMonth> month;
    if (report.asksForMonth) {
        const std::optional<std::string> chosen =
            run.ui.ChooseMonth(BuildMonthList(*months, run.monthList));
        if (!chosen) {
            return ReportOutcome::Cancelled;
        }
        // Only a month of the table is reported; anything else would read counts that are not
        // there.
        const std::optional<CalendarMonth> chosenMonth = ParseMonthText(*chosen);
        if (!chosenMonth || !months->contains(*chosenMonth)) {
            run.ui.ShowMessage("no uploaded data for the month \"" + *chosen + "\"");
            return ReportOutcome::UnknownMonth;
        }
        month = chosenMonth;
        monthText = *chosen;
    }

    ReportAutomationSet& set = run.set;
    xl::Application application;
    // On failure nothing is attached yet, so nothing needs releasing.
    if (!application.CreateDispatch("Excel.Application", xl::EngineOptions{run.ui.WorkFolder()})) {
        run.ui.ShowMessage(std::string(kMsgCreateExcelFalse));
        return ReportOutcome::EngineFailed;
    }
    set.app.AttachDispatch(std::move(application));
    set.app.SetVisible(true);

    std::shared_ptr<const WorkbookModel> workbook;
    try {
        set.workbooks.AttachDispatch(set.app.GetWorkbooks());
        set.workbook.AttachDispatch(
            set.workbooks.Add(TemplatePath(run.programFolder, report.templateFile)));
        set.sheets.AttachDispatch(set.workbook.GetSheets());
        set.sheets.Add(xl::kOmitted, xl::kOmitted, 1, xl::kOmitted); // the new sheet is not kept
        set.sheet.AttachDispatch(set.sheets.GetItem(1));
        set.sheet.SetName(std::string(report.sheetName));

        // Declared inside try, so its handles go when the try ends, by throw or not, before the
        // set's.
        ReportSheet sheet(set);
        // The base format sits between the body and the block fonts, so the block fonts override
        // it.
        form.BuildBody(sheet, ReportInput{run.data, month});
        sheet.FormatUsedArea(kReportFontName, report.baseFontSize, report.baseFontBold);
        form.SetBlockFonts(sheet);
        form.GridBlocks(sheet);
        // An empty madeOn becomes today's date, YYYY-MM-DD.
        set.workbook.SetPageFields(
            PageFields{run.data.serialNo, ReportPeriod(report, *months, monthText),
                       run.madeOn.empty() ? QDate::currentDate().toString(Qt::ISODate).toStdString()
                                          : run.madeOn,
                       run.pageCounter});
        workbook = set.workbook.Model();
    } catch (const xl::AutomationError& error) {
        ReleaseWorkbookHandles(set);
        run.ui.ShowMessage(error.what());
        return ReportOutcome::Failed;
    }
    // The model outlives the handles through its shared pointer.
    ReleaseWorkbookHandles(set);
    run.ui.ShowWorkbook(*workbook, report);
    return ReportOutcome::Shown;
}

} // namespace pelmar41
