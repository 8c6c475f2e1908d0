/*
 * Implements OpenFolder, which holds a directory descriptor and does every file operation relative
 * to it with the *at calls, so a later change to what the path names does not redirect them. Both
 * writers start with WriteTemporary, which fills and syncs an unnamed O_TMPFILE file or, failing
 * that, a randomly named one made with O_EXCL, under an exclusive flock. Replace then renames it
 * over the target; CreateReadOnly hard-links it under a name that must be new. RemoveLeftovers
 * deletes old temporary files only when it can take that flock itself, which tells an abandoned
 * file from one still being written.
 */
#include "upload/link/SafeFiles.h"

#include "upload/protocol/PosixFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pelmar41 {
namespace {

// Must match the length RandomSuffix gives, since IsTemporaryName recognises leftovers by exact
// length.
constexpr std::size_t kTempSuffixLength = 6;
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
constexpr mode_t kReadOnly = S_IRUSR | S_IRGRP | S_IROTH;

// umask() can only read the mask by setting a new one, so the value is parsed in octal from /proc;
// without that line, group and other write are assumed masked.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return S_IWGRP | S_IWOTH;
}

std::string RandomSuffix() {
    return RandomNameLetters(kTempSuffixLength);
}

// Stops at the first piece that fails and returns its error code.
int WriteAll(int fd, FilePieces pieces) {
    for (const std::string_view piece : pieces) {
        if (const int error = pelmar41::WriteAll(fd, piece); error != 0) {
            return error;
        }
    }
    return 0;
}

// Exactly the prefix plus six letters: with ".log-" that is 11 characters, so no other file in the
// folder matches.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + kTempSuffixLength && name.starts_with(prefix);
}

} // namespace

// Turns an errno value into its text.
std::string SystemError(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// With Refuse, a link already at the path is rejected before anything is created, and O_NOFOLLOW
// still fails the open if a link appears there afterwards.
OpenFolder::OpenFolder(const std::filesystem::path& path, Link link) : m_path(path) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (link == Link::Refuse) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            m_error = ELOOP;
            return;
        }
        flags |= O_NOFOLLOW;
    }
    std::error_code created;
    // A creation error is ignored unless the open then finds nothing; then the creation's reason,
    // such as a denied parent, is the one reported.
    std::filesystem::create_directories(path, created);
    m_fd = ::open(path.c_str(), flags);
    if (m_fd < 0) {
        m_error = errno;
        if (m_error == ENOENT && created) {
            m_error = created.value();
        }
    }
}

OpenFolder::~OpenFolder() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// False when the folder could not be opened.
bool OpenFolder::IsLink(const std::string& name) const {
    struct stat info {};
    return m_fd >= 0 && ::fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(info.st_mode);
}

// On success returns an open, locked, synced descriptor; tempName stays empty exactly when the
// file is unnamed, and Replace, LinkAs and Discard rely on that.
int OpenFolder::WriteTemporary(FilePieces pieces, std::string_view tempPrefix,
                               std::string& tempName, int& error) const {
    tempName.clear();
    if (m_fd < 0) {
        error = m_error;
        return -1;
    }
    // An unnamed file where the file system has them: a write that dies leaves nothing behind.
    int fd = ::openat(m_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnly);
    // Runs only when O_TMPFILE failed; up to 100 random names, and only a name collision tries
    // again.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = std::string(tempPrefix) + RandomSuffix();
        fd = ::openat(m_fd, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kOwnerOnly);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The lock tells RemoveLeftovers that a writer still works on this file.
    ::flock(fd, LOCK_EX);
    error = WriteAll(fd, pieces);
    // Data is synced before the file gets its final name, so that name never shows a partly
    // written file.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (error != 0) {
        Discard(fd, tempName);
        return -1;
    }
    return fd;
}

// A named temporary is linked directly; an unnamed one is linked through its /proc/self/fd entry,
// following that link to the open file. tempName is not changed here.
int OpenFolder::LinkAs(int fd, std::string& tempName, const std::string& name) const {
    if (!tempName.empty()) {
        return ::linkat(m_fd, tempName.c_str(), m_fd, name.c_str(), 0) == 0 ? 0 : errno;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), m_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void OpenFolder::Discard(int fd, const std::string& tempName) const {
    if (!tempName.empty()) {
        ::unlinkat(m_fd, tempName.c_str(), 0);
    }
    ::close(fd);
}

int OpenFolder::Replace(const std::string& name, FilePieces pieces,
                        std::string_view tempPrefix) const {
    std::string tempName;
    int error = 0;
    const int fd = WriteTemporary(pieces, tempPrefix, tempName, error);
    if (fd < 0) {
        return error;
    }
    struct stat existing {};
    // An existing regular file keeps its permission bits (0640 stays 0640); otherwise 0666 less
    // the umask, so umask 022 gives 0644.
    const mode_t mode =
        ::fstatat(m_fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(existing.st_mode)
            ? existing.st_mode & 07777
            : (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH) & ~CurrentUmask();
    if (::fchmod(fd, mode) != 0) {
        error = errno;
    }
    // A rename replaces the name (a link too, never what it names) in one step; an unnamed file
    // gets a temporary name first.
    while (error == 0 && tempName.empty()) {
        std::string named = std::string(tempPrefix) + RandomSuffix();
        error = LinkAs(fd, tempName, named);
        if (error == 0) {
            tempName = std::move(named);
        } else if (error == EEXIST) {
            error = 0;
        }
    }
    // renameat swaps the name in one step, so readers see either the old file or the whole new
    // one.
    if (error == 0 && ::renameat(m_fd, tempName.c_str(), m_fd, name.c_str()) != 0) {
        error = errno;
    }
    // The folder is synced so the rename itself survives a crash.
    if (error == 0) {
        ::fsync(m_fd);
        ::close(fd);
    } else {
        Discard(fd, tempName);
    }
    return error;
}

int OpenFolder::CreateReadOnly(const std::string& name, FilePieces pieces,
                               std::string_view tempPrefix) const {
    std::string tempName;
    int error = 0;
    const int fd = WriteTemporary(pieces, tempPrefix, tempName, error);
    if (fd < 0) {
        return error;
    }
    // A link fails when the name is taken: nothing is ever replaced.
    if (::fchmod(fd, kReadOnly) != 0) {
        error = errno;
    } else {
        error = LinkAs(fd, tempName, name);
    }
    if (error == 0) {
        ::fsync(m_fd);
    }
    // Always runs: on success the final name is a separate hard link, so removing the temporary
    // name leaves the archive in place.
    Discard(fd, tempName);
    return error;
}

void OpenFolder::RemoveLeftovers(std::string_view tempPrefix, std::chrono::seconds minAge) const {
    // A duplicate, because closedir closes the descriptor fdopendir was given and m_fd must stay
    // open.
    const int listFd = m_fd < 0 ? -1 : ::dup(m_fd);
    if (listFd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    ::rewinddir(dir);
    // Files modified within minAge are skipped even when no writer holds them.
    const auto oldest =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - minAge);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (!IsTemporaryName(name, tempPrefix) ||
            ::fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_mtime > oldest) {
            continue;
        }
        const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A writer still holding its lock makes this fail at once and the file is kept; this lock
        // ends with close.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(m_fd, name.c_str(), 0); // no writer holds it: an interrupted write
        }
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace pelmar41
