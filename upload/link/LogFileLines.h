// A saved log read from its file a piece at a time, line by line, with the SHA-256 of its bytes:
// for the commands that hold nothing of a long log and read it more than once, each later reading
// having to give the bytes of the first.
#pragma once

#include "platform/LogFileBytes.h"
#include "upload/protocol/LogLines.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelmar41 {

struct LogFileLinesRead {
    QByteArray sha256; // of the bytes read
    std::string error; // why the file could not be read ("" when it was)
    bool ok() const { return error.empty(); }
};

// line(text, lineNumber) for each line as LogLineSplitter gives it.
template <typename Line>
LogFileLinesRead ReadLogFileLines(const std::filesystem::path& path, Line&& line) {
    LogLineSplitter lines;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    LogFileLinesRead read;
    read.error = ReadLogFilePieces(path, [&](std::string_view piece) {
        hash.addData(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
        lines.Feed(piece, line);
    });
    if (read.ok()) {
        lines.Finish(line);
        read.sha256 = hash.result();
    }
    return read;
}

} // namespace pelmar41
