#include "upload/protocol/ShownText.h"

namespace pelmar41 {
namespace {

bool IsControl(unsigned char byte) {
    return byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
}

void AppendUtf8(unsigned char byte, std::string& out) {
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

} // namespace

void AppendLatin1AsUtf8(std::string_view latin1, std::string& out) {
    for (const char c : latin1) {
        AppendUtf8(static_cast<unsigned char>(c), out);
    }
}

std::string TerminalText(std::string_view latin1) {
    static constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string text;
    text.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '\n' && IsControl(byte)) {
            text += "\\x";
            text.push_back(kHexDigits[byte >> 4]);
            text.push_back(kHexDigits[byte & 0xF]);
        } else {
            AppendUtf8(byte, text);
        }
    }
    return text;
}

std::string MessageLines(std::string_view message) {
    std::string text;
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        text.append("pelmar41: ").append(message.substr(0, end)).push_back('\n');
        message.remove_prefix(end == std::string_view::npos ? message.size() : end + 1);
    }
    return text;
}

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
