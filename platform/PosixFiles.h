// Small helpers over POSIX file descriptors, shared by the writers that put files in place and
// the log file reader.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelmar41 {

// A file descriptor closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now; 0, or the errno of a failed close.
    int Close();

private:
    int m_fd;
};

// Writes all of bytes (again after an interruption); 0, or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes);

// A new descriptor of a folder that names it only (O_PATH), whatever bytes its path holds, for a
// FileDescriptor to own; -1 when it cannot be opened. A file in it is then reached as
// FolderEntryPath(fd, name) while the descriptor stays open: a path of plain ASCII for a library
// that takes only UTF-8 names.
[[nodiscard]] int OpenFolderForNames(const std::filesystem::path& folder);
std::string FolderEntryPath(const FileDescriptor& folder, const std::string& name);

// `count` random letters and digits, for the names of temporary files.
std::string RandomNameLetters(std::size_t count);

} // namespace pelmar41
