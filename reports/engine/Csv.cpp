/*
 * Builds CSV text in one growing buffer. Each Field or FieldUtf8 call appends one cell, with a
 * comma before it when the row already has a cell, and EndRow closes the row. Both field calls go
 * through Write, which differs only in whether bytes are widened from Latin-1 and whether the cell
 * gets an apostrophe. Field spares a numeric column's plain number from that apostrophe.
 */
#include "reports/engine/Csv.h"

#include "upload/protocol/ShownText.h"

namespace pelmar41::review {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsUnitCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%' || c == '/';
}

// "-0.5", "+23.5C", "0.023mg/L", "12": an optional sign, digits with at most one decimal point,
// then nothing but unit letters, '%' and '/'.
bool IsNumberWithUnit(std::string_view text) {
    // The sign is skipped before digits are counted, so "+" alone leaves pos equal to digitsStart
    // and is rejected.
    std::size_t pos = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t digitsStart = pos;
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && IsDigit(text[pos])) {
            ++pos;
        }
    }
    // Rejects no digits at all, and a lone point: "." stops at pos 1 with text[0] not a digit.
    // "+.5" passes, because pos reaches 3, not 2.
    if (pos == digitsStart || (!IsDigit(text[digitsStart]) && pos == digitsStart + 1)) {
        return false;
    }
    while (pos < text.size() && IsUnitCharacter(text[pos])) {
        ++pos;
    }
    return pos == text.size();
}

bool StartsLikeAFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

} // namespace

void CsvWriter::Field(std::string_view latin1, CsvColumn column) {
    Write(latin1,
          StartsLikeAFormula(latin1) && !(column == CsvColumn::Numeric && IsNumberWithUnit(latin1)),
          true);
}

void CsvWriter::FieldUtf8(std::string_view utf8) {
    Write(utf8, StartsLikeAFormula(utf8), false);
}

void CsvWriter::Write(std::string_view text, bool defuse, bool latin1) {
    if (m_rowStarted) {
        m_text.push_back(',');
    }
    m_rowStarted = true;
    // Quoting is decided on the raw text, before any apostrophe or quote doubling.
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        m_text.push_back('"');
    }
    // The apostrophe goes inside the opening quote, so the spreadsheet sees it as the cell's first
    // character.
    if (defuse) {
        m_text.push_back('\'');
    }
    const auto append = [&](std::string_view part) {
        if (latin1) {
            AppendLatin1AsUtf8(part, m_text);
        } else {
            m_text.append(part);
        }
    };
    std::size_t start = 0;
    // Each quote is copied and then followed by a second one: a"b becomes a""b.
    for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
         quote = text.find('"', start)) {
        append(text.substr(start, quote + 1 - start));
        m_text.push_back('"');
        start = quote + 1;
    }
    append(text.substr(start));
    if (quoted) {
        m_text.push_back('"');
    }
}

void CsvWriter::EndRow() {
    m_text.append("\r\n");
    m_rowStarted = false;
}

} // namespace pelmar41::review
