/*
 * Starts a program with posix_spawn in a new session, with its standard input and output on
 * /dev/null and its standard error in an unnamed file. The process is watched through a pidfd and
 * reaped with a non-blocking waitpid in TakeEnd. After a start, EndDescriptor gives a descriptor
 * to wait on; once it is readable, TakeEnd collects the exit status. ErrorTail reads the end of
 * the stored standard error at any time.
 */
#include "platform/SessionProcess.h"

#include "platform/PosixFiles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelmar41 {
namespace {

// An unnamed file in folder for a program's standard error, else /dev/null.
int OpenErrorFile(const std::filesystem::path& folder) {
    // An O_TMPFILE file in the folder, or "." for an empty path; it gets no name. When neither it
    // nor /dev/null opens, -1 is returned and the child inherits this program's standard error.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    return fd >= 0 ? fd : ::open("/dev/null", O_RDWR | O_CLOEXEC);
}

} // namespace

SessionProcess::SessionProcess(const std::string& executable,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& errorFolder)
    : m_errors(std::make_unique<FileDescriptor>(OpenErrorFile(errorFolder))) {
    // posix_spawn wants non-const char* arguments, so the strings are copied and argv points into
    // the copies, which live until the call returns.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (m_errors->Get() >= 0) {
        // Only the duplicate at descriptor 2 reaches the child, since the original was opened with
        // O_CLOEXEC.
        posix_spawn_file_actions_adddup2(&actions, m_errors->Get(), STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // POSIX_SPAWN_SETSID puts the child in a new session, away from this program's terminal and
    // process group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno; it is kept as startError.
    m_startError =
        posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (m_startError != 0) {
        return;
    }
    m_pid = pid;
    // pidfd_open gives a descriptor that becomes readable when the child ends. On failure -1 is
    // stored, and the end can then only be found by polling TakeEnd.
    m_endDescriptor =
        std::make_unique<FileDescriptor>(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

SessionProcess::~SessionProcess() = default;

int SessionProcess::EndDescriptor() const {
    return m_endDescriptor ? m_endDescriptor->Get() : -1;
}

std::optional<ProcessEnd> SessionProcess::TakeEnd() {
    // Without a process (a failed start, or an end already taken), the result is a ProcessEnd with
    // How::Unknown.
    if (m_pid < 0) {
        return ProcessEnd{};
    }
    int status = 0;
    const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR)) {
        return std::nullopt; // not yet
    }
    // The pidfd is closed once the process is reaped.
    m_endDescriptor.reset();
    ProcessEnd end;
    // A waitpid failure other than EINTR, such as ECHILD, leaves How::Unknown and forgets the
    // process.
    if (ended == m_pid && WIFEXITED(status)) {
        end = {ProcessEnd::How::Exited, WEXITSTATUS(status)};
    } else if (ended == m_pid && WIFSIGNALED(status)) {
        end = {ProcessEnd::How::Signalled, WTERMSIG(status)};
    }
    m_pid = -1;
    return end;
}

std::string SessionProcess::ErrorTail(std::size_t most) const {
    if (!m_errors || m_errors->Get() < 0) {
        return {};
    }
    struct stat info {};
    if (::fstat(m_errors->Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        return {};
    }
    // With a 5000-byte file and most of 1024, start is 3976 and the last 1024 bytes are read; a
    // file shorter than most is read whole from offset 0.
    const off_t start = std::max<off_t>(0, info.st_size - static_cast<off_t>(most));
    std::string text(static_cast<std::size_t>(info.st_size - start), '\0');
    const ssize_t got = ::pread(m_errors->Get(), text.data(), text.size(), start);
    // A short read trims the text to what arrived; a failed one gives an empty string.
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

} // namespace pelmar41
