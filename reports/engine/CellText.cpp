#include "reports/engine/CellText.h"

#include <cstdint>

namespace pelmar41 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool IsAllowedControl(unsigned char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r';
}

// The length of the valid UTF-8 sequence at the start of text holding a character XML allows, or
// 0 when there is none; invalidLength is then the number of bytes to replace by one U+FFFD.
std::size_t ValidSequence(std::string_view text, std::size_t& invalidLength) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    invalidLength = 1;
    if (lead < 0x80) {
        return lead >= 0x20 || IsAllowedControl(lead) ? 1 : 0;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0FU;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07U;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            return 0;
        }
        const unsigned char next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
        code = (code << 6) | (next & 0x3FU);
        invalidLength = i + 1;
    }
    return code == 0xFFFE || code == 0xFFFF ? 0 : length;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "_xHHHH_" stands for the character HHHH in a workbook; written as it is, it would show as that
// character. So does "_xHHHH" before a carriage return: the workbook writer stores the return as
// "_x000D_", whose '_' completes the escape.
bool IsEscapeLike(std::string_view text) {
    return text.size() >= 7 && text[0] == '_' && text[1] == 'x' && IsHexDigit(text[2]) &&
           IsHexDigit(text[3]) && IsHexDigit(text[4]) && IsHexDigit(text[5]) &&
           (text[6] == '_' || text[6] == '\r');
}

constexpr std::string_view kEscapedUnderscore = "_x005F_";

} // namespace

bool IsCellText(std::string_view text) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 || (byte < 0x20 && !IsAllowedControl(byte)) ||
            IsEscapeLike(text.substr(i))) {
            break;
        }
    }
    while (i < text.size()) {
        std::size_t invalid = 0;
        const std::size_t length = ValidSequence(text.substr(i), invalid);
        if (length == 0 || IsEscapeLike(text.substr(i))) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string ToCellText(std::string_view text) {
    std::string cell;
    cell.reserve(text.size());
    while (!text.empty()) {
        std::size_t invalid = 0;
        const std::size_t length = ValidSequence(text, invalid);
        if (length == 0) {
            cell.append(kReplacement);
            text.remove_prefix(invalid);
        } else if (IsEscapeLike(text)) {
            cell.append(kEscapedUnderscore); // then "xHHHH_" as it is
            text.remove_prefix(1);
        } else {
            cell.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return cell;
}

} // namespace pelmar41
