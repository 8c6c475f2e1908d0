// Comma-separated values as RFC 4180 writes them: CRLF after each row, a field quoted when it
// holds a comma, a quote, CR or LF (quotes doubled). Texts of the log are Latin-1 bytes; they are
// written as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace pelmar41::review {

class CsvWriter {
public:
    void Field(std::string_view latin1);
    void EndRow();
    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
    bool m_rowStarted = false;
};

} // namespace pelmar41::review
