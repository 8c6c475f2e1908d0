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

} // namespace

LogFileBytes ReadLogFileBytes(const std::filesystem::path& file) {
    // Not blocking: opening a FIFO would wait for a writer.
    const FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.Get() < 0) {
        return Failed(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0) {
        return Failed(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return Failed(S_ISDIR(info.st_mode) ? "a folder, not a log file" : "not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > kLargestLogFile) {
        return Failed(TooLarge());
    }
    LogFileBytes read;
    read.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == read.bytes.size()) { // the file may have grown since
            if (read.bytes.size() > kLargestLogFile) {
                return Failed(TooLarge());
            }
            read.bytes.resize(read.bytes.size() + 64 * 1024);
        }
        const ssize_t got =
            ::read(in.Get(), read.bytes.data() + filled, read.bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failed(std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    read.bytes.resize(filled);
    return read;
}

} // namespace pelmar41
