// The workbook the report commands build: sheets of text cells, merged blocks and cell formats,
// behaving as a spreadsheet does for the calls the reports make.
#pragma once

#include "reports/engine/SheetLayout.h"

#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

// A cell, rows and columns counted from 1 (column 1 is "A").
struct CellPos {
    int row = 1;
    int column = 1;
    auto operator<=>(const CellPos&) const = default;
};

// A rectangular block of cells, first and last inclusive.
struct CellBlock {
    CellPos first;
    CellPos last;

    static CellBlock Single(CellPos cell) { return {cell, cell}; }
    int RowCount() const { return last.row - first.row + 1; }
    int ColumnCount() const { return last.column - first.column + 1; }
    std::int64_t CellCount() const { return static_cast<std::int64_t>(RowCount()) * ColumnCount(); }
    bool Contains(CellPos cell) const;
    bool Overlaps(const CellBlock& other) const;
    bool operator==(const CellBlock&) const = default;
};

// "A1", "Q130", "XFD1048576" -> the cell; nothing for anything else.
std::optional<CellPos> ParseCellAddress(std::string_view address);
// The cell's address in "A1" notation, any column.
std::string CellAddress(CellPos cell);
// "A1:J31" (or "A1" for a single cell).
std::string BlockAddress(const CellBlock& block);

// A call the spreadsheet refuses (overlapping merge, bad address, value out of range ...).
class SpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class HorizontalAlign { General, Left, Center, Right };
enum class VerticalAlign { Bottom, Center, Top };
enum class UnderlineStyle { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class BorderWeight { None, Hairline, Thin, Medium, Thick };

// The resolved format of one cell. The defaults are those of a new workbook.
struct CellFormat {
    std::string fontName = "Calibri";
    int fontSize = 11;
    bool bold = false;
    UnderlineStyle underline = UnderlineStyle::None;
    HorizontalAlign horizontal = HorizontalAlign::General;
    VerticalAlign vertical = VerticalAlign::Bottom;
    bool wrap = false;
    BorderWeight top = BorderWeight::None;
    BorderWeight bottom = BorderWeight::None;
    BorderWeight left = BorderWeight::None;
    BorderWeight right = BorderWeight::None;

    auto operator<=>(const CellFormat&) const = default;
};

struct CellFormatHash {
    std::size_t operator()(const CellFormat& format) const;
};

// The properties one formatting call sets; the others stay as they are.
struct FormatChange {
    std::optional<std::string> fontName;
    std::optional<int> fontSize;
    std::optional<bool> bold;
    std::optional<UnderlineStyle> underline;
    std::optional<HorizontalAlign> horizontal;
    std::optional<VerticalAlign> vertical;
    std::optional<bool> wrap;
    std::optional<BorderWeight> top;
    std::optional<BorderWeight> bottom;
    std::optional<BorderWeight> left;
    std::optional<BorderWeight> right;
};

// Rows of text made only when the export writes them, so that a long list is never held
// whole: `count` rows from `firstRow` on, below every other used cell, each with a text per
// column from column 1 (fill puts row `index`'s texts in `texts`). They are part of the used
// block, and have the format the sheet gives a cell of theirs that was never written: a
// formatting call reaching them is kept for the whole block, as one too large to store cell
// by cell is. They are not among WorksheetModel::UsedCells().
struct StreamedRows {
    int firstRow = 0;
    int columns = 0;
    std::size_t count = 0;
    std::function<void(std::size_t index, std::vector<std::string>& texts)> fill;
    // Why the rows made are not the sheet's ("" while they are; none: always), asked after each
    // batch of them: the export then fails with that reason.
    std::function<std::string()> problem = {};
    CellBlock Block() const {
        return {{firstRow, 1}, {firstRow + static_cast<int>(count) - 1, columns}};
    }
};

class WorksheetModel {
public:
    WorksheetModel(std::string name, SheetLayout layout);

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const SheetLayout& Layout() const { return m_layout; }

    // Cells hold text, exactly as written.
    void SetText(CellPos cell, std::string text);
    // The text stored in the cell itself, or nothing.
    const std::string* StoredText(CellPos cell) const;
    // What the sheet shows at the cell: a merged block shows its top-left cell's text everywhere
    // else in the block shows nothing.
    std::string_view DisplayedText(CellPos cell) const;

    // Merges the block into one cell; a block overlapping an existing merge is refused
    // (SpreadsheetError). A single cell is left as it is.
    void Merge(const CellBlock& block);
    const std::vector<CellBlock>& Merges() const { return m_merges; }
    // The merged block holding the cell, if any.
    std::optional<CellBlock> MergeAt(CellPos cell) const;

    // Formats stack in call order: each call changes only the properties it sets.
    void ApplyFormat(const CellBlock& block, const FormatChange& change);
    // A box around the block: the outer edges of its edge cells.
    void ApplyBorderAround(const CellBlock& block, BorderWeight weight);
    CellFormat FormatAt(CellPos cell) const;
    // True when the cell has been formatted (by a call on a block of ordinary size) or merged.
    bool IsFormatted(CellPos cell) const;

    // The bounding block of every cell with text, format or merge; nothing on an empty sheet.
    std::optional<CellBlock> UsedBlock() const;

    // Every cell with text, format or merge, by rows then columns.
    std::vector<CellPos> UsedCells() const;

    // A used cell with what the export needs of it, looked up once.
    struct UsedCell {
        CellPos cell;
        const std::string* text = nullptr;  // the text stored in the cell itself
        const CellBlock* merge = nullptr;   // the merged block holding the cell
        const CellFormat* format = nullptr; // in ResolvedCells::formats
        // What the sheet shows at the cell (see DisplayedText).
        std::string_view Displayed() const {
            return text != nullptr && (merge == nullptr || merge->first == cell)
                       ? std::string_view(*text)
                       : std::string_view();
        }
    };
    // The used cells and their formats, each distinct one once (a long report has hundreds of
    // thousands of cells in a handful of formats). Moved, never copied: the cells point into it.
    struct ResolvedCells {
        std::vector<UsedCell> cells;
        std::deque<CellFormat> formats; // elements stay where they are when it is moved

        ResolvedCells() = default;
        ResolvedCells(ResolvedCells&&) = default;
        ResolvedCells& operator=(ResolvedCells&&) = default;
        ResolvedCells(const ResolvedCells&) = delete;
        ResolvedCells& operator=(const ResolvedCells&) = delete;
    };
    // UsedCells() with their texts, merges and formats.
    ResolvedCells UsedCellsResolved() const;

    // See StreamedRows; rows that are not below every used cell, inside the sheet, are refused
    // (SpreadsheetError).
    void SetStreamedRows(StreamedRows rows);
    const StreamedRows& Streamed() const { return m_streamed; }

private:
    // A property with the order of the call that set it (0: never set).
    template <class T> struct Stamped {
        T value{};
        std::uint64_t sequence = 0;
    };
    // Plain data (font names by index in m_fontNames): millions are made and copied.
    struct CellFormatState {
        Stamped<int> fontName;
        Stamped<int> fontSize;
        Stamped<bool> bold;
        Stamped<UnderlineStyle> underline;
        Stamped<HorizontalAlign> horizontal;
        Stamped<VerticalAlign> vertical;
        Stamped<bool> wrap;
        Stamped<BorderWeight> top, bottom, left, right;
    };
    // Small: a long report has rows of them, room for the widest row in each.
    struct CellData {
        std::int32_t text = -1;   // index in m_texts
        std::int32_t format = -1; // index in m_formats
        std::int32_t merge = -1;  // index in m_merges of the merged block holding the cell
        bool Used() const { return text >= 0 || format >= 0 || merge >= 0; }
    };
    // A formatting call on a block too large to store cell by cell (a whole row, column or sheet).
    struct WideChange {
        CellBlock block;
        FormatChange change;
        int fontName = -1; // the change's font name, by index in m_fontNames
        std::uint64_t sequence = 0;
    };

    // The index of the font name in m_fontNames (added if new); -1 for no name.
    int FontIndex(const std::optional<std::string>& fontName);
    // fontName: the change's font name, by FontIndex.
    static void Stack(CellFormatState& state, const FormatChange& change, int fontName,
                      std::uint64_t sequence);
    static const CellFormatState& NeverFormatted();
    const CellFormatState& StoredState(const CellData* data) const;
    // The format the cell's own changes and the wide changes covering it give together.
    CellFormat Flattened(const CellFormatState& stored, const CellFormatState& wide) const;
    CellFormat Resolved(CellPos cell, const CellData* data) const;
    const CellBlock* MergeHolding(CellPos cell, const CellData* data) const;
    const CellData* Find(CellPos cell) const;
    // The cell's own text, or nullptr.
    const std::string* TextOf(const CellData* data) const;
    CellData& At(CellPos cell);
    CellFormatState& FormatState(CellData& data);

    std::string m_name;
    SheetLayout m_layout;
    // The cells by rows, each row by columns ([row - 1][column - 1]), as far as cells are used.
    std::vector<std::vector<CellData>> m_rows;
    std::size_t m_widestRow = 0;            // cells in the longest row
    std::deque<std::string> m_texts;        // of the cells with text (stay where they are)
    std::vector<CellFormatState> m_formats; // of the formatted cells
    std::vector<std::string> m_fontNames;   // the names formatting calls gave, each once
    std::vector<CellBlock> m_merges;
    // Merged blocks too large to mark cell by cell (indices in m_merges).
    std::vector<std::size_t> m_wideMerges;
    std::vector<WideChange> m_wideChanges;
    std::uint64_t m_sequence = 0;
    StreamedRows m_streamed;
};

// What the fields of the page footer ({serial}, {period}, {made}) stand for in one workbook.
struct PageFields {
    std::string serial; // the interlock's serial number
    std::string period; // the months the report covers: "2025-12", "2025-01 to 2025-12"
    std::string made;   // the day the report was made, "YYYY-MM-DD"
    // False: the footer leaves out its page counter ("Page &P of &N"), for a document whose pages
    // are numbered where it is bound in (a visit's pack).
    bool pageCounter = true;
    bool operator==(const PageFields&) const = default;
};

class WorkbookModel {
public:
    // A workbook made from a template: its sheets, named and laid out as the template's.
    explicit WorkbookModel(std::vector<TemplateSheet> templateSheets,
                           std::string templatePath = {});

    const std::string& TemplatePath() const { return m_templatePath; }
    int SheetCount() const { return static_cast<int>(m_sheets.size()); }
    // index counts from 1; nullptr outside 1..SheetCount().
    WorksheetModel* Sheet(int index);
    const WorksheetModel* Sheet(int index) const;
    const WorksheetModel* FindSheet(std::string_view name) const;
    // Inserts a new empty sheet at index (1-based) with the template's layout and the next free
    // name "SheetN"; returns it.
    WorksheetModel& InsertSheet(int index);
    // Renames; a name another sheet holds, an empty one, one over 31 characters or one with
    // any of : \ / ? * [ ] is refused (SpreadsheetError).
    void RenameSheet(WorksheetModel& sheet, std::string name);

    const std::vector<std::shared_ptr<WorksheetModel>>& Sheets() const { return m_sheets; }

    // The values of the footer fields, for every sheet of the workbook.
    void SetPageFields(PageFields fields) { m_pageFields = std::move(fields); }
    const PageFields& GetPageFields() const { return m_pageFields; }

private:
    std::vector<std::shared_ptr<WorksheetModel>> m_sheets;
    SheetLayout m_newSheetLayout;
    std::string m_templatePath;
    PageFields m_pageFields;
};

} // namespace pelmar41
