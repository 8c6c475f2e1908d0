/*
 * Writes each file by filling a temporary file in the target's folder through its open descriptor,
 * fsyncing it and setting its mode. The file is then renamed over the target, or hard-linked under
 * a name that must not exist yet. OpenFolder holds the folder descriptor that the creating,
 * linking and renaming calls work relative to. Temporary owns the file's descriptor and any
 * temporary name, and unlinks that name unless Placed was called. WriteTemporary puts an exclusive
 * flock on each temporary, which lets RemoveLeftovers tell a live write from one a killed process
 * left. The free functions check the file name, derive the temporary prefix and open the folder.
 */
#include "platform/SafeWrite.h"

#include "platform/FileCalls.h"
#include "platform/FileModes.h"
#include "platform/OutputTarget.h"
#include "platform/PosixFiles.h"
#include "platform/PrivateTemp.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelmar41 {
namespace {

constexpr std::size_t kTempSuffixLength = 6;
// Names stay well below the 255 bytes a file name may have.
constexpr std::size_t kLongestKeptName = 200;

// Matches only the prefix followed by exactly six letters; for the prefix ".a.txt-" (7 bytes), a
// name must be 13 bytes long.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + kTempSuffixLength && name.starts_with(prefix);
}

// Makes the folder and its missing parents with the mode of the program's folders.
int MakeFolders(const std::filesystem::path& path) {
    // Builds the path one component at a time. An absolute path starts with "/", whose mkdir fails
    // with EEXIST, which is accepted like any folder already there.
    std::filesystem::path partial;
    for (const std::filesystem::path& part : path) {
        partial /= part;
        // Returns the errno of the first mkdir that fails for a reason other than the folder
        // existing; later components are not tried.
        if (::mkdir(partial.c_str(), NewFolderMode()) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

int WritePieces(int fd, FilePieces pieces) {
    for (const std::string_view piece : pieces) {
        if (const int error = WriteAll(fd, piece); error != 0) {
            return error;
        }
    }
    return 0;
}

int CopyFrom(const std::filesystem::path& source, int out) {
    const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.Get() < 0) {
        return errno;
    }
    // A 1 MiB buffer on the heap, reused for every read.
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in.Get(), chunk.data(), chunk.size());
        // An interrupted read is retried. A read of 0 bytes is the end of the source and returns
        // 0; a failed read returns its errno.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got < 0 ? errno : 0;
        }
        if (const int error = WriteAll(out, {chunk.data(), static_cast<std::size_t>(got)});
            error != 0) {
            return error;
        }
    }
}

} // namespace

// A temporary file being written: its descriptor, and its name once it has one (removed on an
// interruption and when this goes, unless it was renamed into place).
struct OpenFolder::Temporary {
    std::optional<FileDescriptor> file;
    std::string name;
    std::optional<RemovedOnInterruption> removal;
    int folder = -1;

    // -1 until WriteTemporary has stored a descriptor.
    int fd() const { return file ? file->Get() : -1; }
    void Named(std::string newName, const std::filesystem::path& folderPath) {
        name = std::move(newName);
        // The full path is registered for removal on an interruption, because the folder
        // descriptor is not available there.
        removal.emplace(folderPath / name);
    }
    // With the name cleared, the destructor leaves the file alone, because it now stands under its
    // final name.
    void Placed() { name.clear(); }
    explicit Temporary(int folderFd) : folder(folderFd) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    // Unlinks the temporary name relative to the folder descriptor, so every early return from
    // Replace or CreateWithMode removes the half-made file.
    ~Temporary() {
        if (!name.empty()) {
            CurrentFileCalls().UnlinkAt(folder, name.c_str());
        }
    }
};

std::string SystemError(int error) {
    return std::error_code(error, std::generic_category()).message();
}

OpenFolder::OpenFolder(const std::filesystem::path& path, Link link, Create create) : m_path(path) {
    // An empty path means the target sits in the current folder, which is opened as ".".
    const std::filesystem::path opened = path.empty() ? std::filesystem::path(".") : path;
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (link == Link::Refuse) {
        struct stat info {};
        // A link is refused before MakeFolders runs. O_NOFOLLOW still refuses a link that appears
        // between this check and the open.
        if (::lstat(opened.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            m_error = ELOOP;
            return;
        }
        flags |= O_NOFOLLOW;
    }
    const int made = create == Create::Yes ? MakeFolders(opened) : 0;
    m_fd = ::open(opened.c_str(), flags);
    if (m_fd < 0) {
        // When the open finds nothing and making the folders failed, the mkdir errno (for example
        // EACCES on a parent) is reported, because it says why the folder is missing.
        m_error = errno == ENOENT && made != 0 ? made : errno;
    }
}

OpenFolder::~OpenFolder() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool OpenFolder::IsLink(const std::string& name) const {
    struct stat info {};
    return m_fd >= 0 && ::fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(info.st_mode);
}

int OpenFolder::WriteTemporary(Temporary& temporary, const FileFiller& fill,
                               std::string_view tempPrefix) const {
    if (m_fd < 0) {
        return m_error;
    }
    const mode_t ownerOnly = S_IRUSR | S_IWUSR;
    FileCalls& calls = CurrentFileCalls();
    // An unnamed file where the file system has them: a write that dies leaves nothing behind.
    int fd = calls.OpenAt(m_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, ownerOnly);
    // Named files are the fallback where O_TMPFILE fails. A name collision (EEXIST) draws new
    // letters, up to 100 tries; any other error stops the loop, and its errno is returned below.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = std::string(tempPrefix) + RandomNameLetters(kTempSuffixLength);
        fd = calls.OpenAt(m_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          ownerOnly);
        if (fd >= 0) {
            // Only a fallback file gets a name here; an O_TMPFILE file keeps an empty name until
            // Name gives it one.
            temporary.Named(std::move(name), m_path);
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return errno;
    }
    // From here the descriptor belongs to temporary and is closed when temporary goes.
    temporary.file.emplace(fd);
    // The lock tells RemoveLeftovers that a writer still works on this file.
    ::flock(fd, LOCK_EX);
    int error = fill(fd);
    // The fsync runs only after a successful fill, so the errno returned is that of the first step
    // that failed.
    if (error == 0 && calls.Fsync(fd) != 0) {
        error = errno;
    }
    return error;
}

int OpenFolder::LinkAs(const Temporary& temporary, const std::string& name) const {
    FileCalls& calls = CurrentFileCalls();
    int linked = 0;
    // A named temporary is hard-linked within the folder. An unnamed O_TMPFILE file can be linked
    // only through its /proc/self/fd entry with AT_SYMLINK_FOLLOW. In both cases linkat fails with
    // EEXIST when the name is taken.
    if (!temporary.name.empty()) {
        linked = calls.LinkAt(m_fd, temporary.name.c_str(), m_fd, name.c_str(), 0);
    } else {
        const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd());
        linked = calls.LinkAt(AT_FDCWD, self.c_str(), m_fd, name.c_str(), AT_SYMLINK_FOLLOW);
    }
    return linked == 0 ? 0 : errno;
}

int OpenFolder::Name(Temporary& temporary, std::string_view tempPrefix) const {
    // A file that already has a name returns 0 at once. Otherwise new random names are tried for
    // as long as linking fails with EEXIST, with no limit on the number of tries.
    while (temporary.name.empty()) {
        std::string named = std::string(tempPrefix) + RandomNameLetters(kTempSuffixLength);
        if (const int error = LinkAs(temporary, named); error == 0) {
            temporary.Named(std::move(named), m_path);
        } else if (error != EEXIST) {
            return error;
        }
    }
    return 0;
}

std::string OpenFolder::Replace(const std::string& name, const FileFiller& fill,
                                std::string_view tempPrefix) const {
    if (m_fd >= 0) {
        // The target kind is checked only when the folder opened; otherwise WriteTemporary returns
        // the folder's error.
        if (std::string problem = OutputTargetProblem(m_path / name); !problem.empty()) {
            return problem;
        }
    }
    Temporary temporary(m_fd);
    int error = WriteTemporary(temporary, fill, tempPrefix);
    if (error != 0) {
        return SystemError(error);
    }
    struct stat existing {};
    // An existing regular file keeps its permission bits, including setuid and sticky bits (a 0640
    // file stays 0640). An absent target, or a link (seen as a link because of
    // AT_SYMLINK_NOFOLLOW), gets NewFileMode().
    const mode_t mode = ::fstatat(m_fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISREG(existing.st_mode)
                            ? existing.st_mode & 07777
                            : NewFileMode();
    FileCalls& calls = CurrentFileCalls();
    // The file was created 0600, and it gets its final mode here, through the descriptor, before
    // any name of it can be seen as the target.
    if (calls.Fchmod(temporary.fd(), mode) != 0) {
        return SystemError(errno);
    }
    // A rename replaces the name (a link too, never what it names) in one step; an unnamed file
    // gets a temporary name first.
    if (error = Name(temporary, tempPrefix); error != 0) {
        return SystemError(error);
    }
    // When the rename fails, the target is untouched and the destructor of temporary unlinks the
    // temporary name.
    if (calls.RenameAt(m_fd, temporary.name.c_str(), name.c_str()) != 0) {
        return SystemError(errno);
    }
    temporary.Placed();
    // Run only once the rename has succeeded; its failure is ignored because the new file is
    // already in place.
    calls.Fsync(m_fd); // the new name on the disk too; the file is in place either way
    return {};
}

std::string OpenFolder::Replace(const std::string& name, FilePieces pieces,
                                std::string_view tempPrefix) const {
    return Replace(
        name, [pieces](int fd) { return WritePieces(fd, pieces); }, tempPrefix);
}

int OpenFolder::CreateWithMode(const std::string& name, FilePieces pieces,
                               std::string_view tempPrefix, mode_t mode) const {
    // No target-kind check here: linkat never replaces an existing name. A fallback file keeps its
    // temporary name as a second link, which the destructor unlinks, leaving only name.
    Temporary temporary(m_fd);
    int error = WriteTemporary(
        temporary, [pieces](int fd) { return WritePieces(fd, pieces); }, tempPrefix);
    if (error != 0) {
        return error;
    }
    // A link fails when the name is taken: nothing is ever replaced.
    FileCalls& calls = CurrentFileCalls();
    // The mode is set through the descriptor before the file is linked under name, so it never
    // appears there with another mode.
    if (calls.Fchmod(temporary.fd(), mode) != 0) {
        return errno;
    }
    error = LinkAs(temporary, name);
    if (error == 0) {
        calls.Fsync(m_fd);
    }
    return error;
}

int OpenFolder::CreateReadOnly(const std::string& name, FilePieces pieces,
                               std::string_view tempPrefix) const {
    return CreateWithMode(name, pieces, tempPrefix, ArchiveFileMode());
}

int OpenFolder::CreateOwnerOnly(const std::string& name, FilePieces pieces,
                                std::string_view tempPrefix) const {
    // Owner-only whatever the sharing setting says.
    return CreateWithMode(name, pieces, tempPrefix, S_IRUSR | S_IWUSR);
}

void OpenFolder::RemoveLeftovers(std::string_view tempPrefix, std::chrono::seconds minAge) const {
    // fdopendir takes ownership of the descriptor it gets, and closedir closes it; the dup keeps
    // m_fd open. The dup shares the read position with m_fd, so the listing is rewound to start
    // from the first entry.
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
    // The cutoff time: with minAge of 3600 s at 10:00, files modified after 09:00 are skipped as
    // possibly still being written.
    const auto oldest =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - minAge);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info {};
        // Only regular files whose names match the temporary pattern and that are old enough are
        // considered; links and files that vanished are skipped.
        if (!IsTemporaryName(name, tempPrefix) ||
            ::fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_mtime > oldest) {
            continue;
        }
        const FileDescriptor file(
            ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // The non-blocking lock succeeds only when no WriteTemporary holds LOCK_EX on the file.
        // The lock is released when file closes at the end of this pass of the loop.
        if (file.Get() >= 0 && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(m_fd, name.c_str(), 0); // no writer holds it: an interrupted write
        }
    }
    ::closedir(dir);
}

ReplaceResult ReplaceFile(const std::filesystem::path& target, const FileFiller& fill) {
    const std::string name = target.filename().string();
    // These names have no file of their own to write in the parent folder, so they are refused
    // before the folder is opened.
    if (name.empty() || name == "." || name == "..") {
        return {"not a file name"};
    }
    // Create::No: the target's folder must already exist, and a folder that is a link is followed.
    const OpenFolder folder(target.parent_path(), OpenFolder::Link::Follow, OpenFolder::Create::No);
    if (!folder.ok()) {
        return {SystemError(folder.error())};
    }
    // For "report.pdf" the prefix is ".report.pdf-". A 250-byte name is cut to 200 bytes, giving a
    // 202-byte prefix and 208-byte temporary names, under the 255-byte limit.
    const std::string prefix = "." + name.substr(0, kLongestKeptName) + "-";
    // Leftovers of earlier killed writes to the same target are cleared before this write starts.
    folder.RemoveLeftovers(prefix, kStaleTemporaryAge);
    return {folder.Replace(name, fill, prefix)};
}

ReplaceResult ReplaceFileWithBytes(const std::filesystem::path& target, std::string_view bytes) {
    return ReplaceFile(target, [bytes](int fd) { return WriteAll(fd, bytes); });
}

ReplaceResult CreateSecretFile(const std::filesystem::path& target, std::string_view bytes) {
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return {"not a file name"};
    }
    // Create defaults to Yes, so missing folders of a secret are made with NewFolderMode(), and a
    // folder that is a link is refused with ELOOP.
    const OpenFolder folder(target.parent_path(), OpenFolder::Link::Refuse);
    if (!folder.ok()) {
        return {SystemError(folder.error())};
    }
    // The bytes become a one-piece span; the array lives until CreateOwnerOnly returns.
    const std::string_view pieces[] = {bytes};
    if (const int error = folder.CreateOwnerOnly(name, pieces, "." + name + "-"); error != 0) {
        return {SystemError(error)};
    }
    return {};
}

ReplaceResult ReplaceFileWithCopy(const std::filesystem::path& target,
                                  const std::filesystem::path& source) {
    // source is captured by reference, which holds because fill runs inside ReplaceFile before
    // this returns.
    return ReplaceFile(target, [&source](int fd) { return CopyFrom(source, fd); });
}

} // namespace pelmar41
