// Text of a log shown to people: its bytes are Latin-1 characters (a saved log may come from
// anywhere), written out as UTF-8, and on a terminal no byte of it may act as a control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmar41 {

// Each byte as the UTF-8 form of its Latin-1 character (bytes above 0x7F take two bytes).
void AppendLatin1AsUtf8(std::string_view latin1, std::string& out);

// The same, but every control character (C0 and C1, and DEL) except the line feed is shown as
// "\x1b" (backslash, 'x', two lower-case hex digits): the text cannot move the cursor, set the
// window title or clear the screen of the terminal that shows it.
std::string TerminalText(std::string_view latin1);

// The length of the valid UTF-8 sequence that starts text (1 to 4 bytes), or 0 when it starts with
// none: a stray or missing continuation byte, an overlong form, a surrogate, a code above
// U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text);

// True when the whole text is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// Text kept as UTF-8 (the history's and the client's values, file names) as a terminal may show
// it: the rule of TerminalText for every control character (C0, DEL and C1) except the line feed,
// and each byte that is not part of valid UTF-8 shown as "\xNN" the same way.
std::string TerminalUtf8(std::string_view utf8);

// True when the text holds a C0 control character or DEL (a name or serial number must not).
bool HoldsAsciiControl(std::string_view text);

// A message for standard error: every line starts with "pelmar41: ", and it ends with a line feed.
std::string MessageLines(std::string_view message);

// A count for people, its thousands grouped: 1204 -> "1,204".
std::string GroupedNumber(std::int64_t value);

} // namespace pelmar41
