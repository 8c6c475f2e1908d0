// Comma-separated values as RFC 4180 writes them: CRLF after each row, a field quoted when it
// holds a comma, a quote, CR or LF (quotes doubled). Texts of the log are Latin-1 bytes; they are
// written as UTF-8.
//
// A spreadsheet that opens the file takes a cell beginning with '=', '+', '-', '@', a tab or a CR
// for a formula: such a cell gets a leading apostrophe, so that a log line cannot put a live
// formula (a link that sends the sheet away, say) into the agent's spreadsheet. In a numeric
// column a number, alone or followed by its unit ("-0.5", "+23.5C", "0.023mg/L"), is written as
// it is: no formula starts that way, and a plain number stays a number.
#pragma once

#include <string>
#include <string_view>

namespace pelmar41::review {

enum class CsvColumn { Text, Numeric };

class CsvWriter {
public:
    void Field(std::string_view latin1, CsvColumn column = CsvColumn::Text);
    // A text field already in UTF-8 (what a database gives), quoted and defused the same way.
    void FieldUtf8(std::string_view utf8);
    void EndRow();
    std::string Take() { return std::move(m_text); }
    // What is written so far, and forgetting it (a long table goes out in pieces).
    std::string_view Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    void Write(std::string_view text, bool defuse, bool latin1);

    std::string m_text;
    bool m_rowStarted = false;
};

} // namespace pelmar41::review
