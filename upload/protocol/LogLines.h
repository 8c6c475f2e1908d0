// Walking the lines of a log text, as every reader of saved logs does: each line without its line
// end, with its number (from 1, empty lines counted) and its offset in the text.
#pragma once

#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ReportTables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmar41 {

// Calls visit(line, lineNumber, offset) for every line that is not empty once its LF and one CR
// before it are taken off. The first byte of a line is the kind of the block it shows.
template <typename Visit> void ForEachLogLine(std::string_view text, Visit&& visit) {
    std::int32_t lineNumber = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        ++lineNumber;
        const std::size_t lineEnd = text.find('\n', offset);
        const std::size_t next = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        std::string_view line = text.substr(offset, next - offset);
        const std::size_t lineOffset = offset;
        offset = next;
        if (!line.empty() && line.back() == '\n') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            visit(line, lineNumber, lineOffset);
        }
    }
}

// The same walk over a text that comes in pieces (a file read a piece at a time): Feed each piece
// in order, then Finish; visit(line, lineNumber) sees what ForEachLogLine would see of the whole
// text. Only a line that runs over the end of a piece is copied.
class LogLineSplitter {
public:
    template <typename Visit> void Feed(std::string_view piece, Visit&& visit) {
        while (!piece.empty()) {
            const std::size_t lineEnd = piece.find('\n');
            if (lineEnd == std::string_view::npos) {
                m_carry.append(piece);
                return;
            }
            if (m_carry.empty()) {
                Emit(piece.substr(0, lineEnd), visit);
            } else {
                m_carry.append(piece.substr(0, lineEnd));
                Emit(m_carry, visit);
                m_carry.clear();
            }
            piece.remove_prefix(lineEnd + 1);
        }
    }
    template <typename Visit> void Finish(Visit&& visit) {
        if (!m_carry.empty()) {
            Emit(m_carry, visit);
            m_carry.clear();
        }
    }

private:
    template <typename Visit> void Emit(std::string_view line, Visit&& visit) {
        ++m_lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            visit(line, m_lineNumber);
        }
    }

    std::string m_carry; // the start of a line whose end is in a later piece
    std::int32_t m_lineNumber = 0;
};

// An interlock's serial number as one value everywhere (file names, the history, the forms): the
// header field's text without the spaces (or NULs) that pad a number shorter than the field.
inline std::string_view SerialNoOfField(std::string_view field) {
    constexpr std::string_view kPadding(" \0", 2);
    const std::size_t first = field.find_first_not_of(kPadding);
    if (first == std::string_view::npos) {
        return {};
    }
    return field.substr(first, field.find_last_not_of(kPadding) - first + 1);
}

// The serial number of a header line ("" when the line ends before it), as SerialNoOfField.
inline std::string_view HeaderSerialNo(std::string_view headerLine) {
    const Field serialNo = kInterlockLayout.serialNo;
    return headerLine.size() > serialNo.position
               ? SerialNoOfField(headerLine.substr(serialNo.position, serialNo.length))
               : std::string_view();
}

// What a (non-empty) line of a log text shows, by its first byte, the kind of its block: an
// identification banner (a new upload begins), a header (the serial number), an event line, an
// event line longer than a spreadsheet cell holds after its event type (kept as evidence only, no
// event), or anything else.
enum class LogLineKind { Banner, Header, Event, OverlongEvent, Other };

inline LogLineKind KindOfLine(std::string_view line) {
    const auto kind = static_cast<std::uint8_t>(line.front());
    if (kind == kInterlockLayout.identificationKind) {
        return LogLineKind::Banner;
    }
    if (kind == kInterlockLayout.headerKind) {
        return LogLineKind::Header;
    }
    if (kind == kInterlockLayout.eventKind) {
        // The data field starts after the record's text.
        return line.size() > kInterlockLayout.textLength + kLongestCellText
                   ? LogLineKind::OverlongEvent
                   : LogLineKind::Event;
    }
    return LogLineKind::Other;
}

} // namespace pelmar41
