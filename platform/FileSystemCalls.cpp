/*
 * Wraps single POSIX calls on paths and returns any failure as an errno or a state value instead
 * of throwing. Several of them use O_NOFOLLOW or lstat, so a symbolic link at the end of the path
 * is judged as itself. The functions share no state. Each one that opens a descriptor closes it
 * before it returns.
 */
#include "platform/FileSystemCalls.h"

#include "platform/FileModes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar41 {

OwnerOnlyFile PrepareOwnerOnlyFile(const std::filesystem::path& file) {
    std::error_code ignored;
    // A failure here is not reported on its own: the open below then fails and carries the errno.
    std::filesystem::create_directories(file.parent_path(), ignored);
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        return {error == ELOOP    ? OwnerOnlyFileState::Link
                : error == EISDIR ? OwnerOnlyFileState::NotAFile
                                  : OwnerOnlyFileState::Failed,
                error};
    }
    struct stat status {};
    OwnerOnlyFile prepared{OwnerOnlyFileState::Ready, 0};
    // Only a regular file is Ready. One that has any group or other bit is cut to its owner bits,
    // so 0644 becomes 0600.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        prepared.state = OwnerOnlyFileState::NotAFile;
    } else if ((status.st_mode & 077) != 0) {
        ::fchmod(fd, status.st_mode & 0700);
    }
    ::close(fd);
    return prepared;
}

RegularFileRead ReadRegularFile(const std::filesystem::path& file, std::uintmax_t largest) {
    RegularFileRead read;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        read.problem = RegularFileRead::Problem::Open;
        read.error = errno;
        return read;
    }
    struct stat status {};
    std::string text;
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names by now.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        read.problem = RegularFileRead::Problem::NotRegular;
    } else if (static_cast<std::uintmax_t>(status.st_size) > largest) {
        read.problem = RegularFileRead::Problem::TooLarge;
    } else {
        // The buffer is sized once from fstat. A file that has grown since is read only up to that
        // size, and one that has shrunk ends the loop early at end of file.
        text.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        // Example: fstat said 100 bytes and the file now holds 60, so the loop stops at 60 and
        // text keeps those 60.
        text.resize(done);
        read.text = std::move(text);
    }
    ::close(fd);
    return read;
}

NewFolder MakeUniqueFolder(const std::filesystem::path& pattern) {
    std::string name = pattern.native();
    // mkdtemp replaces the six X's in name itself and makes the folder with mode 0700. A pattern
    // without them fails with EINVAL.
    if (::mkdtemp(name.data()) == nullptr) {
        return {{}, errno};
    }
    return {name, 0};
}

int SetNewFolderMode(const std::filesystem::path& folder) {
    // NewFolderMode already has the umask taken out, so chmod sets exactly that mode. For example,
    // a folder goes from 0700 to 0750 when sharing under umask 022.
    return ::chmod(folder.c_str(), NewFolderMode()) == 0 ? 0 : errno;
}

int RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // RENAME_NOREPLACE makes the check and the rename one step, so a file made at `to` in the
    // meantime is not overwritten. Relative paths are taken from the working folder.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                            : errno;
}

int ProbeFileCreation(const std::filesystem::path& folder) {
    // mkstemp creates the probe exclusively under a fresh name, so no existing file is touched.
    std::string probe = (folder / ".pelmar41-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

bool RemoveOwnFileChangedBefore(const std::filesystem::path& file,
                                std::chrono::system_clock::time_point before) {
    // Both sides are whole seconds, and a file is removed only when its st_mtime is strictly below
    // this limit.
    const auto limit = std::chrono::system_clock::to_time_t(before);
    struct stat info {};
    // The && order runs unlink last. It runs only after lstat (so a link is judged as itself), the
    // regular-file check, the real-user owner check and the time check have all passed.
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::getuid() && info.st_mtime < limit && ::unlink(file.c_str()) == 0;
}

std::optional<FileIdentity> FileIdentityOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // changedNs joins seconds and nanoseconds: 5 s and 250 ns give 5000000250.
    return FileIdentity{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace pelmar41
