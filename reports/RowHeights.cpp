// Row heights that keep every text visible. Spreadsheet applications take the row heights of an
// .xlsx as written and do not fit them to the texts on load, so the export sets them: each text's
// line count (its line breaks, and its wrapping within the width of its cell or merged block)
// times the line height of its font. Character widths are estimated on the wide side, so a text
// may get a little more room than it needs but is never cut.
#include "RowHeights.h"

#include "XlsxExport.h"

#include <algorithm>
#include <cmath>

namespace pelmar41 {
namespace {

constexpr double kDefaultRowHeightPt = 15.0;
constexpr double kCellPaddingPt = 4.0; // left and right inner margins of a cell together
constexpr double kLineSpacing = 1.25;  // line height per point of font size
constexpr double kVerticalPaddingPt = 3.0;

// Width of one character in ems, on the wide side for the proportional fonts in use.
double CharWidthEm(char32_t c) {
    if (c == U' ') {
        return 0.30;
    }
    if (c == U'\t') {
        return 1.0;
    }
    if (c >= U'A' && c <= U'Z') {
        return (c == U'M' || c == U'W') ? 0.95 : 0.75;
    }
    if (c >= U'a' && c <= U'z') {
        return (c == U'm' || c == U'w')                ? 0.80
               : (c == U'i' || c == U'l' || c == U'j') ? 0.32
                                                       : 0.55;
    }
    if (c >= U'0' && c <= U'9') {
        return 0.55;
    }
    if (c < 0x80) {
        return 0.45; // punctuation
    }
    return 1.0; // tick boxes, quotation marks and the like
}

// The code points of a UTF-8 text; a malformed byte counts as one wide character.
std::u32string CodePoints(std::string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = 1;
        char32_t point = byte;
        if (byte >= 0xF0) {
            length = 4;
            point = byte & 0x07U;
        } else if (byte >= 0xE0) {
            length = 3;
            point = byte & 0x0FU;
        } else if (byte >= 0xC0) {
            length = 2;
            point = byte & 0x1FU;
        }
        if (i + static_cast<std::size_t>(length) > text.size()) {
            length = 1;
            point = 0xFFFD;
        }
        for (int k = 1; k < length; ++k) {
            point = (point << 6) |
                    (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3FU);
        }
        points.push_back(length == 1 && byte >= 0x80 ? char32_t{0xFFFD} : point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// Lines one paragraph (a text without line breaks) takes in the width, words wrapped greedily.
int WrappedLines(const std::u32string& paragraph, double widthEm) {
    if (widthEm <= 0.0) {
        widthEm = 1.0;
    }
    int lines = 1;
    double lineWidth = 0.0;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        // One word with the blanks that follow it.
        double word = 0.0;
        double blanks = 0.0;
        std::size_t j = i;
        while (j < paragraph.size() && paragraph[j] != U' ') {
            word += CharWidthEm(paragraph[j]);
            ++j;
        }
        while (j < paragraph.size() && paragraph[j] == U' ') {
            blanks += CharWidthEm(paragraph[j]);
            ++j;
        }
        if (lineWidth > 0.0 && lineWidth + word > widthEm) {
            ++lines;
            lineWidth = 0.0;
        }
        if (word > widthEm) { // a word longer than the line breaks inside itself
            lines += static_cast<int>(std::ceil(word / widthEm)) - 1;
            word = std::fmod(word, widthEm);
        }
        lineWidth += word + blanks;
        i = j;
    }
    return lines;
}

int LineCount(std::string_view text, double widthPt, const CellFormat& format) {
    const double em = format.fontSize * (format.bold ? 1.08 : 1.0);
    const double widthEm = std::max(widthPt - kCellPaddingPt, 1.0) / em;
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string_view paragraph =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.remove_suffix(1);
        }
        lines += format.wrap ? WrappedLines(CodePoints(paragraph), widthEm) : 1;
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

} // namespace

std::map<int, double> RowHeightsFor(const WorksheetModel& sheet) {
    const std::vector<CellPos> cells = sheet.UsedCells();
    std::vector<CellFormat> formats;
    formats.reserve(cells.size());
    for (const CellPos cell : cells) {
        formats.push_back(sheet.FormatAt(cell));
    }
    return RowHeightsForCells(sheet, cells, formats);
}

std::map<int, double> RowHeightsForCells(const WorksheetModel& sheet,
                                         const std::vector<CellPos>& cells,
                                         const std::vector<CellFormat>& formats) {
    struct Need {
        CellBlock block;
        double heightPt;
    };
    std::vector<Need> multiRow;
    std::map<int, double> heights;
    const SheetLayout& layout = sheet.Layout();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const CellPos cell = cells[i];
        const std::string_view text = sheet.DisplayedText(cell);
        if (text.empty()) {
            continue;
        }
        const CellBlock block = sheet.MergeAt(cell).value_or(CellBlock::Single(cell));
        double widthPt = 0.0;
        for (int column = block.first.column; column <= block.last.column; ++column) {
            widthPt += layout.ColumnWidthPt(column);
        }
        const CellFormat& format = formats[i];
        const double needed =
            LineCount(text, widthPt, format) * format.fontSize * kLineSpacing + kVerticalPaddingPt;
        if (block.RowCount() == 1) {
            double& height = heights.try_emplace(cell.row, 0.0).first->second;
            height = std::max(height, needed);
        } else {
            multiRow.push_back({block, needed});
        }
    }
    // A block over several rows shares its need among them, after the single rows have theirs.
    for (const Need& need : multiRow) {
        double have = 0.0;
        for (int row = need.block.first.row; row <= need.block.last.row; ++row) {
            const auto found = heights.find(row);
            have += found != heights.end() ? found->second : kDefaultRowHeightPt;
        }
        if (have >= need.heightPt) {
            continue;
        }
        const double extra = (need.heightPt - have) / need.block.RowCount();
        for (int row = need.block.first.row; row <= need.block.last.row; ++row) {
            const auto found = heights.find(row);
            const double current = found != heights.end() ? found->second : kDefaultRowHeightPt;
            heights[row] = current + extra;
        }
    }
    for (auto& [row, height] : heights) {
        height = std::ceil(std::min(height, 409.0) * 4.0) / 4.0; // the format's quarter points
    }
    return heights;
}

} // namespace pelmar41
