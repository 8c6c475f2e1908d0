#include "reports/engine/XlsxExport.h"

#include "platform/OutputTarget.h"
#include "platform/PrivateTemp.h"
#include "platform/SafeWrite.h"
#include "reports/engine/CellText.h"
#include "reports/engine/RowHeights.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>
#include <xlsxwriter.h>

namespace pelmar41 {
namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;

uint8_t LxwUnderline(UnderlineStyle style) {
    switch (style) {
    case UnderlineStyle::None:
        return LXW_UNDERLINE_NONE;
    case UnderlineStyle::Single:
        return LXW_UNDERLINE_SINGLE;
    case UnderlineStyle::Double:
        return LXW_UNDERLINE_DOUBLE;
    case UnderlineStyle::SingleAccounting:
        return LXW_UNDERLINE_SINGLE_ACCOUNTING;
    case UnderlineStyle::DoubleAccounting:
        return LXW_UNDERLINE_DOUBLE_ACCOUNTING;
    }
    return LXW_UNDERLINE_NONE;
}

uint8_t LxwBorder(BorderWeight weight) {
    switch (weight) {
    case BorderWeight::None:
        return LXW_BORDER_NONE;
    case BorderWeight::Hairline:
        return LXW_BORDER_HAIR;
    case BorderWeight::Thin:
        return LXW_BORDER_THIN;
    case BorderWeight::Medium:
        return LXW_BORDER_MEDIUM;
    case BorderWeight::Thick:
        return LXW_BORDER_THICK;
    }
    return LXW_BORDER_NONE;
}

uint8_t LxwHorizontal(HorizontalAlign align) {
    switch (align) {
    case HorizontalAlign::General:
        return LXW_ALIGN_NONE;
    case HorizontalAlign::Left:
        return LXW_ALIGN_LEFT;
    case HorizontalAlign::Center:
        return LXW_ALIGN_CENTER;
    case HorizontalAlign::Right:
        return LXW_ALIGN_RIGHT;
    }
    return LXW_ALIGN_NONE;
}

uint8_t LxwVertical(VerticalAlign align) {
    switch (align) {
    case VerticalAlign::Bottom:
        return LXW_ALIGN_VERTICAL_BOTTOM;
    case VerticalAlign::Center:
        return LXW_ALIGN_VERTICAL_CENTER;
    case VerticalAlign::Top:
        return LXW_ALIGN_VERTICAL_TOP;
    }
    return LXW_ALIGN_VERTICAL_BOTTOM;
}

// The workbook's cell formats, one per distinct look.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook* workbook) : m_workbook(workbook) {}

    lxw_format* For(const CellFormat& look) {
        // Neighbouring cells mostly look alike.
        if (m_last != nullptr && m_last->first == look) {
            return m_last->second;
        }
        auto [found, added] = m_formats.try_emplace(look, nullptr);
        if (added) {
            found->second = Create(look);
        }
        m_last = &*found;
        return found->second;
    }

private:
    lxw_format* Create(const CellFormat& look) {
        lxw_format* format = workbook_add_format(m_workbook);
        format_set_font_name(format, look.fontName.c_str());
        format_set_font_size(format, look.fontSize);
        if (look.bold) {
            format_set_bold(format);
        }
        if (look.underline != UnderlineStyle::None) {
            format_set_underline(format, LxwUnderline(look.underline));
        }
        if (look.horizontal != HorizontalAlign::General) {
            format_set_align(format, LxwHorizontal(look.horizontal));
        }
        format_set_align(format, LxwVertical(look.vertical));
        if (look.wrap) {
            format_set_text_wrap(format);
        }
        format_set_top(format, LxwBorder(look.top));
        format_set_bottom(format, LxwBorder(look.bottom));
        format_set_left(format, LxwBorder(look.left));
        format_set_right(format, LxwBorder(look.right));
        return format;
    }

    lxw_workbook* m_workbook;
    // Elements of an unordered_map stay where they are while others are added.
    std::unordered_map<CellFormat, lxw_format*, CellFormatHash> m_formats;
    const std::pair<const CellFormat, lxw_format*>* m_last = nullptr;
};

// The text of a fill-in field: nothing but blanks.
bool IsBlankText(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// A field with the accounting underline is a line to write on. LibreOffice draws that underline
// under the text only, which in a blank field is a short stub at its left end, so the line is the
// field's thin bottom edge instead: a blank field gets the edge and loses the underline (Excel and
// LibreOffice both print the edge across the whole block); a field with a text keeps its
// underline and gets the edge too.
const CellFormat& ExportedLook(const WorksheetModel::UsedCell& used, std::string_view fieldText,
                               CellFormat& adjusted) {
    const CellFormat& look = *used.format;
    if (look.underline != UnderlineStyle::SingleAccounting &&
        look.underline != UnderlineStyle::DoubleAccounting) {
        return look;
    }
    adjusted = look;
    if (IsBlankText(fieldText)) {
        adjusted.underline = UnderlineStyle::None;
    }
    const bool lastRowOfField = used.merge == nullptr || used.merge->last.row == used.cell.row;
    if (lastRowOfField && adjusted.bottom == BorderWeight::None) {
        adjusted.bottom = BorderWeight::Thin;
    }
    return adjusted;
}

// A footer field's value as footer text: printable ASCII ("&" doubled, so it prints as itself),
// at most 40 characters.
std::string FooterValue(std::string_view value) {
    std::string text;
    for (const char c : value.substr(0, 40)) {
        const bool printable = c >= 0x20 && c <= 0x7e;
        text += printable ? c : '?';
        if (c == '&') {
            text += '&';
        }
    }
    return text;
}

// The footer's page counter, and the pattern without it (nor the blanks before it).
constexpr std::string_view kPageCounter = "Page &P of &N";

std::string WithoutPageCounter(std::string pattern) {
    if (const auto at = pattern.find(kPageCounter); at != std::string::npos) {
        std::size_t from = at;
        while (from > 0 && pattern[from - 1] == ' ') {
            --from;
        }
        pattern.erase(from, at + kPageCounter.size() - from);
    }
    return pattern;
}

// The template's footer with its fields filled in.
std::string FooterText(const std::string& templateFooter, const PageFields& fields) {
    const std::string pattern =
        fields.pageCounter ? templateFooter : WithoutPageCounter(templateFooter);
    const std::pair<std::string_view, std::string> values[] = {
        {"{serial}", FooterValue(fields.serial)},
        {"{period}", FooterValue(fields.period)},
        {"{made}", FooterValue(fields.made)},
    };
    std::string text;
    for (std::size_t at = 0; at < pattern.size();) {
        bool replaced = false;
        for (const auto& [field, value] : values) {
            if (pattern.compare(at, field.size(), field) == 0) {
                text += value;
                at += field.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            text += pattern[at++];
        }
    }
    return text;
}

lxw_error WriteLayout(lxw_worksheet* worksheet, const WorksheetModel& sheet,
                      const std::vector<WorksheetModel::UsedCell>& cells,
                      const PageFields& fields) {
    const SheetLayout& layout = sheet.Layout();
    int lastColumn = layout.columnWidthsPt.empty() ? 0 : layout.columnWidthsPt.rbegin()->first;
    for (const WorksheetModel::UsedCell& used : cells) {
        lastColumn = std::max(lastColumn, used.cell.column);
    }
    if (sheet.Streamed().count > 0) {
        lastColumn = std::max(lastColumn, sheet.Streamed().columns);
    }
    for (int column = 1; column <= lastColumn; ++column) {
        const auto pixels =
            static_cast<uint32_t>(std::lround(layout.ColumnWidthPt(column) * kPixelsPerPoint));
        const auto index = static_cast<lxw_col_t>(column - 1);
        if (const lxw_error error =
                worksheet_set_column_pixels(worksheet, index, index, pixels, nullptr);
            error != LXW_NO_ERROR) {
            return error;
        }
    }
    if (layout.landscape) {
        worksheet_set_landscape(worksheet);
    } else {
        worksheet_set_portrait(worksheet);
    }
    worksheet_set_paper(worksheet, static_cast<uint8_t>(layout.paperSize));
    const PageMargins& margins = layout.margins;
    worksheet_set_margins(worksheet, margins.left, margins.right, margins.top, margins.bottom);
    lxw_header_footer_options header{};
    header.margin = margins.header;
    lxw_header_footer_options footer{};
    footer.margin = margins.footer;
    worksheet_set_header_opt(worksheet, "", &header);
    if (const lxw_error error =
            worksheet_set_footer_opt(worksheet, FooterText(layout.footer, fields).c_str(), &footer);
        error != LXW_NO_ERROR) {
        return error;
    }
    if (layout.repeatRowsFirst > 0) {
        if (const lxw_error error =
                worksheet_repeat_rows(worksheet, static_cast<lxw_row_t>(layout.repeatRowsFirst - 1),
                                      static_cast<lxw_row_t>(layout.repeatRowsLast - 1));
            error != LXW_NO_ERROR) {
            return error;
        }
    }
    if (layout.fitToPagesWide > 0 || layout.fitToPagesTall > 0) {
        worksheet_fit_to_pages(worksheet, static_cast<uint16_t>(layout.fitToPagesWide),
                               static_cast<uint16_t>(layout.fitToPagesTall));
    } else if (layout.scalePercent != 100) {
        worksheet_set_print_scale(worksheet, static_cast<uint16_t>(layout.scalePercent));
    }
    return LXW_NO_ERROR;
}

// The text as a cell can hold it (see CellText.h), as libxlsxwriter takes it; scratch holds the
// cleaned copy when one is needed.
const char* CellCString(const std::string& text, std::string& scratch) {
    if (IsCellText(text)) {
        return text.c_str();
    }
    scratch = ToCellText(text);
    return scratch.c_str();
}

lxw_row_t RowOf(CellPos cell) {
    return static_cast<lxw_row_t>(cell.row - 1);
}

lxw_col_t ColumnOf(CellPos cell) {
    return static_cast<lxw_col_t>(cell.column - 1);
}

// Writes the cells of one sheet in the order libxlsxwriter needs.
class CellWriter {
public:
    CellWriter(lxw_worksheet* worksheet, const WorksheetModel& sheet, FormatCache& formats)
        : m_worksheet(worksheet), m_sheet(sheet), m_formats(formats) {}

    // The merged block with its top-left cell's text and format: libxlsxwriter writes the whole
    // block with that format; the covered cells are written again afterwards with their own.
    lxw_error Merge(const CellBlock& merged, const WorksheetModel::UsedCell& topLeft) {
        const std::string text(topLeft.Displayed());
        return worksheet_merge_range(m_worksheet, RowOf(merged.first), ColumnOf(merged.first),
                                     RowOf(merged.last), ColumnOf(merged.last),
                                     CellCString(text, m_scratch),
                                     m_formats.For(ExportedLook(topLeft, text, m_adjusted)));
    }

    // The cell with its own text and format.
    lxw_error Cell(const WorksheetModel::UsedCell& used) {
        const std::string_view text = used.Displayed();
        // A covered cell of a merged block looks as its block's text does.
        const std::string_view fieldText =
            used.merge != nullptr ? m_sheet.DisplayedText(used.merge->first) : text;
        lxw_format* format = m_formats.For(ExportedLook(used, fieldText, m_adjusted));
        return text.empty()
                   ? worksheet_write_blank(m_worksheet, RowOf(used.cell), ColumnOf(used.cell),
                                           format)
                   : worksheet_write_string(m_worksheet, RowOf(used.cell), ColumnOf(used.cell),
                                            CellCString(*used.text, m_scratch), format);
    }

    lxw_error Height(int row, double heightPt) {
        return worksheet_set_row(m_worksheet, static_cast<lxw_row_t>(row - 1), heightPt, nullptr);
    }

private:
    lxw_worksheet* m_worksheet;
    const WorksheetModel& m_sheet;
    FormatCache& m_formats;
    CellFormat m_adjusted;
    std::string m_scratch;
};

const WorksheetModel::UsedCell* FindUsed(const std::vector<WorksheetModel::UsedCell>& cells,
                                         CellPos cell) {
    const auto found = std::lower_bound(
        cells.begin(), cells.end(), cell,
        [](const WorksheetModel::UsedCell& used, CellPos at) { return used.cell < at; });
    return found != cells.end() && found->cell == cell ? &*found : nullptr;
}

// All cells held in memory until the workbook is closed: merges first, in the order they were
// made, then every other cell, then the row heights.
lxw_error WriteCells(lxw_worksheet* worksheet, const WorksheetModel& sheet,
                     const std::vector<WorksheetModel::UsedCell>& cells, FormatCache& formats) {
    CellWriter writer(worksheet, sheet, formats);
    for (const CellBlock& merged : sheet.Merges()) {
        // Every merged cell is a used cell.
        const WorksheetModel::UsedCell* topLeft = FindUsed(cells, merged.first);
        if (topLeft == nullptr) {
            return LXW_ERROR_PARAMETER_VALIDATION;
        }
        if (const lxw_error error = writer.Merge(merged, *topLeft); error != LXW_NO_ERROR) {
            return error;
        }
    }
    for (const WorksheetModel::UsedCell& used : cells) {
        if (used.merge != nullptr && used.merge->first == used.cell) {
            continue; // written with its merge
        }
        if (const lxw_error error = writer.Cell(used); error != LXW_NO_ERROR) {
            return error;
        }
    }
    for (const auto& [rowNumber, height] : RowHeightsForCells(sheet, cells)) {
        writer.Height(rowNumber, height);
    }
    return LXW_NO_ERROR;
}

// Row by row, each row written before the next starts (it cannot be changed afterwards): the
// row's height, its cells, then the merged blocks that end on it. A merge writes its format over
// the block's cells of that row, so those are written again with their own; its cells on earlier
// rows are in the file already, the top-left one with the block's text.
lxw_error WriteCellsRowByRow(lxw_worksheet* worksheet, const WorksheetModel& sheet,
                             const std::vector<WorksheetModel::UsedCell>& cells,
                             FormatCache& formats) {
    CellWriter writer(worksheet, sheet, formats);
    const std::vector<std::pair<int, double>> heights = RowHeightsForCells(sheet, cells);
    auto nextHeight = heights.begin();
    std::vector<const CellBlock*> merges;
    for (const CellBlock& merged : sheet.Merges()) {
        merges.push_back(&merged);
    }
    std::stable_sort(merges.begin(), merges.end(),
                     [](const CellBlock* one, const CellBlock* other) {
                         return one->last.row < other->last.row;
                     });
    auto nextMerge = merges.begin();
    for (auto rowStart = cells.begin(); rowStart != cells.end();) {
        const int row = rowStart->cell.row;
        const auto rowEnd = std::find_if(rowStart, cells.end(),
                                         [row](const auto& used) { return used.cell.row != row; });
        for (; nextHeight != heights.end() && nextHeight->first <= row; ++nextHeight) {
            if (const lxw_error error = writer.Height(nextHeight->first, nextHeight->second);
                error != LXW_NO_ERROR) {
                return error;
            }
        }
        for (auto used = rowStart; used != rowEnd; ++used) {
            if (const lxw_error error = writer.Cell(*used); error != LXW_NO_ERROR) {
                return error;
            }
        }
        for (; nextMerge != merges.end() && (*nextMerge)->last.row <= row; ++nextMerge) {
            const CellBlock& merged = **nextMerge;
            const WorksheetModel::UsedCell* topLeft = FindUsed(cells, merged.first);
            if (topLeft == nullptr || merged.last.row != row) {
                return LXW_ERROR_PARAMETER_VALIDATION; // merged cells are used cells
            }
            // Writing the top-left cell again is refused when it is on an earlier row: it
            // holds its text already.
            if (const lxw_error error = writer.Merge(merged, *topLeft); error != LXW_NO_ERROR) {
                return error;
            }
            for (auto used = rowStart; used != rowEnd; ++used) {
                if (used->merge == &merged && used->cell != merged.first) {
                    if (const lxw_error error = writer.Cell(*used); error != LXW_NO_ERROR) {
                        return error;
                    }
                }
            }
        }
        rowStart = rowEnd;
    }
    return LXW_NO_ERROR;
}

// The streamed rows of the sheet, after its other cells (row by row), in batches: each batch's
// texts and formats are made, their heights measured as for any cell, and written, then the
// next batch reuses the room.
lxw_error WriteStreamedRows(lxw_worksheet* worksheet, const WorksheetModel& sheet,
                            FormatCache& formats) {
    constexpr std::size_t kBatchRows = 1024;
    const StreamedRows& streamed = sheet.Streamed();
    const auto columns = static_cast<std::size_t>(streamed.columns);
    CellWriter writer(worksheet, sheet, formats);
    // Row index by column: the texts of a batch; each column's format as the sheet gives it.
    std::vector<std::vector<std::string>> texts(kBatchRows, std::vector<std::string>(columns));
    std::deque<CellFormat> looks;
    std::vector<WorksheetModel::UsedCell> cells;
    for (std::size_t first = 0; first < streamed.count; first += kBatchRows) {
        const std::size_t rows = std::min(kBatchRows, streamed.count - first);
        cells.clear();
        looks.clear();
        for (std::size_t i = 0; i < rows; ++i) {
            streamed.fill(first + i, texts[i]);
            const int row = streamed.firstRow + static_cast<int>(first + i);
            for (std::size_t c = 0; c < columns; ++c) {
                const CellPos cell{row, static_cast<int>(c) + 1};
                CellFormat look = sheet.FormatAt(cell);
                // Neighbouring rows mostly look alike: one copy of each run of a look.
                const CellFormat* format = i > 0 && *cells[cells.size() - columns].format == look
                                               ? cells[cells.size() - columns].format
                                               : &looks.emplace_back(std::move(look));
                cells.push_back({cell, &texts[i][c], nullptr, format});
            }
        }
        if (streamed.problem && !streamed.problem().empty()) {
            return LXW_ERROR_PARAMETER_VALIDATION; // ExportReason says why
        }
        const std::vector<std::pair<int, double>> heights = RowHeightsForCells(sheet, cells);
        auto nextHeight = heights.begin();
        for (auto rowStart = cells.begin(); rowStart != cells.end();
             rowStart += static_cast<std::ptrdiff_t>(columns)) {
            const int row = rowStart->cell.row;
            for (; nextHeight != heights.end() && nextHeight->first <= row; ++nextHeight) {
                if (const lxw_error error = writer.Height(nextHeight->first, nextHeight->second);
                    error != LXW_NO_ERROR) {
                    return error;
                }
            }
            for (auto used = rowStart; used != rowStart + static_cast<std::ptrdiff_t>(columns);
                 ++used) {
                if (const lxw_error error = writer.Cell(*used); error != LXW_NO_ERROR) {
                    return error;
                }
            }
        }
    }
    return LXW_NO_ERROR;
}

// The sheets that hold something; a blank sheet (the one a template brings beside the sheet a
// report adds) is left out, unless every sheet is blank: a workbook has at least one.
std::vector<const WorksheetModel*> SheetsToWrite(const WorkbookModel& workbook) {
    std::vector<const WorksheetModel*> sheets;
    for (const auto& sheet : workbook.Sheets()) {
        if (sheet->UsedBlock()) {
            sheets.push_back(sheet.get());
        }
    }
    if (sheets.empty() && !workbook.Sheets().empty()) {
        sheets.push_back(workbook.Sheets().front().get());
    }
    return sheets;
}

// Writes the workbook to path; why it failed, or empty.
std::string ExportReason(const WorkbookModel& workbook, const std::string& path,
                         std::size_t rowByRowFromCells) {
    std::vector<std::pair<const WorksheetModel*, WorksheetModel::ResolvedCells>> sheets;
    std::size_t usedCells = 0;
    for (const WorksheetModel* sheet : SheetsToWrite(workbook)) {
        sheets.emplace_back(sheet, sheet->UsedCellsResolved());
        usedCells += sheets.back().second.cells.size() +
                     sheet->Streamed().count * static_cast<std::size_t>(sheet->Streamed().columns);
    }
    const bool rowByRow = usedCells >= rowByRowFromCells;
    // libxlsxwriter assembles the parts in temporary files beside the target.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) {
        folder.assign(1, '.');
    }
    lxw_workbook_options options{};
    options.tmpdir = folder.data();
    options.constant_memory = rowByRow ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* file = workbook_new_opt(path.c_str(), &options);
    if (file == nullptr) {
        return "out of memory";
    }
    FormatCache formats(file);
    for (auto& [sheet, resolved] : sheets) {
        const std::vector<WorksheetModel::UsedCell>& cells = resolved.cells;
        lxw_worksheet* worksheet = workbook_add_worksheet(file, sheet->Name().c_str());
        lxw_error error = worksheet == nullptr
                              ? LXW_ERROR_PARAMETER_VALIDATION
                              : WriteLayout(worksheet, *sheet, cells, workbook.GetPageFields());
        if (error == LXW_NO_ERROR) {
            error = rowByRow ? WriteCellsRowByRow(worksheet, *sheet, cells, formats)
                             : WriteCells(worksheet, *sheet, cells, formats);
        }
        if (error == LXW_NO_ERROR && sheet->Streamed().count > 0) {
            // Streamed rows follow every other cell: written row by row like them.
            error = rowByRow ? WriteStreamedRows(worksheet, *sheet, formats)
                             : LXW_ERROR_PARAMETER_VALIDATION;
        }
        // Written: its cells are in libxlsxwriter's hands (or in its file).
        resolved = {};
        if (error != LXW_NO_ERROR) {
            workbook_close(file); // frees it; the partial file is of no use
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            const StreamedRows& streamed = sheet->Streamed();
            if (std::string why = streamed.problem ? streamed.problem() : std::string();
                !why.empty()) {
                return why;
            }
            return std::string("sheet \"") + sheet->Name() + "\": " + lxw_strerror(error);
        }
    }
    errno = 0;
    if (const lxw_error error = workbook_close(file); error != LXW_NO_ERROR) {
        // A file that cannot be created is the usual failure: the system's reason says it best;
        // for the others (a full disk while the parts are packed) it follows the library's.
        const bool fileError =
            error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE;
        if (fileError && errno != 0) {
            return std::strerror(errno);
        }
        std::string reason = lxw_strerror(error);
        if (errno != 0) {
            reason += std::string(" (") + std::strerror(errno) + ")";
        }
        return reason;
    }
    return {};
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write the workbook \"" + path + "\": " + reason;
}

} // namespace

ExportResult ExportWorkbookToXlsx(const WorkbookModel& workbook, const std::string& path,
                                  std::size_t rowByRowFromCells) {
    const std::string reason = ExportReason(workbook, path, rowByRowFromCells);
    return reason.empty() ? ExportResult{} : ExportResult{CannotWrite(path, reason)};
}

ExportResult WriteWorkbookFile(const WorkbookModel& workbook, const std::string& target) {
    // The spreadsheet writer opens its file by name: it writes in a private folder, which no one
    // else can put a link in, and the finished bytes go to the target through the descriptor that
    // created the file beside it.
    if (const std::string problem = OutputTargetProblem(target); !problem.empty()) {
        return {CannotWrite(target, problem)};
    }
    const PrivateFolder work(TempUse::Workbook);
    if (!work.ok()) {
        return {CannotWrite(target, "no private temporary folder: " + work.error())};
    }
    const std::filesystem::path made = work.path() / "workbook.xlsx";
    if (const std::string reason = ExportReason(workbook, made.string(), kRowByRowFromCells);
        !reason.empty()) {
        return {CannotWrite(target, reason)};
    }
    const ReplaceResult replaced = ReplaceFileWithCopy(target, made);
    return replaced.ok() ? ExportResult{} : ExportResult{CannotWrite(target, replaced.error)};
}

} // namespace pelmar41
