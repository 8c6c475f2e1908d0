// The bytes of a saved log text or archive, read only from a regular file of a size a log can
// have: a FIFO, a device or a folder is refused without waiting on it, and so is a huge file.
#pragma once

#include "platform/PosixFiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelmar41 {

// Far above any interlock's log (centuries of events), far below what fills the memory.
inline constexpr std::uint64_t kLargestLogFile = 256ULL * 1024 * 1024;

struct LogFileBytes {
    std::string bytes;
    std::string error; // why the file was not read ("" when it was)
    bool ok() const { return error.empty(); }
};

LogFileBytes ReadLogFileBytes(const std::filesystem::path& file);

// The same file, with the same checks, handed to take a piece (of at most 1 MiB) at a time, so
// that a reader that keeps only what it makes of the text never holds the log whole. "" when the
// whole file was read, else why not (take may have had some pieces by then).
std::string ReadLogFilePieces(const std::filesystem::path& file,
                              const std::function<void(std::string_view piece)>& take);

// The same reading, a piece at a time on demand: for a reader that is asked for what it makes
// (rows as a workbook is written) rather than handed the whole file.
class LogFilePieceReader {
public:
    // Opens the file with ReadLogFilePieces' checks; error() says why it cannot be read.
    explicit LogFilePieceReader(const std::filesystem::path& file);

    // The next piece (at most 1 MiB, valid until the next call); nothing at the end of the file
    // or once reading failed (error() then says why).
    [[nodiscard]] std::optional<std::string_view> Next();
    const std::string& error() const { return m_error; }

private:
    FileDescriptor m_in;
    std::string m_piece;
    std::uint64_t m_total = 0;
    std::string m_error;
};

} // namespace pelmar41
