/*
 * Turns bytes into text for display. Latin-1 becomes UTF-8, control characters are shown as \xNN
 * escapes for a terminal, and UTF-8 is checked a sequence at a time. Message lines get a prefix
 * and numbers get thousands separators.
 */
#include "upload/protocol/ShownText.h"

namespace pelmar41 {
namespace {

// Covers C0 controls, DEL and the C1 range 0x80 to 0x9F, read as Latin-1 code points.
bool IsControl(unsigned char byte) {
    return byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
}

// A Latin-1 byte is the code point of the same value, so bytes from 0x80 take two bytes: 0xE9
// gives 0xC3 0xA9.
void AppendUtf8(unsigned char byte, std::string& out) {
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

constexpr std::string_view kHexDigits = "0123456789abcdef";

// E.g. 0x1B gives "\x1b".
void AppendEscaped(unsigned char byte, std::string& out) {
    out += "\\x";
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0xF]);
}

} // namespace

// Unlike IsControl, bytes from 0x80 never count, so UTF-8 multibyte text passes.
bool HoldsAsciiControl(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// Gives the length of a well-formed sequence at the front, or 0. Leads 0x80 to 0xC1 and from 0xF5
// fail, and only the second byte's range narrows: E0 A0 80 gives 3, E0 9F 80 gives 0.
std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

// An invalid byte is escaped on its own and decoding resumes at the next byte. LF is kept, and a
// C1 control, C2 followed by 80 to 9F, is escaped as its code point: C2 85 gives "\x85".
std::string TerminalUtf8(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t length = Utf8SequenceLength(utf8);
        const auto lead = static_cast<unsigned char>(utf8[0]);
        if (length == 0 || (length == 1 && lead != '\n' && IsControl(lead))) {
            AppendEscaped(lead, text);
            utf8.remove_prefix(1);
            continue;
        }
        // U+0080 to U+009F, the C1 controls: C2 80 to C2 9F.
        const auto second = static_cast<unsigned char>(length == 2 ? utf8[1] : 0);
        if (lead == 0xC2 && second < 0xA0) {
            AppendEscaped(second, text);
        } else {
            text.append(utf8.substr(0, length));
        }
        utf8.remove_prefix(length);
    }
    return text;
}

void AppendLatin1AsUtf8(std::string_view latin1, std::string& out) {
    for (const char c : latin1) {
        AppendUtf8(static_cast<unsigned char>(c), out);
    }
}

// Escapes by raw byte, so 0x85 gives "\x85" as in TerminalUtf8.
std::string TerminalText(std::string_view latin1) {
    std::string text;
    text.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '\n' && IsControl(byte)) {
            AppendEscaped(byte, text);
        } else {
            AppendUtf8(byte, text);
        }
    }
    return text;
}

// A final newline adds no empty line, while an empty line inside gets its prefix: "a\n\nb" gives
// three prefixed lines.
std::string MessageLines(std::string_view message) {
    std::string text;
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        text.append("pelmar41: ").append(message.substr(0, end)).push_back('\n');
        message.remove_prefix(end == std::string_view::npos ? message.size() : end + 1);
    }
    return text;
}

// Puts a comma before each digit with a multiple of three digits after it: 1234567 gives
// "1,234,567".
std::string GroupedNumber(std::int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text.push_back(',');
        }
        text.push_back(digits[i]);
    }
    return text;
}

} // namespace pelmar41
