#include "platform/LogFileBytes.h"

#include "platform/PosixFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

LogFileBytes Failed(std::string error) {
    return {{}, std::move(error)};
}

std::string TooLarge() {
    return "larger than " + std::to_string(kLargestLogFile / (1024 * 1024)) +
           " MB, which no interlock log is";
}

// read(), again after an interruption.
ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Opens the file for reading, not blocking: opening a FIFO would wait for a writer.
int OpenForReading(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Why the opened file is no log to read ("" when it may be one), and its size.
std::string LogFileProblem(const FileDescriptor& in, std::size_t& size) {
    if (in.Get() < 0) {
        return std::strerror(errno);
    }
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return S_ISDIR(info.st_mode) ? "a folder, not a log file" : "not a regular file";
    }
    if (static_cast<std::uint64_t>(info.st_size) > kLargestLogFile) {
        return TooLarge();
    }
    size = static_cast<std::size_t>(info.st_size);
    return {};
}

} // namespace

std::string ReadLogFilePieces(const std::filesystem::path& file,
                              const std::function<void(std::string_view piece)>& take) {
    LogFilePieceReader reader(file);
    while (const std::optional<std::string_view> piece = reader.Next()) {
        take(*piece);
    }
    return reader.error();
}

LogFilePieceReader::LogFilePieceReader(const std::filesystem::path& file)
    : m_in(OpenForReading(file)) {
    std::size_t size = 0;
    m_error = LogFileProblem(m_in, size);
}

std::optional<std::string_view> LogFilePieceReader::Next() {
    if (!m_error.empty()) {
        return std::nullopt;
    }
    if (m_piece.empty()) {
        m_piece.assign(std::size_t{1} << 20, '\0');
    }
    const ssize_t got = ReadSome(m_in.Get(), m_piece.data(), m_piece.size());
    if (got < 0) {
        m_error = std::strerror(errno);
        return std::nullopt;
    }
    if (got == 0) {
        return std::nullopt;
    }
    m_total += static_cast<std::uint64_t>(got);
    if (m_total > kLargestLogFile) { // the file has grown since
        m_error = TooLarge();
        return std::nullopt;
    }
    return std::string_view(m_piece.data(), static_cast<std::size_t>(got));
}

LogFileBytes ReadLogFileBytes(const std::filesystem::path& file) {
    const FileDescriptor in(OpenForReading(file));
    std::size_t size = 0;
    if (std::string problem = LogFileProblem(in, size); !problem.empty()) {
        return Failed(std::move(problem));
    }
    // The string is made the file's size, once: growing it past that would double its capacity.
    LogFileBytes read;
    read.bytes.resize(size);
    std::size_t filled = 0;
    for (;;) {
        // Past the size the file had, what follows (a file that has grown since) is added as it
        // comes.
        char more[64 * 1024];
        const bool atSize = filled == read.bytes.size();
        const ssize_t got = atSize ? ReadSome(in.Get(), more, sizeof more)
                                   : ReadSome(in.Get(), read.bytes.data() + filled,
                                              read.bytes.size() - filled);
        if (got < 0) {
            return Failed(std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        if (atSize) {
            if (read.bytes.size() + static_cast<std::size_t>(got) > kLargestLogFile) {
                return Failed(TooLarge());
            }
            read.bytes.append(more, static_cast<std::size_t>(got));
        }
        filled += static_cast<std::size_t>(got);
    }
    read.bytes.resize(filled);
    return read;
}

} // namespace pelmar41
