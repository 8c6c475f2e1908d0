// Small helpers over POSIX file descriptors, shared by the writers that put files in place and
// the log file reader.
#pragma once

#include <cstddef>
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

// `count` random letters and digits, for the names of temporary files.
std::string RandomNameLetters(std::size_t count);

} // namespace pelmar41
