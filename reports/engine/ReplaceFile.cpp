/*
 * Replaces a file whole or not at all. ReplaceFile claims a new dotted name beside the target with
 * O_EXCL and copies the mode of a regular target. It closes the file for the writer to fill,
 * fsyncs it, renames it over the target and fsyncs the folder. A RemovedUnlessKept guard unlinks
 * the temporary on every early return until the rename succeeds. IsSameFile stands apart,
 * comparing device and inode.
 */
#include "reports/engine/ReplaceFile.h"

#include "upload/protocol/PosixFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelmar41 {
namespace {

// Removes the file when it goes, unless kept.
class RemovedUnlessKept {
public:
    explicit RemovedUnlessKept(std::filesystem::path path) : m_path(std::move(path)) {}
    // Unlinks on every return before Keep, so a failed step leaves no dotted file behind.
    ~RemovedUnlessKept() {
        if (!m_kept) {
            ::unlink(m_path.c_str());
        }
    }
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;

    // Called after the rename, when the path names the new target.
    void Keep() { m_kept = true; }

private:
    std::filesystem::path m_path;
    bool m_kept = false;
};

// errno's text, or empty for 0.
std::string ErrorText(int error) {
    return error == 0 ? std::string() : std::strerror(error);
}

// Opens the empty temporary file that ReplaceFile made, for a writer to fill.
FileDescriptor OpenToFill(const std::filesystem::path& temporary) {
    // O_NOFOLLOW refuses a link placed at the temporary name; O_TRUNC drops anything already in
    // it.
    return FileDescriptor(::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
}

// Names stay well below the 255 bytes a file name may have.
constexpr std::size_t kLongestKeptName = 200;

// Returns the errno text of the first failing step, close included; O_DIRECTORY in flags lets a
// folder be flushed.
std::string Fsync(const std::filesystem::path& path, int flags) {
    FileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC));
    if (file.Get() < 0) {
        return std::strerror(errno);
    }
    if (::fsync(file.Get()) != 0 && errno != EINVAL) { // EINVAL: nothing to flush
        return std::strerror(errno);
    }
    return ErrorText(file.Close());
}

} // namespace

ReplaceResult ReplaceFile(const std::filesystem::path& target, const FileWriter& write) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // The cut applies only to the temporary's name: a dot, 200 bytes, a dash and 6 letters make
    // 208 bytes at most.
    const std::string name = target.filename().string().substr(0, kLongestKeptName);
    // A target ending in a separator has an empty file name.
    if (name.empty() || name == "." || name == "..") {
        return {"not a file name"};
    }
    std::filesystem::path temporary;
    int fd = -1;
    // Only EEXIST, a name already taken, tries another of up to 100 names.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder / ("." + name + "-" + RandomNameLetters(6));
        // O_EXCL makes sure the file is newly made here; 0666 is then reduced by the umask.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            return {std::strerror(errno)};
        }
    }
    if (fd < 0) {
        return {"no free temporary name"};
    }
    FileDescriptor created(fd);
    RemovedUnlessKept cleanup(temporary);
    struct stat old {};
    // lstat does not follow a link at target: only a regular file passes on its permission bits,
    // setuid, setgid and sticky included.
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(created.Get(), old.st_mode & 07777) != 0) {
        return {std::strerror(errno)};
    }
    // The writer opens the path itself and expects it empty.
    if (const int error = created.Close(); error != 0) {
        return {std::strerror(error)};
    }
    if (std::string error = write(temporary); !error.empty()) {
        return {error};
    }
    if (std::string error = Fsync(temporary, O_RDONLY); !error.empty()) {
        return {error};
    }
    // Onto a folder the rename fails and the guard removes the temporary.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return {std::strerror(errno)};
    }
    cleanup.Keep();
    // The new name on the disk too; the file is in place whether or not this succeeds.
    Fsync(folder, O_RDONLY | O_DIRECTORY);
    return {};
}

ReplaceResult ReplaceFileWithCopy(const std::filesystem::path& target,
                                  const std::filesystem::path& source) {
    return ReplaceFile(target, [&source](const std::filesystem::path& temporary) -> std::string {
        const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.Get() < 0) {
            return std::strerror(errno);
        }
        FileDescriptor out = OpenToFill(temporary);
        if (out.Get() < 0) {
            return std::strerror(errno);
        }
        // Copies in 1 MiB chunks (1 << 20 bytes); EINTR retries the read, and 0 bytes read is the
        // end.
        std::vector<char> chunk(1 << 20);
        while (true) {
            const ssize_t got = ::read(in.Get(), chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return std::strerror(errno);
            }
            if (got == 0) {
                break;
            }
            if (const int error =
                    WriteAll(out.Get(), {chunk.data(), static_cast<std::size_t>(got)});
                error != 0) {
                return std::strerror(error);
            }
        }
        return ErrorText(out.Close());
    });
}

ReplaceResult ReplaceFileWithBytes(const std::filesystem::path& target, std::string_view bytes) {
    // bytes is a view; the writer runs inside ReplaceFile, so the caller's buffer outlives it.
    return ReplaceFile(target, [bytes](const std::filesystem::path& temporary) -> std::string {
        FileDescriptor out = OpenToFill(temporary);
        if (out.Get() < 0) {
            return std::strerror(errno);
        }
        if (const int error = WriteAll(out.Get(), bytes); error != 0) {
            return std::strerror(error);
        }
        return ErrorText(out.Close());
    });
}

// stat follows links, so a link and its file match; one existing path and one missing path never
// match. Two missing paths are compared absolute and lexically normalized, so 'a/./b' equals
// 'a/b'.
bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    struct stat a {};
    struct stat b {};
    const bool firstExists = ::stat(first.c_str(), &a) == 0;
    const bool secondExists = ::stat(second.c_str(), &b) == 0;
    if (firstExists && secondExists) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    if (firstExists || secondExists) {
        return false;
    }
    return std::filesystem::absolute(first).lexically_normal() ==
           std::filesystem::absolute(second).lexically_normal();
}

} // namespace pelmar41
