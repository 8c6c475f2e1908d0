// Texts as a spreadsheet cell can hold them: valid UTF-8 without the characters XML 1.0 forbids,
// and shown as written.
#pragma once

#include <string>
#include <string_view>

namespace pelmar41 {

// True when the text is valid UTF-8, holds no character XML 1.0 forbids (controls other than
// tab, line feed and carriage return; U+FFFE, U+FFFF) and nothing a workbook reads as an escaped
// character ("_xHHHH_"). Plain ASCII text is checked quickly.
bool IsCellText(std::string_view text);

// The text with every invalid UTF-8 sequence (each maximal subpart of one) and every forbidden
// character replaced by U+FFFD, the replacement character, and the '_' of each "_xHHHH_" written
// as "_x005F_" so that the text shows as it is.
std::string ToCellText(std::string_view text);

} // namespace pelmar41
