/*
 * Implements the automation handles on top of the workbook model. Application::CreateDispatch
 * checks that the work folder is writable and builds the application object. Workbooks::Add reads
 * a template into a WorkbookModel that the application keeps, and the Sheets, Worksheet, Range and
 * Font handles each wrap a small object holding shared pointers to that model. Range and Font
 * handles share one RangeObject, a block of cells on one sheet, so a font setter acts on the block
 * the range was made for. A call on an empty handle does nothing and returns an empty value, bad
 * arguments are thrown as AutomationError, and SpreadsheetError from the model reaches the caller
 * as AutomationError through Serve.
 */
#include "reports/engine/Automation.h"

#include "reports/engine/AutomationObjects.h"
#include "reports/engine/SheetLayout.h"
#include "reports/engine/WorkbookModel.h"

#include <QDir>
#include <QTemporaryFile>

namespace pelmar41::xl {
namespace {

// Font::SetSize accepts only whole point sizes from 1 up to this bound.
constexpr int kMaxFontSize = 409;

// Runs a call on the workbook model; what the model refuses becomes an error of the server.
template <class Call> auto Serve(const char* operation, Call&& call) {
    try {
        return call();
    } catch (const SpreadsheetError& error) {
        throw AutomationError(std::string(operation) + " failed: " + error.what());
    }
}

// Finds the shared pointer that owns the given raw sheet by comparing addresses, so a
// WorksheetObject can share ownership of it; returns nullptr when the sheet is not among the
// workbook's sheets.
std::shared_ptr<WorksheetModel> SharedSheet(const std::shared_ptr<WorkbookModel>& workbook,
                                            const WorksheetModel* sheet) {
    for (const auto& candidate : workbook->Sheets()) {
        if (candidate.get() == sheet) {
            return candidate;
        }
    }
    return nullptr;
}

// A name ParseCellAddress cannot read becomes an AutomationError that quotes the operation and the
// text.
CellPos ParseName(const char* operation, const std::string& name) {
    const auto cell = ParseCellAddress(name);
    if (!cell) {
        throw AutomationError(std::string(operation) + " failed: \"" + name +
                              "\" is not a cell name");
    }
    return *cell;
}

// The smallest block holding both cells in whatever order they come: B3 and A1 give first row 1,
// column 1 and last row 3, column 2.
CellBlock Bounding(CellPos a, CellPos b) {
    return {{std::min(a.row, b.row), std::min(a.column, b.column)},
            {std::max(a.row, b.row), std::max(a.column, b.column)}};
}

// Moves origin by zero-based row and column counts, so origin row 2, column 3 with rows 0 and
// columns 1 gives row 2, column 4; a result outside rows 1 to kMaxSheetRows or columns 1 to
// kMaxSheetColumns is thrown instead of returned.
CellPos Offset(const char* operation, CellPos origin, int rows, int columns) {
    const CellPos cell{origin.row + rows, origin.column + columns};
    if (cell.row < 1 || cell.row > kMaxSheetRows || cell.column < 1 ||
        cell.column > kMaxSheetColumns) {
        throw AutomationError(std::string(operation) + " failed: the cell at row " +
                              std::to_string(cell.row) + ", column " + std::to_string(cell.column) +
                              " lies outside the sheet, which has " +
                              std::to_string(kMaxSheetRows) + " rows and " +
                              std::to_string(kMaxSheetColumns) + " columns");
    }
    return cell;
}

// Each format setter below fills only the one field of FormatChange it concerns and hands it here
// to apply to the whole block.
void ApplyToRange(const detail::RangeObject* range, const FormatChange& change,
                  const char* operation) {
    Serve(operation, [&] {
        range->sheet->ApplyFormat(range->block, change);
        return 0;
    });
}

} // namespace

// Application

bool Application::CreateDispatch(const std::string& progId, const EngineOptions& options) {
    // Only this identifier starts the server; any other leaves the handle as it was and reports
    // false.
    if (progId != "Excel.Application") {
        return false;
    }
    // An empty workFolder falls back to the system temporary folder.
    const QString folder =
        options.workFolder.empty() ? QDir::tempPath() : QString::fromStdString(options.workFolder);
    // The engine writes its workbooks there before they are shown: it must be writable.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("pelmar41-XXXXXX.probe")));
    // exists() is checked first; opening the probe then proves the folder writable by actually
    // creating a file there, which QTemporaryFile removes again when probe goes out of scope.
    if (!QDir(folder).exists() || !probe.open()) {
        return false;
    }
    auto application = std::make_shared<detail::ApplicationObject>();
    // Stored as an absolute path so later use does not depend on the current directory.
    application->workFolder = QDir(folder).absolutePath().toStdString();
    // AttachDispatch drops any object this handle held before and takes the new one.
    AttachDispatch(Application(std::move(application)));
    return true;
}

void Application::SetVisible(bool visible) {
    if (auto* application = Get()) {
        application->visible = visible;
    }
}

bool Application::GetVisible() const {
    const auto* application = Get();
    return application != nullptr && application->visible;
}

Workbooks Application::GetWorkbooks() const {
    // The Workbooks handle shares the same ApplicationObject as this Application.
    return IsEmpty() ? Workbooks() : Workbooks(Shared());
}

const std::string& Application::WorkFolder() const {
    // A static empty string lets the method return a reference even on an empty handle.
    static const std::string kNone;
    const auto* application = Get();
    return application != nullptr ? application->workFolder : kNone;
}

// Workbooks

Workbook Workbooks::Add(const std::string& templatePath) const {
    auto* application = Get();
    if (application == nullptr) {
        return {};
    }
    // A template that cannot be read fails with the reader's own message, and nothing is added to
    // the application.
    TemplateReadResult read = ReadWorkbookTemplate(templatePath);
    if (!read.ok()) {
        throw AutomationError(read.error);
    }
    auto workbook = std::make_shared<WorkbookModel>(std::move(read.sheets), templatePath);
    // The application keeps the workbook, so it stays open after the returned handle is released.
    application->workbooks.push_back(workbook);
    return Workbook(std::make_shared<detail::WorkbookObject>(detail::WorkbookObject{workbook}));
}

int Workbooks::GetCount() const {
    const auto* application = Get();
    return application != nullptr ? static_cast<int>(application->workbooks.size()) : 0;
}

// Workbook

Sheets Workbook::GetSheets() const {
    return IsEmpty() ? Sheets() : Sheets(Shared());
}

void Workbook::SetPageFields(const PageFields& fields) const {
    if (auto* workbook = Get()) {
        workbook->workbook->SetPageFields(fields);
    }
}

std::shared_ptr<const WorkbookModel> Workbook::Model() const {
    const auto* workbook = Get();
    return workbook != nullptr ? workbook->workbook : nullptr;
}

// Sheets

Worksheet Sheets::Add(Omitted, Omitted, std::optional<int> count, Omitted) const {
    const auto* object = Get();
    if (object == nullptr) {
        return {};
    }
    // An omitted Count means one sheet; anything outside 1 to 255 is refused before any sheet is
    // inserted.
    const int sheetsToAdd = count.value_or(1);
    if (sheetsToAdd < 1 || sheetsToAdd > 255) {
        throw AutomationError("Sheets.Add failed: Count must be from 1 to 255");
    }
    for (int added = 0; added < sheetsToAdd; ++added) {
        // Each sheet is inserted at position 1, so the new sheets all land before the existing
        // ones and GetItem(1) below returns the last one inserted.
        Serve("Sheets.Add", [&] { return &object->workbook->InsertSheet(1); });
    }
    return GetItem(1);
}

Worksheet Sheets::GetItem(int index) const {
    const auto* object = Get();
    if (object == nullptr) {
        return {};
    }
    // Sheet indices count from 1; an index with no sheet yields nullptr, which is turned into an
    // error.
    const WorksheetModel* sheet = object->workbook->Sheet(index);
    if (sheet == nullptr) {
        throw AutomationError("Sheets.Item failed: there is no sheet " + std::to_string(index));
    }
    return Worksheet(std::make_shared<detail::WorksheetObject>(
        detail::WorksheetObject{object->workbook, SharedSheet(object->workbook, sheet)}));
}

int Sheets::GetCount() const {
    const auto* object = Get();
    return object != nullptr ? object->workbook->SheetCount() : 0;
}

// Worksheet

void Worksheet::SetName(const std::string& name) const {
    if (const auto* object = Get()) {
        Serve("Worksheet.Name", [&] {
            // The rename goes through the workbook, and any error it raises for the name comes
            // back as AutomationError.
            object->workbook->RenameSheet(*object->sheet, name);
            return 0;
        });
    }
}

std::string Worksheet::GetName() const {
    const auto* object = Get();
    return object != nullptr ? object->sheet->Name() : std::string();
}

namespace {
// The RangeObject holds only a raw sheet pointer; the shared workbook pointer beside it keeps that
// sheet alive.
Range MakeRange(const detail::WorksheetObject& sheet, const CellBlock& block) {
    return Range(std::make_shared<detail::RangeObject>(
        detail::RangeObject{sheet.workbook, sheet.sheet.get(), block}));
}
} // namespace

Range Worksheet::GetCells() const {
    const auto* object = Get();
    if (object == nullptr) {
        return {};
    }
    // Cells spans the whole sheet, from A1 to the last row and column.
    return MakeRange(*object, {{1, 1}, {kMaxSheetRows, kMaxSheetColumns}});
}

Range Worksheet::GetRange(const std::string& cell1, const std::string& cell2) const {
    const auto* object = Get();
    if (object == nullptr) {
        return {};
    }
    // The two names may come in either order; Bounding makes the block from them.
    return MakeRange(*object, Bounding(ParseName("Worksheet.Range", cell1),
                                       ParseName("Worksheet.Range", cell2)));
}

void Worksheet::SetStreamedRows(StreamedRows rows) const {
    if (const auto* object = Get()) {
        Serve("Worksheet.StreamedRows", [&] {
            // The rows are moved into the sheet, so the argument is not kept here.
            object->sheet->SetStreamedRows(std::move(rows));
            return 0;
        });
    }
}

Range Worksheet::GetUsedRange() const {
    const auto* object = Get();
    if (object == nullptr) {
        return {};
    }
    // A sheet with no used block yields A1 alone.
    return MakeRange(*object,
                     object->sheet->UsedBlock().value_or(CellBlock::Single(CellPos{1, 1})));
}

// Range

void Range::SetItem(int rowIndex, int columnIndex, const std::string& text) const {
    const auto* object = Get();
    if (object == nullptr) {
        return;
    }
    // Indices count from 1 at the block's top-left cell and may reach past the block while staying
    // on the sheet: for a block starting at C5, Item(2, 3) writes to row 6, column 5 (E6).
    const CellPos cell = Offset("Range.Item", object->block.first, rowIndex - 1, columnIndex - 1);
    Serve("Range.Item", [&] {
        object->sheet->SetText(cell, text);
        return 0;
    });
}

Range Range::GetRange(const std::string& cell1, const std::string& cell2) const {
    const auto* object = Get();
    if (object == nullptr) {
        return {};
    }
    // Both names are read relative to this range's top-left cell: on a range starting at C5, "A1"
    // and "B2" give the block C5:D6.
    const CellPos first = ParseName("Range.Range", cell1);
    const CellPos second = ParseName("Range.Range", cell2);
    const CellPos origin = object->block.first;
    const CellBlock block =
        Bounding(Offset("Range.Range", origin, first.row - 1, first.column - 1),
                 Offset("Range.Range", origin, second.row - 1, second.column - 1));
    return Range(std::make_shared<detail::RangeObject>(
        detail::RangeObject{object->workbook, object->sheet, block}));
}

void Range::Merge(int across) const {
    const auto* object = Get();
    if (object == nullptr) {
        return;
    }
    Serve("Range.Merge", [&] {
        const CellBlock& block = object->block;
        // Across 0 merges the whole block into one cell; any other value makes one merge per row,
        // spanning the block's columns.
        if (across == 0) {
            object->sheet->Merge(block);
        } else {
            for (int row = block.first.row; row <= block.last.row; ++row) {
                object->sheet->Merge({{row, block.first.column}, {row, block.last.column}});
            }
        }
        return 0;
    });
}

Font Range::GetFont() const {
    // The Font shares this range's RangeObject, so font setters change the same block.
    return IsEmpty() ? Font() : Font(Shared());
}

void Range::SetHorizontalAlignment(int alignment) const {
    const auto* object = Get();
    if (object == nullptr) {
        return;
    }
    FormatChange change;
    // An unknown alignment throws before anything is applied, leaving the range unchanged.
    switch (alignment) {
    case xlGeneral:
        change.horizontal = HorizontalAlign::General;
        break;
    case xlLeft:
        change.horizontal = HorizontalAlign::Left;
        break;
    case xlCenter:
        change.horizontal = HorizontalAlign::Center;
        break;
    case xlRight:
        change.horizontal = HorizontalAlign::Right;
        break;
    default:
        throw AutomationError("Range.HorizontalAlignment failed: unknown alignment " +
                              std::to_string(alignment));
    }
    ApplyToRange(object, change, "Range.HorizontalAlignment");
}

void Range::SetVerticalAlignment(int alignment) const {
    const auto* object = Get();
    if (object == nullptr) {
        return;
    }
    FormatChange change;
    switch (alignment) {
    case xlTop:
        change.vertical = VerticalAlign::Top;
        break;
    case xlCenter:
        change.vertical = VerticalAlign::Center;
        break;
    case xlBottom:
        change.vertical = VerticalAlign::Bottom;
        break;
    default:
        throw AutomationError("Range.VerticalAlignment failed: unknown alignment " +
                              std::to_string(alignment));
    }
    ApplyToRange(object, change, "Range.VerticalAlignment");
}

void Range::SetWrapText(int wrap) const {
    if (const auto* object = Get()) {
        FormatChange change;
        // Any nonzero value turns wrapping on, following the automation convention for true.
        change.wrap = wrap != 0;
        ApplyToRange(object, change, "Range.WrapText");
    }
}

void Range::BorderAround(int lineStyle, int weight, int colorIndex, Omitted) const {
    const auto* object = Get();
    if (object == nullptr) {
        return;
    }
    // Only the continuous line style and the automatic colour are drawn; any other value throws
    // before the border is touched.
    if (lineStyle != xlContinuous) {
        throw AutomationError("Range.BorderAround failed: only continuous lines are drawn");
    }
    if (colorIndex != xlColorIndexAutomatic) {
        throw AutomationError("Range.BorderAround failed: only the automatic colour is drawn");
    }
    BorderWeight border = BorderWeight::Thin;
    // The weight switch overwrites the Thin default in every accepted case, and an unknown weight
    // throws.
    switch (weight) {
    case xlHairline:
        border = BorderWeight::Hairline;
        break;
    case xlThin:
        border = BorderWeight::Thin;
        break;
    case xlMedium:
        border = BorderWeight::Medium;
        break;
    case xlThick:
        border = BorderWeight::Thick;
        break;
    default:
        throw AutomationError("Range.BorderAround failed: unknown weight " +
                              std::to_string(weight));
    }
    Serve("Range.BorderAround", [&] {
        object->sheet->ApplyBorderAround(object->block, border);
        return 0;
    });
}

// The block is returned by value, so later changes to this range do not reach the caller's copy.
std::optional<CellBlock> Range::GetBlock() const {
    const auto* object = Get();
    if (object == nullptr) {
        return std::nullopt;
    }
    return object->block;
}

// Font

void Font::SetName(const std::string& name) const {
    if (const auto* object = Get()) {
        // An empty font name is refused before any change reaches the range.
        if (name.empty()) {
            throw AutomationError("Font.Name failed: the name is empty");
        }
        FormatChange change;
        change.fontName = name;
        ApplyToRange(object, change, "Font.Name");
    }
}

void Font::SetSize(int points) const {
    if (const auto* object = Get()) {
        if (points < 1 || points > kMaxFontSize) {
            throw AutomationError("Font.Size failed: " + std::to_string(points) +
                                  " is not a font size");
        }
        FormatChange change;
        change.fontSize = points;
        ApplyToRange(object, change, "Font.Size");
    }
}

void Font::SetBold(int bold) const {
    if (const auto* object = Get()) {
        FormatChange change;
        // Any nonzero value means bold.
        change.bold = bold != 0;
        ApplyToRange(object, change, "Font.Bold");
    }
}

void Font::SetUnderline(int style) const {
    const auto* object = Get();
    if (object == nullptr) {
        return;
    }
    FormatChange change;
    // Each of the five underline styles maps to its own model value; any other number throws.
    switch (style) {
    case xlUnderlineStyleNone:
        change.underline = UnderlineStyle::None;
        break;
    case xlUnderlineStyleSingle:
        change.underline = UnderlineStyle::Single;
        break;
    case xlUnderlineStyleDouble:
        change.underline = UnderlineStyle::Double;
        break;
    case xlUnderlineStyleSingleAccounting:
        change.underline = UnderlineStyle::SingleAccounting;
        break;
    case xlUnderlineStyleDoubleAccounting:
        change.underline = UnderlineStyle::DoubleAccounting;
        break;
    default:
        throw AutomationError("Font.Underline failed: unknown style " + std::to_string(style));
    }
    ApplyToRange(object, change, "Font.Underline");
}

} // namespace pelmar41::xl
