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
    if (m_rowStarted) {
        m_text.push_back(',');
    }
    m_rowStarted = true;
    const bool quoted = latin1.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        m_text.push_back('"');
    }
    if (StartsLikeAFormula(latin1) && !(column == CsvColumn::Numeric && IsNumberWithUnit(latin1))) {
        m_text.push_back('\'');
    }
    std::size_t start = 0;
    for (std::size_t quote = latin1.find('"'); quote != std::string_view::npos;
         quote = latin1.find('"', start)) {
        AppendLatin1AsUtf8(latin1.substr(start, quote + 1 - start), m_text);
        m_text.push_back('"');
        start = quote + 1;
    }
    AppendLatin1AsUtf8(latin1.substr(start), m_text);
    if (quoted) {
        m_text.push_back('"');
    }
}

void CsvWriter::EndRow() {
    m_text.append("\r\n");
    m_rowStarted = false;
}

} // namespace pelmar41::review
