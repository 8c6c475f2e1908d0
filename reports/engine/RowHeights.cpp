// Row heights that keep every text visible. Spreadsheet applications take the row heights of an
// .xlsx as written and do not fit them to the texts on load, so the export sets them: each text's
// line count (its line breaks, and its wrapping within the width of its cell or merged block)
// times the line height of its font. Character widths come from the font's metrics where they
// are known (Times New Roman, the reports' font) and are estimated on the wide side otherwise,
// so a text may get a little more room than it needs but is never cut.
#include "reports/engine/RowHeights.h"

#include "reports/engine/XlsxExport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

namespace pelmar41 {
namespace {

constexpr double kDefaultRowHeightPt = 15.0;
constexpr double kCellPaddingPt = 4.0; // left and right inner margins of a cell together
constexpr double kLineSpacing = 1.25;  // line height per point of font size
constexpr double kVerticalPaddingPt = 3.0;

// Advance widths of the printable ASCII characters (32 to 126) in Times New Roman and its
// metric-compatible stand-ins (Liberation Serif), in thousandths of an em.
constexpr std::array<short, 95> kTimesRegular = {
    250, 333, 408, 500, 500, 833, 778, 333, 333, 333, 500, 564, 250, 333, 250, 278, // ' ' to /
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444, // 0 to ?
    921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722, // @ to O
    556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500, // P to _
    333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500, // ` to o
    500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541,      // p to ~
};
constexpr std::array<short, 95> kTimesBold = {
    250, 333, 555, 500, 500, 1000, 833, 333, 333, 333, 500, 570, 250, 333, 250, 278, 500, 500,  500,
    500, 500, 500, 500, 500, 500,  500, 333, 333, 570, 570, 570, 500, 930, 722, 667, 722, 722,  667,
    611, 778, 778, 389, 500, 778,  667, 944, 722, 778, 611, 778, 722, 556, 667, 722, 722, 1000, 722,
    722, 667, 333, 278, 333, 581,  500, 333, 500, 556, 444, 556, 444, 333, 500, 556, 278, 333,  556,
    278, 833, 556, 500, 556, 556,  444, 389, 333, 556, 500, 722, 500, 500, 444, 394, 220, 394,  520,
};
// Rendering differs a little between applications: measured texts get this much extra.
constexpr double kMetricMargin = 1.1;

bool TimesLike(const std::string& fontName) {
    return fontName == "Times New Roman" || fontName == "Liberation Serif" || fontName == "Times";
}

// How the characters of one text are measured: the font's metrics, if known, and boldness.
struct Measure {
    const std::array<short, 95>* metrics = nullptr; // nullptr: estimated
    bool bold = false;

    explicit Measure(const CellFormat& format)
        : metrics(TimesLike(format.fontName) ? (format.bold ? &kTimesBold : &kTimesRegular)
                                             : nullptr),
          bold(format.bold) {}
};

// Width of one character in ems: from the metrics above for Times New Roman, else on the wide
// side for any proportional font.
double CharWidthEm(char32_t c, const Measure& measure) {
    if (c == U'\t') {
        return 1.0;
    }
    if (c >= 32 && c <= 126 && measure.metrics != nullptr) {
        return (*measure.metrics)[static_cast<std::size_t>(c - 32)] / 1000.0 * kMetricMargin;
    }
    const double bold = measure.bold ? 1.08 : 1.0;
    if (c == U' ') {
        return 0.30 * bold;
    }
    if (c >= U'A' && c <= U'Z') {
        return ((c == U'M' || c == U'W') ? 0.95 : 0.75) * bold;
    }
    if (c >= U'a' && c <= U'z') {
        return ((c == U'm' || c == U'w')                ? 0.80
                : (c == U'i' || c == U'l' || c == U'j') ? 0.32
                                                        : 0.55) *
               bold;
    }
    if (c >= U'0' && c <= U'9') {
        return 0.55 * bold;
    }
    if (c < 0x80) {
        return 0.45 * bold; // punctuation
    }
    return 1.0 * bold; // tick boxes, quotation marks and the like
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
int WrappedLines(const std::u32string& paragraph, double widthEm, const Measure& measure) {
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
            word += CharWidthEm(paragraph[j], measure);
            ++j;
        }
        while (j < paragraph.size() && paragraph[j] == U' ') {
            blanks += CharWidthEm(paragraph[j], measure);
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
    const double widthEm = std::max(widthPt - kCellPaddingPt, 1.0) / format.fontSize;
    const Measure measure(format);
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string_view paragraph =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.remove_suffix(1);
        }
        // No character is wider than 1.1 em: a short paragraph needs no measuring.
        const bool fits = static_cast<double>(paragraph.size()) * 1.1 <= widthEm;
        lines += format.wrap && !fits ? WrappedLines(CodePoints(paragraph), widthEm, measure) : 1;
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// Whether a printable ASCII text is no wider than the line, measured as WrappedLines does: then
// it takes one line. Anything else (other characters, line breaks) is left to LineCount.
bool FitsOnOneLine(std::string_view text, double widthEm, const CellFormat& format) {
    const Measure measure(format);
    double width = 0.0;
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
        width += CharWidthEm(static_cast<char32_t>(c), measure);
    }
    return width <= widthEm;
}

// Line counts of measured texts: a report repeats the same wrapped texts in the same columns
// many times, and measuring is the costly part.
class LineCounts {
public:
    int Of(std::string_view text, double widthPt, const CellFormat& format) {
        const double widthEm = std::max(widthPt - kCellPaddingPt, 1.0) / format.fontSize;
        if (!format.wrap || static_cast<double>(text.size()) * 1.1 <= widthEm) {
            // Nothing wraps: a line per line break, and one.
            return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        }
        if (FitsOnOneLine(text, widthEm, format)) {
            return 1; // most cells of a long report: measured faster than looked up
        }
        const Key key{text, widthPt, format.fontSize, format.bold, TimesLike(format.fontName)};
        const auto [found, added] = m_counts.try_emplace(key, 0);
        if (added) {
            found->second = LineCount(text, widthPt, format);
        }
        return found->second;
    }

private:
    struct Key {
        std::string_view text; // the sheet's own text, alive while the heights are computed
        double widthPt;
        int fontSize;
        bool bold;
        bool times;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            std::size_t hash = std::hash<std::string_view>{}(key.text);
            for (const std::size_t part :
                 {std::hash<double>{}(key.widthPt), static_cast<std::size_t>(key.fontSize),
                  static_cast<std::size_t>(key.bold) * 2 + static_cast<std::size_t>(key.times)}) {
                hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
            }
            return hash;
        }
    };
    std::unordered_map<Key, int, KeyHash> m_counts;
};

// The heights of the rows that have any, in order of rows.
class Heights {
public:
    void Raise(int row, double heightPt) {
        double& height = At(row, 0.0);
        height = std::max(height, heightPt);
    }
    // A row with no height of its own has the default one.
    double Of(int row) const {
        const auto found = Find(row);
        return found != m_rows.end() && found->first == row ? found->second : kDefaultRowHeightPt;
    }
    void Set(int row, double heightPt) { At(row, kDefaultRowHeightPt) = heightPt; }
    std::vector<std::pair<int, double>>& Rows() { return m_rows; }

private:
    std::vector<std::pair<int, double>>::const_iterator Find(int row) const {
        if (!m_rows.empty() && m_rows.back().first < row) {
            return m_rows.end();
        }
        return std::lower_bound(m_rows.begin(), m_rows.end(), row,
                                [](const auto& entry, int value) { return entry.first < value; });
    }
    double& At(int row, double initial) {
        // Rows mostly come in order: the last entry or a new one at the end.
        if (m_rows.empty() || m_rows.back().first < row) {
            return m_rows.emplace_back(row, initial).second;
        }
        if (m_rows.back().first == row) {
            return m_rows.back().second;
        }
        const auto found = m_rows.begin() + (Find(row) - m_rows.cbegin());
        if (found->first == row) {
            return found->second;
        }
        return m_rows.insert(found, {row, initial})->second;
    }
    std::vector<std::pair<int, double>> m_rows;
};

} // namespace

std::map<int, double> RowHeightsFor(const WorksheetModel& sheet) {
    const WorksheetModel::ResolvedCells resolved = sheet.UsedCellsResolved();
    const std::vector<std::pair<int, double>> heights = RowHeightsForCells(sheet, resolved.cells);
    return {heights.begin(), heights.end()};
}

std::vector<std::pair<int, double>>
RowHeightsForCells(const WorksheetModel& sheet,
                   const std::vector<WorksheetModel::UsedCell>& cells) {
    struct Need {
        CellBlock block;
        double heightPt;
    };
    std::vector<Need> multiRow;
    Heights heights;
    LineCounts lineCounts;
    const SheetLayout& layout = sheet.Layout();
    std::vector<double> columnWidths; // [column]: points, filled as columns are met
    const auto widthOf = [&](int column) {
        if (static_cast<std::size_t>(column) >= columnWidths.size()) {
            const std::size_t known = columnWidths.size();
            columnWidths.resize(static_cast<std::size_t>(column) + 1);
            for (std::size_t c = std::max<std::size_t>(known, 1); c < columnWidths.size(); ++c) {
                columnWidths[c] = layout.ColumnWidthPt(static_cast<int>(c));
            }
        }
        return columnWidths[static_cast<std::size_t>(column)];
    };
    for (const WorksheetModel::UsedCell& used : cells) {
        const std::string_view text = used.Displayed();
        if (text.empty()) {
            continue;
        }
        const CellBlock block = used.merge != nullptr ? *used.merge : CellBlock::Single(used.cell);
        double widthPt = 0.0;
        for (int column = block.first.column; column <= block.last.column; ++column) {
            widthPt += widthOf(column);
        }
        const CellFormat& format = *used.format;
        const double needed =
            lineCounts.Of(text, widthPt, format) * format.fontSize * kLineSpacing +
            kVerticalPaddingPt;
        if (block.RowCount() == 1) {
            heights.Raise(used.cell.row, needed);
        } else {
            multiRow.push_back({block, needed});
        }
    }
    // A block over several rows shares its need among them, after the single rows have theirs.
    for (const Need& need : multiRow) {
        double have = 0.0;
        for (int row = need.block.first.row; row <= need.block.last.row; ++row) {
            have += heights.Of(row);
        }
        if (have >= need.heightPt) {
            continue;
        }
        const double extra = (need.heightPt - have) / need.block.RowCount();
        for (int row = need.block.first.row; row <= need.block.last.row; ++row) {
            heights.Set(row, heights.Of(row) + extra);
        }
    }
    for (auto& [row, height] : heights.Rows()) {
        height = std::ceil(std::min(height, 409.0) * 4.0) / 4.0; // the format's quarter points
    }
    return std::move(heights.Rows());
}

} // namespace pelmar41
