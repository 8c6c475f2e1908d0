// The file system calls of the one writer of files (OpenFolder in SafeWrite.h), made through one
// place so that a test can watch the real calls go by (their order, the modes of new files) or
// answer one as a file system without a feature would. The program never replaces them.
#pragma once

#include <sys/types.h>

namespace pelmar41 {

// Each call returns what the system call of its name returns (-1 with errno set on failure).
class FileCalls {
public:
    FileCalls() = default;
    virtual ~FileCalls() = default;
    FileCalls(const FileCalls&) = delete;
    FileCalls& operator=(const FileCalls&) = delete;

    virtual int OpenAt(int folder, const char* name, int flags, mode_t mode);
    virtual int Fsync(int fd);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    virtual int RenameAt(int folder, const char* from, const char* to);
    virtual int UnlinkAt(int folder, const char* name);
};

// The calls the writer makes now: the system's, unless a watcher is in place.
FileCalls& CurrentFileCalls();

// Puts a watcher in place of the current calls while it lives; the watcher passes each call on
// to the system's (FileCalls' own members) unless it answers it itself.
class FileCallsWatched {
public:
    explicit FileCallsWatched(FileCalls& watcher);
    ~FileCallsWatched();
    FileCallsWatched(const FileCallsWatched&) = delete;
    FileCallsWatched& operator=(const FileCallsWatched&) = delete;

private:
    FileCalls* m_previous;
};

} // namespace pelmar41
