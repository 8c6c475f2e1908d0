/*
 * Thin helpers over raw descriptors: an owning wrapper, a full-write loop, a path-only folder
 * descriptor with a /proc path for names inside it, and random letters for temporary names.
 */
#include "platform/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <utility>

namespace pelmar41 {

FileDescriptor::~FileDescriptor() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int FileDescriptor::Close() {
    // m_fd becomes -1 before closing, so the destructor never closes the same number again.
    const int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0 ? 0 : errno;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A short write moves the start forward, so the loop ends only when every byte is out or a
        // non-EINTR error comes back.
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return 0;
}

int OpenFolderForNames(const std::filesystem::path& folder) {
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::string FolderEntryPath(const FileDescriptor& folder, const std::string& name) {
    // The path goes through the open descriptor, so it reaches the folder that was opened whatever
    // bytes that folder's own path holds.
    return "/proc/self/fd/" + std::to_string(folder.Get()) + "/" + name;
}

std::string RandomNameLetters(std::size_t count) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Each thread has one engine, seeded once, so calls need no lock.
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string letters(count, ' ');
    for (char& letter : letters) {
        letter = kLetters[pick(engine)];
    }
    return letters;
}

} // namespace pelmar41
