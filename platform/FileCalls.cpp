/*
 * Routes file calls through a swappable FileCalls object. The default object forwards each call
 * straight to its POSIX counterpart. CurrentFileCalls returns whichever object is installed at the
 * moment. A FileCallsWatched installs another object for its lifetime and restores the previous
 * one when destroyed, so nested watchers unwind in reverse order.
 */
#include "platform/FileCalls.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

FileCalls g_systemCalls;
std::atomic<FileCalls*> g_currentCalls{&g_systemCalls};

} // namespace

int FileCalls::OpenAt(int folder, const char* name, int flags, mode_t mode) {
    return ::openat(folder, name, flags, mode);
}

int FileCalls::Fsync(int fd) {
    return ::fsync(fd);
}

int FileCalls::Fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int FileCalls::LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

// Both names are resolved in the same folder.
int FileCalls::RenameAt(int folder, const char* from, const char* to) {
    return ::renameat(folder, from, folder, to);
}

int FileCalls::UnlinkAt(int folder, const char* name) {
    return ::unlinkat(folder, name, 0);
}

FileCalls& CurrentFileCalls() {
    return *g_currentCalls.load();
}

FileCallsWatched::FileCallsWatched(FileCalls& watcher)
    : m_previous(g_currentCalls.exchange(&watcher)) {}

FileCallsWatched::~FileCallsWatched() {
    g_currentCalls.store(m_previous);
}

} // namespace pelmar41
