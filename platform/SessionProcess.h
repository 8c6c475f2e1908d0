// A program started to outlive this one (a viewer for a file): in a session of its own, with its
// end watched from an event loop and its last words kept.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {

class FileDescriptor;

// How a program ended.
struct ProcessEnd {
    enum class How { Exited, Signalled, Unknown };
    How how = How::Unknown;
    int code = 0; // the exit status, or the number of the signal that ended it
};

// Started in a session of its own (it stays when this program or its terminal goes), its
// standard input and output /dev/null, its standard error kept in an unnamed file in errorFolder
// (nowhere when none can be made there).
class SessionProcess {
public:
    // arguments[0] is the program's name as it sees it.
    SessionProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::filesystem::path& errorFolder);
    ~SessionProcess();
    SessionProcess(const SessionProcess&) = delete;
    SessionProcess& operator=(const SessionProcess&) = delete;

    // 0 when started, else the errno of the failed start.
    int startError() const { return m_startError; }
    // Becomes readable when the program ends; -1 when its end cannot be watched.
    int EndDescriptor() const;
    // How it ended; nothing while it runs. Taken once.
    [[nodiscard]] std::optional<ProcessEnd> TakeEnd();
    // The last `most` bytes it wrote to standard error.
    [[nodiscard]] std::string ErrorTail(std::size_t most) const;

private:
    int m_startError = 0;
    int m_pid = -1;
    std::unique_ptr<FileDescriptor> m_endDescriptor;
    std::unique_ptr<FileDescriptor> m_errors;
};

} // namespace pelmar41
