/*
 * Holds a workbook in memory while a report is built: sheets with text cells, merged blocks and
 * formatting, ready to be walked in cell order for export. Each row is a vector of CellData, whose
 * indexes point into the sheet's text, format and merge tables. Every formatting call takes a new
 * sequence number, and each property keeps the value of the latest call that set it. Blocks too
 * large to mark cell by cell, and changes that reach the streamed rows, are kept aside and checked
 * on every lookup. UsedCells and UsedCellsResolved bring the marked cells and these kept-aside
 * blocks back together.
 */
#include "reports/engine/WorkbookModel.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

namespace pelmar41 {
namespace {

// A formatting call on more cells than this is kept as one change (a whole row, column or sheet).
constexpr std::int64_t kWideBlockCells = 65536;

bool InSheet(CellPos cell) {
    return cell.row >= 1 && cell.row <= kMaxSheetRows && cell.column >= 1 &&
           cell.column <= kMaxSheetColumns;
}

// Rejects blocks with a corner outside the sheet and blocks whose first corner lies below or to
// the right of the last.
void CheckBlock(const CellBlock& block) {
    if (!InSheet(block.first) || !InSheet(block.last) || block.first.row > block.last.row ||
        block.first.column > block.last.column) {
        throw SpreadsheetError("the block " + BlockAddress(block) + " is outside the sheet");
    }
}

// A cell as a number that orders as cells do (by rows, then columns), in 34 bits.
constexpr int kColumnBits = 14;
// Row in the high bits and column minus one in the low 14 bits. B3 gives (3 << 14) | 1 = 49153,
// and FromSortKey(49153) gives row 3, column 1 + 1 = 2. The key only orders correctly while column
// minus one fits in 14 bits.
std::uint64_t SortKey(CellPos cell) {
    return (static_cast<std::uint64_t>(cell.row) << kColumnBits) |
           static_cast<std::uint64_t>(cell.column - 1);
}
CellPos FromSortKey(std::uint64_t key) {
    return {static_cast<int>(key >> kColumnBits),
            static_cast<int>(key & ((1U << kColumnBits) - 1)) + 1};
}

// Sorts sort keys: least significant digit radix sort, 12 bits a pass (a sheet holds tens of
// thousands of cells; this is several times faster than comparison sorting them).
void SortKeys(std::vector<std::uint64_t>& keys) {
    // Each pass is a stable counting sort on one 12-bit digit, lowest digit first; stability is
    // what keeps the order from earlier passes. Passes stop once the largest key has no bits left,
    // so keys of up to 36 bits take three passes.
    constexpr int kDigitBits = 12;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    const std::uint64_t largest = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
    std::vector<std::uint64_t> buffer(keys.size());
    std::vector<std::size_t> starts(kBuckets);
    for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += kDigitBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const std::uint64_t key : keys) {
            ++starts[(key >> shift) & (kBuckets - 1)];
        }
        // Turns the counts into start offsets. Counts {2, 0, 3} become starts {0, 2, 2}.
        std::size_t position = 0;
        for (std::size_t& start : starts) {
            position += std::exchange(start, position);
        }
        for (const std::uint64_t key : keys) {
            buffer[starts[(key >> shift) & (kBuckets - 1)]++] = key;
        }
        // After the swap, keys holds the order so far and the old array becomes the next pass's
        // buffer.
        keys.swap(buffer);
    }
}

template <class T, class Stamped>
void StackOne(Stamped& target, const std::optional<T>& value, std::uint64_t sequence) {
    // A property is taken only if the change sets it and the change is newer than what the state
    // holds. Stacking changes in any order therefore gives the same state.
    if (value && sequence > target.sequence) {
        target.value = *value;
        target.sequence = sequence;
    }
}

// The property set last of the two, if either was set.
template <class T, class Stamped> void Resolve(T& target, const Stamped& a, const Stamped& b) {
    const Stamped& last = b.sequence > a.sequence ? b : a;
    // A sequence of 0 marks a property that neither state set, and the target then keeps its
    // default.
    if (last.sequence != 0) {
        target = last.value;
    }
}

} // namespace

bool CellBlock::Contains(CellPos cell) const {
    return cell.row >= first.row && cell.row <= last.row && cell.column >= first.column &&
           cell.column <= last.column;
}

// Inclusive on both axes: blocks that share only an edge row or column overlap.
bool CellBlock::Overlaps(const CellBlock& other) const {
    return first.row <= other.last.row && other.first.row <= last.row &&
           first.column <= other.last.column && other.first.column <= last.column;
}

std::optional<CellPos> ParseCellAddress(std::string_view address) {
    std::size_t i = 0;
    int column = 0;
    // Takes up to three uppercase letters; lowercase letters are rejected. "AB12" gives column 1 ×
    // 26 + 2 = 28 and row 12.
    while (i < address.size() && address[i] >= 'A' && address[i] <= 'Z' && i < 3) {
        column = column * 26 + (address[i] - 'A' + 1);
        ++i;
    }
    // Rejects an address with no letters, no digits, or a row starting with 0.
    if (i == 0 || i == address.size() || address[i] == '0') {
        return std::nullopt;
    }
    int row = 0;
    for (; i < address.size(); ++i) {
        // Stops before the row can grow much past the limit, so the int cannot overflow on a long
        // run of digits.
        if (address[i] < '0' || address[i] > '9' || row > kMaxSheetRows) {
            return std::nullopt;
        }
        row = row * 10 + (address[i] - '0');
    }
    const CellPos cell{row, column};
    // Catches a column past the sheet's last and any row out of range.
    if (!InSheet(cell)) {
        return std::nullopt;
    }
    return cell;
}

std::string CellAddress(CellPos cell) {
    std::string letters;
    // Letters without a zero digit. Column 28: (28 − 1) % 26 = 1 gives "B", then (28 − 1) / 26 = 1
    // gives "A", so the result is "AB".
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
    CellData& data = At(cell);
    // Replacing a text reuses the cell's slot in m_texts. A negative index means the cell has no
    // text yet.
    if (data.text >= 0) {
        m_texts[static_cast<std::size_t>(data.text)] = std::move(text);
        return;
    }
    data.text = static_cast<std::int32_t>(m_texts.size());
    m_texts.push_back(std::move(text));
}

// Grows the sheet so that the cell exists, and returns a reference that stays valid only until
// this row is next widened.
WorksheetModel::CellData& WorksheetModel::At(CellPos cell) {
    const auto row = static_cast<std::size_t>(cell.row - 1);
    const auto column = static_cast<std::size_t>(cell.column - 1);
    if (row >= m_rows.size()) {
        m_rows.resize(row + 1);
    }
    std::vector<CellData>& cells = m_rows[row];
    if (column >= cells.size()) {
        // Rows are mostly filled from left to right: room for the widest row so far at once
        // (up to a few hundred columns; a far-off cell in one row does not widen the others).
        constexpr std::size_t kRoomColumns = 256;
        // Example: with the widest row so far at 40 columns, the first cell of an empty row at
        // column 10 reserves max(10, min(40, 256), 0) = 40.
        m_widestRow = std::max(m_widestRow, column + 1);
        if (cells.capacity() < column + 1) {
            cells.reserve(
                std::max({column + 1, std::min(m_widestRow, kRoomColumns), 2 * cells.capacity()}));
        }
        cells.resize(column + 1);
    }
    return cells[column];
}

// Creates the cell's format state on the first formatting call that reaches it.
WorksheetModel::CellFormatState& WorksheetModel::FormatState(CellData& data) {
    if (data.format < 0) {
        data.format = static_cast<int>(m_formats.size());
        m_formats.emplace_back();
    }
    return m_formats[static_cast<std::size_t>(data.format)];
}

// Unlike At, it never grows the sheet; cells beyond the stored rows give null.
const WorksheetModel::CellData* WorksheetModel::Find(CellPos cell) const {
    const auto row = static_cast<std::size_t>(cell.row - 1);
    const auto column = static_cast<std::size_t>(cell.column - 1);
    if (row >= m_rows.size() || column >= m_rows[row].size()) {
        return nullptr;
    }
    return &m_rows[row][column];
}

const std::string* WorksheetModel::StoredText(CellPos cell) const {
    const CellData* data = Find(cell);
    return TextOf(data);
}

const std::string* WorksheetModel::TextOf(const CellData* data) const {
    return data != nullptr && data->text >= 0 ? &m_texts[static_cast<std::size_t>(data->text)]
                                              : nullptr;
}

// Cells of a merged block other than its top-left cell show no text, even if text was stored in
// them.
std::string_view WorksheetModel::DisplayedText(CellPos cell) const {
    const CellData* data = Find(cell);
    if (const CellBlock* merge = MergeHolding(cell, data);
        merge != nullptr && merge->first != cell) {
        return {};
    }
    const std::string* text = TextOf(data);
    return text != nullptr ? std::string_view(*text) : std::string_view();
}

void WorksheetModel::Merge(const CellBlock& block) {
    CheckBlock(block);
    // Merging a single cell changes nothing and is not recorded.
    if (block.first == block.last) {
        return;
    }
    const auto refuse = [&block](const CellBlock& merged) {
        throw SpreadsheetError("cannot merge " + BlockAddress(block) +
                               ": it overlaps the merged block " + BlockAddress(merged));
    };
    const bool wide = block.CellCount() > kWideBlockCells;
    // A wide block is checked against every merge, a small one cell by cell. MergeHolding also
    // sees wide merges, so the cell check catches overlaps of both kinds.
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
    // The error is thrown before anything is stored, so a refused merge leaves the sheet
    // unchanged.
    const std::size_t index = m_merges.size();
    m_merges.push_back(block);
    if (wide) {
        m_wideMerges.push_back(index);
        return;
    }
    for (int row = block.first.row; row <= block.last.row; ++row) {
        for (int column = block.first.column; column <= block.last.column; ++column) {
            At(CellPos{row, column}).merge = static_cast<int>(index);
        }
    }
}

// The mark stored in the cell is checked first. Only cells without one are compared with each wide
// merge.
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

// Font names are stored once, and a format state holds the index; -1 means the change names no
// font.
int WorksheetModel::FontIndex(const std::optional<std::string>& fontName) {
    if (!fontName) {
        return -1;
    }
    const auto found = std::find(m_fontNames.begin(), m_fontNames.end(), *fontName);
    if (found != m_fontNames.end()) {
        return static_cast<int>(found - m_fontNames.begin());
    }
    m_fontNames.push_back(*fontName);
    return static_cast<int>(m_fontNames.size()) - 1;
}

void WorksheetModel::Stack(CellFormatState& state, const FormatChange& change, int fontName,
                           std::uint64_t sequence) {
    if (fontName >= 0 && sequence > state.fontName.sequence) {
        state.fontName = {fontName, sequence};
    }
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
    // Every call takes a new sequence, so when calls overlap the later one wins property by
    // property.
    const std::uint64_t sequence = ++m_sequence;
    const int fontName = FontIndex(change.fontName);
    // Streamed rows have no stored cells to mark, so a change that reaches them is kept as a wide
    // change, just like a very large block.
    if (block.CellCount() > kWideBlockCells ||
        (m_streamed.count > 0 && block.Overlaps(m_streamed.Block()))) {
        m_wideChanges.push_back({block, change, fontName, sequence});
        return;
    }
    for (int row = block.first.row; row <= block.last.row; ++row) {
        // Widening the row first means the loop below never resizes the row, so the cells
        // reference stays valid.
        At(CellPos{row, block.last.column}); // the row reaches the block's last column
        std::vector<CellData>& cells = m_rows[static_cast<std::size_t>(row - 1)];
        for (int column = block.first.column; column <= block.last.column; ++column) {
            Stack(FormatState(cells[static_cast<std::size_t>(column - 1)]), change, fontName,
                  sequence);
        }
    }
}

void WorksheetModel::ApplyBorderAround(const CellBlock& block, BorderWeight weight) {
    CheckBlock(block);
    // Each edge takes its own sequence, and this order decides which edge is newest.
    if (block.first == block.last) { // a grid cell: its four edges, in this order
        CellFormatState& state = FormatState(At(block.first));
        for (Stamped<BorderWeight>* edge : {&state.top, &state.bottom, &state.left, &state.right}) {
            *edge = {weight, ++m_sequence};
        }
        return;
    }
    // Four edge strips, each a separate call. For B2:D4 they are B2:D2, B4:D4, B2:B4 and D2:D4,
    // and the corner cells get two edges each.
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
    ApplyFormat({block.first, topRight}, top);
    ApplyFormat({bottomLeft, block.last}, bottom);
    ApplyFormat({block.first, bottomLeft}, left);
    ApplyFormat({topRight, block.last}, right);
}

CellFormat WorksheetModel::FormatAt(CellPos cell) const {
    return Resolved(cell, Find(cell));
}

const WorksheetModel::CellFormatState& WorksheetModel::NeverFormatted() {
    static const CellFormatState kNeverFormatted;
    return kNeverFormatted;
}

const WorksheetModel::CellFormatState& WorksheetModel::StoredState(const CellData* data) const {
    return data != nullptr && data->format >= 0 ? m_formats[static_cast<std::size_t>(data->format)]
                                                : NeverFormatted();
}

// The wide changes covering the cell are stacked into a fresh state and then weighed against the
// stored state, property by property, by sequence.
CellFormat WorksheetModel::Resolved(CellPos cell, const CellData* data) const {
    std::optional<CellFormatState> wideFormat; // only when a wide change covers the cell
    for (const WideChange& wide : m_wideChanges) {
        if (wide.block.Contains(cell)) {
            if (!wideFormat) {
                wideFormat.emplace();
            }
            Stack(*wideFormat, wide.change, wide.fontName, wide.sequence);
        }
    }
    return Flattened(StoredState(data), wideFormat ? *wideFormat : NeverFormatted());
}

CellFormat WorksheetModel::Flattened(const CellFormatState& stored,
                                     const CellFormatState& wide) const {
    CellFormat format;
    int fontName = -1;
    Resolve(fontName, stored.fontName, wide.fontName);
    if (fontName >= 0) {
        format.fontName = m_fontNames[static_cast<std::size_t>(fontName)];
    }
    Resolve(format.fontSize, stored.fontSize, wide.fontSize);
    Resolve(format.bold, stored.bold, wide.bold);
    Resolve(format.underline, stored.underline, wide.underline);
    Resolve(format.horizontal, stored.horizontal, wide.horizontal);
    Resolve(format.vertical, stored.vertical, wide.vertical);
    Resolve(format.wrap, stored.wrap, wide.wrap);
    Resolve(format.top, stored.top, wide.top);
    Resolve(format.bottom, stored.bottom, wide.bottom);
    Resolve(format.left, stored.left, wide.left);
    Resolve(format.right, stored.right, wide.right);
    return format;
}

// A cell inside a merged block counts as formatted even with no format state.
bool WorksheetModel::IsFormatted(CellPos cell) const {
    const CellData* data = Find(cell);
    return (data != nullptr && data->format >= 0) || MergeHolding(cell, data) != nullptr;
}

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
    // The used extent of each row runs from its first to its last used cell; merges and streamed
    // rows then widen the block.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const std::vector<CellData>& cells = m_rows[row];
        const auto first = std::find_if(cells.begin(), cells.end(),
                                        [](const CellData& data) { return data.Used(); });
        if (first == cells.end()) {
            continue;
        }
        const auto last = std::find_if(cells.rbegin(), cells.rend(),
                                       [](const CellData& data) { return data.Used(); });
        const int rowNumber = static_cast<int>(row) + 1;
        // rend minus the reverse iterator is the last used index plus one. With 5 stored cells and
        // the last used one at index 3, that gives 5 − 1 = 4, which is column 4.
        include({{rowNumber, static_cast<int>(first - cells.begin()) + 1},
                 {rowNumber, static_cast<int>(cells.rend() - last)}});
    }
    for (const CellBlock& merged : m_merges) {
        include(merged);
    }
    if (m_streamed.count > 0) {
        include(m_streamed.Block());
    }
    return used;
}

void WorksheetModel::SetStreamedRows(StreamedRows rows) {
    // A count of 0 replaces the streamed rows without any check. Otherwise the rows must start
    // below every used row, for example at row 11 or later when cells reach row 10, must fit in
    // the sheet and must have a fill function.
    if (rows.count > 0) {
        const std::optional<CellBlock> used = UsedBlock();
        if (rows.firstRow < 1 || rows.columns < 1 || rows.columns > kMaxSheetColumns ||
            rows.count > static_cast<std::size_t>(kMaxSheetRows - rows.firstRow + 1) ||
            (used && used->last.row >= rows.firstRow) || !rows.fill) {
            throw SpreadsheetError("cannot stream rows from row " + std::to_string(rows.firstRow) +
                                   ": they must follow every used cell, inside the sheet");
        }
    }
    m_streamed = std::move(rows);
}

std::vector<CellPos> WorksheetModel::UsedCells() const {
    std::vector<CellPos> cells;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const std::vector<CellData>& rowCells = m_rows[row];
        for (std::size_t column = 0; column < rowCells.size(); ++column) {
            if (rowCells[column].Used()) {
                cells.push_back({static_cast<int>(row) + 1, static_cast<int>(column) + 1});
            }
        }
    }
    // The grid walk is already in row-then-column order. Only wide merges, whose cells are not
    // marked, force a merge-and-sort.
    if (m_wideMerges.empty()) {
        return cells; // in order already
    }
    // The cells of merged blocks too large to mark cell by cell, in among the others.
    std::vector<std::uint64_t> keys;
    keys.reserve(cells.size());
    for (const CellPos cell : cells) {
        keys.push_back(SortKey(cell));
    }
    for (const std::size_t index : m_wideMerges) {
        const CellBlock& merged = m_merges[index];
        for (int row = merged.first.row; row <= merged.last.row; ++row) {
            for (int column = merged.first.column; column <= merged.last.column; ++column) {
                keys.push_back(SortKey(CellPos{row, column}));
            }
        }
    }
    SortKeys(keys);
    // Cells that were both marked and inside a wide merge appear twice, and the sort puts the
    // duplicates next to each other for unique.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    cells.clear();
    cells.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        cells.push_back(FromSortKey(key));
    }
    return cells;
}

WorksheetModel::ResolvedCells WorksheetModel::UsedCellsResolved() const {
    const std::vector<CellPos> cells = UsedCells();
    ResolvedCells resolved;
    std::vector<UsedCell>& used = resolved.cells;
    used.resize(cells.size());
    std::unordered_map<CellFormat, const CellFormat*, CellFormatHash> known;
    const CellFormat* last = nullptr;
    // Each distinct format once; neighbouring cells mostly look alike.
    const auto once = [&](CellFormat format) {
        // Comparing with the previous format first skips the hash lookup for runs of neighbouring
        // cells that look alike.
        if (last == nullptr || *last != format) {
            const auto [found, added] = known.try_emplace(format, nullptr);
            if (added) {
                found->second = &resolved.formats.emplace_back(std::move(format));
            }
            last = found->second;
        }
        return last;
    };
    // Wide changes cover whole rows, columns or the sheet: the cells covered by the same ones
    // share what those give, stacked once (by which of the changes cover the cell).
    constexpr std::size_t kMaskedChanges = 64;
    // With at most 64 wide changes, a bit mask records which ones cover a cell: changes 0 and 2
    // give 0b101. Each distinct mask is stacked once; above 64, every cell is resolved in full.
    const bool masked = m_wideChanges.size() <= kMaskedChanges;
    std::unordered_map<std::uint64_t, CellFormatState> wideFormats;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const CellPos cell = cells[i];
        const CellData* data = Find(cell);
        UsedCell& entry = used[i];
        entry.cell = cell;
        entry.text = TextOf(data);
        entry.merge = MergeHolding(cell, data);
        if (!masked) {
            entry.format = once(Resolved(cell, data));
            continue;
        }
        std::uint64_t covering = 0;
        for (std::size_t k = 0; k < m_wideChanges.size(); ++k) {
            if (m_wideChanges[k].block.Contains(cell)) {
                covering |= std::uint64_t{1} << k;
            }
        }
        if (covering == 0) {
            entry.format = once(Flattened(StoredState(data), NeverFormatted()));
            continue;
        }
        // The stacking order within a mask does not matter, because Stack picks values by
        // sequence.
        const auto [found, added] = wideFormats.try_emplace(covering);
        if (added) {
            for (std::size_t k = 0; k < m_wideChanges.size(); ++k) {
                if ((covering >> k) & 1U) {
                    const WideChange& wide = m_wideChanges[k];
                    Stack(found->second, wide.change, wide.fontName, wide.sequence);
                }
            }
        }
        entry.format = once(Flattened(StoredState(data), found->second));
    }
    return resolved;
}

// Folds each field into the hash with a shift-and-xor step, so that the same values in different
// fields give different hashes.
std::size_t CellFormatHash::operator()(const CellFormat& format) const {
    std::size_t hash = std::hash<std::string>{}(format.fontName);
    const auto mix = [&hash](auto value) {
        hash ^= static_cast<std::size_t>(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(format.fontSize);
    mix(format.bold);
    mix(format.underline);
    mix(format.horizontal);
    mix(format.vertical);
    mix(format.wrap);
    mix(format.top);
    mix(format.bottom);
    mix(format.left);
    mix(format.right);
    return hash;
}

WorkbookModel::WorkbookModel(std::vector<TemplateSheet> templateSheets, std::string templatePath)
    : m_templatePath(std::move(templatePath)) {
    // Without template sheets, the workbook starts with one "Sheet1" in the default layout.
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

// Sheet numbers count from 1; an out-of-range number gives null.
WorksheetModel* WorkbookModel::Sheet(int index) {
    if (index < 1 || index > SheetCount()) {
        return nullptr;
    }
    return m_sheets[static_cast<std::size_t>(index - 1)].get();
}

const WorksheetModel* WorkbookModel::Sheet(int index) const {
    return const_cast<WorkbookModel*>(this)->Sheet(index);
}

// Names must match exactly, including case.
const WorksheetModel* WorkbookModel::FindSheet(std::string_view name) const {
    for (const auto& sheet : m_sheets) {
        if (sheet->Name() == name) {
            return sheet.get();
        }
    }
    return nullptr;
}

WorksheetModel& WorkbookModel::InsertSheet(int index) {
    // The position may be one past the last sheet, which appends the sheet.
    if (index < 1 || index > SheetCount() + 1) {
        throw SpreadsheetError("no sheet position " + std::to_string(index));
    }
    // Tries "Sheet" plus the new count, then higher numbers. With Sheet1 and Sheet3 present,
    // Sheet3 is taken, so the new sheet is Sheet4.
    int number = SheetCount() + 1;
    while (FindSheet("Sheet" + std::to_string(number)) != nullptr) {
        ++number;
    }
    auto sheet =
        std::make_shared<WorksheetModel>("Sheet" + std::to_string(number), m_newSheetLayout);
    // The reference stays valid after the vector insert because the sheet is owned through a
    // shared pointer.
    WorksheetModel& inserted = *sheet;
    m_sheets.insert(m_sheets.begin() + (index - 1), std::move(sheet));
    return inserted;
}

void WorkbookModel::RenameSheet(WorksheetModel& sheet, std::string name) {
    if (name.empty() || name.size() > 31 || name.find_first_of(":\\/?*[]") != std::string::npos) {
        throw SpreadsheetError("\"" + name + "\" cannot be a sheet name");
    }
    // Renaming a sheet to its own current name passes this check.
    if (const WorksheetModel* other = FindSheet(name); other != nullptr && other != &sheet) {
        throw SpreadsheetError("a sheet is already named \"" + name + "\"");
    }
    sheet.SetName(std::move(name));
}

} // namespace pelmar41
