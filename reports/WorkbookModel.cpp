/*
 * Keeps a sparse in-memory spreadsheet. Each worksheet stores, per touched cell in m_cells, its
 * text, its merge index and a stamped format state. Merges and format changes over more than 65536
 * cells are kept once in side lists and checked on each lookup. Every format change gets a rising
 * sequence number, and for each attribute a cell resolves to the value of the newest change that
 * set it, whether kept in the cell or in a wide change. The workbook owns its sheets, names new
 * ones Sheet<n> and checks renames.
 */
#include "WorkbookModel.h"

#include <algorithm>
#include <set>
#include <utility>

namespace pelmar41 {
namespace {

// A formatting call on more cells than this is kept as one change (a whole row, column or sheet).
constexpr std::int64_t kWideBlockCells = 65536;

// Rows and columns are 1-based, up to kMaxSheetRows and kMaxSheetColumns inclusive.
bool InSheet(CellPos cell) {
    return cell.row >= 1 && cell.row <= kMaxSheetRows && cell.column >= 1 &&
           cell.column <= kMaxSheetColumns;
}

// Both corners must lie in the sheet, and first must not be below or right of last; equal corners
// make a one-cell block.
void CheckBlock(const CellBlock& block) {
    if (!InSheet(block.first) || !InSheet(block.last) || block.first.row > block.last.row ||
        block.first.column > block.last.column) {
        throw SpreadsheetError("the block " + BlockAddress(block) + " is outside the sheet");
    }
}

// A cell as a number that orders as cells do (by rows, then columns), in 34 bits.
constexpr int kColumnBits = 14;
// The row goes in the high bits and column-1 in the low 14. B3 gives (3 << 14) | 1 = 49153, so all
// of row 3 sorts before row 4 for columns 1 to 16384.
std::uint64_t SortKey(CellPos cell) {
    return (static_cast<std::uint64_t>(cell.row) << kColumnBits) |
           static_cast<std::uint64_t>(cell.column - 1);
}
// The inverse of SortKey: 49153 gives row 49153 >> 14 = 3 and column (49153 & 16383) + 1 = 2.
CellPos FromSortKey(std::uint64_t key) {
    return {static_cast<int>(key >> kColumnBits),
            static_cast<int>(key & ((1U << kColumnBits) - 1)) + 1};
}

// Sorts sort keys: least significant digit radix sort, 12 bits a pass (a sheet holds tens of
// thousands of cells; this is several times faster than comparison sorting them).
void SortKeys(std::vector<std::uint64_t>& keys) {
    constexpr int kDigitBits = 12;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    // Passes stop once the largest key has no digits left, so a 34-bit key takes three passes and
    // an empty vector none.
    const std::uint64_t largest = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
    std::vector<std::uint64_t> buffer(keys.size());
    std::vector<std::size_t> starts(kBuckets);
    for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += kDigitBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const std::uint64_t key : keys) {
            ++starts[(key >> shift) & (kBuckets - 1)];
        }
        std::size_t position = 0;
        // Turns digit counts into start offsets: counts {2, 0, 3} become starts {0, 2, 2}.
        for (std::size_t& start : starts) {
            position += std::exchange(start, position);
        }
        // Placing keys in input order keeps each pass stable. LSD radix sort needs that so the
        // order from lower digits survives.
        for (const std::uint64_t key : keys) {
            buffer[starts[(key >> shift) & (kBuckets - 1)]++] = key;
        }
        // After the swap, keys holds this pass's order and buffer is reused as scratch for the
        // next pass.
        keys.swap(buffer);
    }
}

// Takes an attribute only when the change sets it and is newer than what the slot holds, so the
// order of stacking does not matter.
template <class T, class Stamped>
void StackOne(Stamped& target, const std::optional<T>& value, std::uint64_t sequence) {
    if (value && sequence > target.sequence) {
        target.value = *value;
        target.sequence = sequence;
    }
}

// Sequence 0 means never set, which leaves the CellFormat default.
template <class T, class Stamped> void Resolve(T& target, const Stamped& stamped) {
    if (stamped.sequence != 0) {
        target = stamped.value;
    }
}

} // namespace

bool CellBlock::Contains(CellPos cell) const {
    return cell.row >= first.row && cell.row <= last.row && cell.column >= first.column &&
           cell.column <= last.column;
}

bool CellBlock::Overlaps(const CellBlock& other) const {
    return first.row <= other.last.row && other.first.row <= last.row &&
           first.column <= other.last.column && other.first.column <= last.column;
}

// Reads one to three capital letters, then a decimal row with no leading zero. "AB12" gives column
// 1*26+2 = 28 and row 12. Lower case, a missing row, or a cell outside the sheet yields nothing.
std::optional<CellPos> ParseCellAddress(std::string_view address) {
    std::size_t i = 0;
    int column = 0;
    while (i < address.size() && address[i] >= 'A' && address[i] <= 'Z' && i < 3) {
        column = column * 26 + (address[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == address.size() || address[i] == '0') {
        return std::nullopt;
    }
    int row = 0;
    for (; i < address.size(); ++i) {
        // The limit is checked before the next multiply, so a long digit string cannot overflow;
        // InSheet catches the last step.
        if (address[i] < '0' || address[i] > '9' || row > kMaxSheetRows) {
            return std::nullopt;
        }
        row = row * 10 + (address[i] - '0');
    }
    const CellPos cell{row, column};
    if (!InSheet(cell)) {
        return std::nullopt;
    }
    return cell;
}

std::string CellAddress(CellPos cell) {
    std::string letters;
    // Bijective base 26. Column 28 gives 'A'+(27%26) = 'B', then (27)/26 = 1 gives 'A', so "AB".
    for (int column = cell.column; column > 0; column = (column - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return letters + std::to_string(cell.row);
}

std::string BlockAddress(const CellBlock& block) {
    if (block.first == block.last) {
        return CellAddress(block.first);
    }
    return CellAddress(block.first) + ":" + CellAddress(block.last);
}

WorksheetModel::WorksheetModel(std::string name, SheetLayout layout)
    : m_name(std::move(name)), m_layout(std::move(layout)) {}

void WorksheetModel::SetText(CellPos cell, std::string text) {
    if (!InSheet(cell)) {
        throw SpreadsheetError("the cell (row " + std::to_string(cell.row) + ", column " +
                               std::to_string(cell.column) + ") is outside the sheet");
    }
    // Creates the cell entry if needed and keeps its merge and format.
    m_cells[Key(cell)].text = std::move(text);
}

const WorksheetModel::CellData* WorksheetModel::Find(CellPos cell) const {
    const auto found = m_cells.find(Key(cell));
    return found != m_cells.end() ? &found->second : nullptr;
}

const std::string* WorksheetModel::StoredText(CellPos cell) const {
    const CellData* data = Find(cell);
    return data != nullptr && data->text ? &*data->text : nullptr;
}

std::string_view WorksheetModel::DisplayedText(CellPos cell) const {
    const CellData* data = Find(cell);
    // Only the top-left cell of a merged block shows text; the others read empty even when text is
    // stored.
    if (const CellBlock* merge = MergeHolding(cell, data);
        merge != nullptr && merge->first != cell) {
        return {};
    }
    return data != nullptr && data->text ? std::string_view(*data->text) : std::string_view();
}

void WorksheetModel::Merge(const CellBlock& block) {
    CheckBlock(block);
    // A one-cell block is not recorded as a merge.
    if (block.first == block.last) {
        return;
    }
    const auto refuse = [&block](const CellBlock& merged) {
        throw SpreadsheetError("cannot merge " + BlockAddress(block) +
                               ": it overlaps the merged block " + BlockAddress(merged));
    };
    // Wide blocks are tested against every merge. Small ones are tested cell by cell, and
    // MergeHolding then also finds wide merges.
    const bool wide = block.CellCount() > kWideBlockCells;
    if (wide) {
        for (const CellBlock& merged : m_merges) {
            if (merged.Overlaps(block)) {
                refuse(merged);
            }
        }
    } else {
        for (int row = block.first.row; row <= block.last.row; ++row) {
            for (int column = block.first.column; column <= block.last.column; ++column) {
                const CellPos cell{row, column};
                if (const CellBlock* merged = MergeHolding(cell, Find(cell)); merged != nullptr) {
                    refuse(*merged);
                }
            }
        }
    }
    // Cells of a small block store its index in m_merges. A wide block is only listed in
    // m_wideMerges and gets no m_cells entries.
    const std::size_t index = m_merges.size();
    m_merges.push_back(block);
    if (wide) {
        m_wideMerges.push_back(index);
        return;
    }
    for (int row = block.first.row; row <= block.last.row; ++row) {
        for (int column = block.first.column; column <= block.last.column; ++column) {
            // These entries make merged cells count as used even without text.
            m_cells[Key(CellPos{row, column})].merge = static_cast<int>(index);
        }
    }
}

// Checks the cell's own merge index first, then scans the wide merges. Callers pass data to save a
// second lookup.
const CellBlock* WorksheetModel::MergeHolding(CellPos cell, const CellData* data) const {
    if (data != nullptr && data->merge >= 0) {
        return &m_merges[static_cast<std::size_t>(data->merge)];
    }
    for (const std::size_t index : m_wideMerges) {
        if (m_merges[index].Contains(cell)) {
            return &m_merges[index];
        }
    }
    return nullptr;
}

std::optional<CellBlock> WorksheetModel::MergeAt(CellPos cell) const {
    if (const CellBlock* merged = MergeHolding(cell, Find(cell)); merged != nullptr) {
        return *merged;
    }
    return std::nullopt;
}

void WorksheetModel::Stack(CellFormatState& state, const FormatChange& change,
                           std::uint64_t sequence) {
    StackOne(state.fontName, change.fontName, sequence);
    StackOne(state.fontSize, change.fontSize, sequence);
    StackOne(state.bold, change.bold, sequence);
    StackOne(state.underline, change.underline, sequence);
    StackOne(state.horizontal, change.horizontal, sequence);
    StackOne(state.vertical, change.vertical, sequence);
    StackOne(state.wrap, change.wrap, sequence);
    StackOne(state.top, change.top, sequence);
    StackOne(state.bottom, change.bottom, sequence);
    StackOne(state.left, change.left, sequence);
    StackOne(state.right, change.right, sequence);
}

void WorksheetModel::ApplyFormat(const CellBlock& block, const FormatChange& change) {
    CheckBlock(block);
    // Pre-increment starts sequences at 1, keeping 0 for never set.
    const std::uint64_t sequence = ++m_sequence;
    // A wide change is stored once and stacked at lookup time in Resolved, instead of creating an
    // entry for each cell.
    if (block.CellCount() > kWideBlockCells) {
        m_wideChanges.push_back({block, change, sequence});
        return;
    }
    for (int row = block.first.row; row <= block.last.row; ++row) {
        for (int column = block.first.column; column <= block.last.column; ++column) {
            CellData& data = m_cells[Key(CellPos{row, column})];
            if (!data.format) {
                data.format.emplace();
            }
            Stack(*data.format, change, sequence);
        }
    }
}

void WorksheetModel::ApplyBorderAround(const CellBlock& block, BorderWeight weight) {
    CheckBlock(block);
    const CellPos topRight{block.first.row, block.last.column};
    const CellPos bottomLeft{block.last.row, block.first.column};
    FormatChange top;
    top.top = weight;
    FormatChange bottom;
    bottom.bottom = weight;
    FormatChange left;
    left.left = weight;
    FormatChange right;
    right.right = weight;
    // Each edge gets its own sequence, in the order top, bottom, left, right.
    if (block.first == block.last) { // a grid cell: one look-up for its four edges
        CellData& data = m_cells[Key(block.first)];
        if (!data.format) {
            data.format.emplace();
        }
        for (const FormatChange* edge : {&top, &bottom, &left, &right}) {
            Stack(*data.format, *edge, ++m_sequence);
        }
        return;
    }
    // Each edge is one row or column. For B2:D4 these are B2:D2, B4:D4, B2:B4 and D2:D4, so corner
    // cells get two edges.
    ApplyFormat({block.first, topRight}, top);
    ApplyFormat({bottomLeft, block.last}, bottom);
    ApplyFormat({block.first, bottomLeft}, left);
    ApplyFormat({topRight, block.last}, right);
}

CellFormat WorksheetModel::FormatAt(CellPos cell) const {
    return Resolved(cell, Find(cell));
}

CellFormat WorksheetModel::Resolved(CellPos cell, const CellData* data) const {
    static const CellFormatState kNeverFormatted;
    const CellFormatState* stored =
        data != nullptr && data->format ? &*data->format : &kNeverFormatted;
    // The stored state is copied only when a wide change covers the cell; otherwise it is read in
    // place.
    std::optional<CellFormatState> stacked; // only when a wide change covers the cell
    for (const WideChange& wide : m_wideChanges) {
        if (wide.block.Contains(cell)) {
            if (!stacked) {
                stacked = *stored;
            }
            // Stacking by sequence makes a wide change lose to a newer per-cell change and win
            // over an older one.
            Stack(*stacked, wide.change, wide.sequence);
        }
    }
    const CellFormatState& state = stacked ? *stacked : *stored;
    CellFormat format;
    Resolve(format.fontName, state.fontName);
    Resolve(format.fontSize, state.fontSize);
    Resolve(format.bold, state.bold);
    Resolve(format.underline, state.underline);
    Resolve(format.horizontal, state.horizontal);
    Resolve(format.vertical, state.vertical);
    Resolve(format.wrap, state.wrap);
    Resolve(format.top, state.top);
    Resolve(format.bottom, state.bottom);
    Resolve(format.left, state.left);
    Resolve(format.right, state.right);
    return format;
}

bool WorksheetModel::IsFormatted(CellPos cell) const {
    const CellData* data = Find(cell);
    // A cell counts as formatted when it has a format state or lies in any merge, wide ones
    // included.
    return (data != nullptr && data->format) || MergeHolding(cell, data) != nullptr;
}

// The smallest block covering every m_cells entry and every merge, or nothing for an empty sheet.
// Wide format changes do not widen it.
std::optional<CellBlock> WorksheetModel::UsedBlock() const {
    std::optional<CellBlock> used;
    const auto include = [&used](const CellBlock& block) {
        if (!used) {
            used = block;
            return;
        }
        used->first.row = std::min(used->first.row, block.first.row);
        used->first.column = std::min(used->first.column, block.first.column);
        used->last.row = std::max(used->last.row, block.last.row);
        used->last.column = std::max(used->last.column, block.last.column);
    };
    for (const auto& [key, data] : m_cells) {
        include(CellBlock::Single(FromKey(key)));
    }
    for (const CellBlock& merged : m_merges) {
        include(merged);
    }
    return used;
}

std::vector<CellPos> WorksheetModel::UsedCells() const {
    std::vector<std::uint64_t> keys;
    keys.reserve(m_cells.size());
    for (const auto& [key, data] : m_cells) {
        keys.push_back(SortKey(FromKey(key)));
    }
    for (const std::size_t index : m_wideMerges) { // the other merged cells are in m_cells
        const CellBlock& merged = m_merges[index];
        for (int row = merged.first.row; row <= merged.last.row; ++row) {
            for (int column = merged.first.column; column <= merged.last.column; ++column) {
                keys.push_back(SortKey(CellPos{row, column}));
            }
        }
    }
    SortKeys(keys);
    // unique after the sort drops cells listed both in m_cells and in a wide merge.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<CellPos> cells;
    cells.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        cells.push_back(FromSortKey(key));
    }
    return cells;
}

// Makes one lookup per cell for its text pointer, merge and resolved format; the pointers point
// into the sheet's own storage.
std::vector<WorksheetModel::UsedCell> WorksheetModel::UsedCellsResolved() const {
    const std::vector<CellPos> cells = UsedCells();
    std::vector<UsedCell> used(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const CellData* data = Find(cells[i]);
        UsedCell& entry = used[i];
        entry.cell = cells[i];
        entry.text = data != nullptr && data->text ? &*data->text : nullptr;
        entry.merge = MergeHolding(cells[i], data);
        entry.format = Resolved(cells[i], data);
    }
    return used;
}

WorkbookModel::WorkbookModel(std::vector<TemplateSheet> templateSheets, std::string templatePath)
    : m_templatePath(std::move(templatePath)) {
    // A workbook always has at least one sheet: an empty template list gets Sheet1 with a default
    // layout.
    if (templateSheets.empty()) {
        templateSheets.push_back({"Sheet1", SheetLayout{}});
    }
    // Sheets inserted later copy the first template sheet's layout.
    m_newSheetLayout = templateSheets.front().layout;
    for (TemplateSheet& sheet : templateSheets) {
        m_sheets.push_back(
            std::make_shared<WorksheetModel>(std::move(sheet.name), std::move(sheet.layout)));
    }
}

WorksheetModel* WorkbookModel::Sheet(int index) {
    if (index < 1 || index > SheetCount()) {
        return nullptr;
    }
    return m_sheets[static_cast<std::size_t>(index - 1)].get();
}

const WorksheetModel* WorkbookModel::Sheet(int index) const {
    return const_cast<WorkbookModel*>(this)->Sheet(index);
}

const WorksheetModel* WorkbookModel::FindSheet(std::string_view name) const {
    for (const auto& sheet : m_sheets) {
        if (sheet->Name() == name) {
            return sheet.get();
        }
    }
    return nullptr;
}

WorksheetModel& WorkbookModel::InsertSheet(int index) {
    if (index < 1 || index > SheetCount() + 1) {
        throw SpreadsheetError("no sheet position " + std::to_string(index));
    }
    // Names start at Sheet<count+1> and count up past taken ones. With Sheet1 and Sheet3, 3 is
    // taken, so the new sheet is Sheet4.
    int number = SheetCount() + 1;
    while (FindSheet("Sheet" + std::to_string(number)) != nullptr) {
        ++number;
    }
    auto sheet =
        std::make_shared<WorksheetModel>("Sheet" + std::to_string(number), m_newSheetLayout);
    WorksheetModel& inserted = *sheet;
    // shared_ptr keeps each sheet at a fixed address, so the returned reference survives later
    // inserts.
    m_sheets.insert(m_sheets.begin() + (index - 1), std::move(sheet));
    return inserted;
}

void WorkbookModel::RenameSheet(WorksheetModel& sheet, std::string name) {
    if (name.empty() || name.size() > 31 || name.find_first_of(":\\/?*[]") != std::string::npos) {
        throw SpreadsheetError("\"" + name + "\" cannot be a sheet name");
    }
    if (const WorksheetModel* other = FindSheet(name); other != nullptr && other != &sheet) {
        throw SpreadsheetError("a sheet is already named \"" + name + "\"");
    }
    sheet.SetName(std::move(name));
}

} // namespace pelmar41
