// The bytes of a saved log text or archive, read only from a regular file of a size a log can
// have: a FIFO, a device or a folder is refused without waiting on it, and so is a huge file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pelmar41 {

// Far above any interlock's log (centuries of events), far below what fills the memory.
inline constexpr std::uint64_t kLargestLogFile = 256ULL * 1024 * 1024;

struct LogFileBytes {
    std::string bytes;
    std::string error; // why the file was not read ("" when it was)
    bool ok() const { return error.empty(); }
};

LogFileBytes ReadLogFileBytes(const std::filesystem::path& file);

} // namespace pelmar41
