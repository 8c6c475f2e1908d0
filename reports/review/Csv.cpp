/*
 * Builds CSV text in one buffer. Field adds a comma-separated, quoted-when-needed value, EndRow
 * ends the line, and Take hands the text over.
 */
#include "reports/review/Csv.h"

namespace pelmar41::review {
namespace {

// A Latin-1 byte equals its code point, so bytes of 0x80 and above become two UTF-8 bytes. For
// example, 0xE9 becomes C3 A9.
void AppendUtf8(char c, std::string& out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
        out.push_back(c);
        return;
    }
    out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

} // namespace

void CsvWriter::Field(std::string_view latin1) {
    if (m_rowStarted) {
        m_text.push_back(',');
    }
    m_rowStarted = true;
    // The need for quotes is decided for the whole field before any character is written.
    const bool quoted = latin1.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        m_text.push_back('"');
    }
    for (const char c : latin1) {
        if (c == '"') {
            m_text.push_back('"');
        }
        AppendUtf8(c, m_text);
    }
    if (quoted) {
        m_text.push_back('"');
    }
}

void CsvWriter::EndRow() {
    m_text.append("\r\n");
    m_rowStarted = false;
}

} // namespace pelmar41::review
