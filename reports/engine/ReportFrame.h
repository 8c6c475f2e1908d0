// The frame shared by the four report commands: the checks and messages before anything is built,
// starting the workbook from the report's template, the composite steps the report bodies are made
// of, the finishing format, the grid and the release. Plain C++: the GUI and the command line give
// it their user-facing side through ReportUi.
#pragma once

#include "reports/engine/Automation.h"
#include "reports/engine/ClientDetails.h"
#include "reports/engine/EventRowStream.h"
#include "reports/engine/WorkbookModel.h"
#include "upload/protocol/ReportTables.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// What the frame needs of a report (the reports' own table is reports/forms/ReportRegistry.h).
struct ReportInfo {
    std::string_view templateFile; // beside the executable
    std::string_view sheetName;
    bool asksForMonth;
    int baseFontSize; // of the used area
    bool baseFontBold;
};

inline constexpr std::string_view kMsgPleaseUpload = "please upload data!";
inline constexpr std::string_view kMsgUploadNull = "upload data was null!";
inline constexpr std::string_view kMsgCreateExcelFalse = "create Excel service false!";
inline constexpr std::string_view kReportFontName = "Times New Roman";

// "%c%d": the character 0x40 + column, then the row. Columns 1 to 26 ("A" to "Z").
std::string CellName(int column, int row);

// The composite steps a report body is made of, on the report's automation set. Holds the
// transient Font and single-cell Range handles; releases them when it goes.
class ReportSheet {
public:
    explicit ReportSheet(ReportAutomationSet& set);
    ~ReportSheet();
    ReportSheet(const ReportSheet&) = delete;
    ReportSheet& operator=(const ReportSheet&) = delete;

    // range = sheet.Range(first, last); range.Merge(0).
    void MergeBlock(std::string_view first, std::string_view last);
    // The block just merged gets Font.Underline = single accounting: a line to write on.
    void FillInLine();
    // range = sheet.Cells (once, on the first text), then range.Item(row, column) = text.
    void WriteText(int row, int column, std::string_view text);
    void WriteText(std::string_view cell, std::string_view text); // "C5"
    // Rows below every text, made as the workbook is written (see StreamedRows).
    void StreamRows(StreamedRows rows);
    // range = sheet.UsedRange; WrapText, left, vertically centred; Font Name, Size, (Bold).
    void FormatUsedArea(std::string_view fontName, int size, bool bold);
    // range = sheet.Range(first, last); Font: Name, Bold (when bold), Size, Underline (when asked).
    void SetBlockFont(std::string_view first, std::string_view last, std::string_view fontName,
                      bool bold, int size, bool underline = false);
    // Every cell of first:last, by rows then columns, named with CellName relative to the block's
    // top-left cell, gets a thin box.
    void GridBlock(std::string_view first, std::string_view last);
    // The same over rows x columns cells counted from the anchor range's top-left cell (which may
    // reach beyond the anchor itself).
    void GridFromAnchor(std::string_view anchorFirst, std::string_view anchorLast, int rows,
                        int columns);

    ReportAutomationSet& Set() { return m_set; }

private:
    ReportAutomationSet& m_set;
    xl::Font m_font;  // transient font handle
    xl::Range m_cell; // transient single-cell range
    bool m_cellsFetched = false;
};

// What the upload handed to the view; null pointers before any upload.
struct ReportData {
    const MonthlyCounts* monthlyCounts = nullptr;
    const ExceptionalEvents* exceptionalEvents = nullptr;
    const MonthDetail* monthDetail = nullptr;
    std::string serialNo = {}; // of the interlock whose log the tables come from
    ClientDetails client = {}; // what is known of the client; unknown fields stay blank
    // The exceptional events made as the workbook is written, when they are not held
    // (exceptionalEvents then null).
    EventRowStream* exceptionalRows = nullptr;
};

struct ReportInput {
    const ReportData& data;
    std::optional<CalendarMonth> month = {}; // the chosen month (in the month table), if asked
};

// One report's body. The frame calls the three steps in this order.
class ReportForm {
public:
    virtual ~ReportForm() = default;
    // The merges, texts and data rows.
    virtual void BuildBody(ReportSheet& sheet, const ReportInput& input) = 0;
    // The block fonts, after the used area has its base format.
    virtual void SetBlockFonts(ReportSheet& sheet) = 0;
    // The grids (nothing for a report without one).
    virtual void GridBlocks(ReportSheet& sheet) = 0;
};

// The system's temporary folder: where a report is kept while it is shown.
std::string DefaultReportWorkFolder();

// The user-facing side of a report command.
class ReportUi {
public:
    virtual ~ReportUi() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // The chosen month, or nothing on Cancel.
    virtual std::optional<std::string> ChooseMonth(const std::vector<std::string>& months) = 0;
    // The finished workbook: the GUI exports it to a temporary .xlsx and opens it, the command
    // line writes it to its --out file. Reports its own failures.
    virtual void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& report) = 0;
    // Where the engine may keep its files; the system's temporary folder unless overridden.
    virtual std::string WorkFolder() const;
};

struct ReportRun {
    ReportAutomationSet& set;
    ReportData data;
    std::vector<std::string>& monthList; // the view's m_monthList
    std::string programFolder;           // the executable's folder (templates lie there)
    ReportUi& ui;
    std::string madeOn = {}; // the day the report is made ("YYYY-MM-DD"); empty: today
    bool pageCounter = true; // see PageFields::pageCounter
};

enum class ReportOutcome {
    Shown,        // built and handed to ReportUi::ShowWorkbook
    NoUpload,     // "please upload data!"
    EmptyUpload,  // "upload data was null!"
    Cancelled,    // month selection cancelled: nothing shown
    UnknownMonth, // the chosen month is not in the month table
    EngineFailed, // "create Excel service false!"
    Failed,       // the server refused a call (missing template ...): its message was shown
};

// The months a report covers, as its pages and file names show them: the chosen month of a
// one-month report (its text, "2025-12"), else the first and the last month of the table
// ("2025-01 to 2025-12", or the one month when they are the same).
std::string ReportPeriod(const ReportInfo& report, const MonthlyCounts& months,
                         std::string_view month);

// Runs the frame's steps in order for the report with its form.
ReportOutcome RunReport(const ReportInfo& report, ReportForm& form, const ReportRun& run);

// The template path: the program's folder with its trailing separator, then the file name.
std::string TemplatePath(const std::string& programFolder, std::string_view templateFile);

} // namespace pelmar41
