// The single file and folder calls the libraries above make: each a named function over a path,
// with its outcome as a value (an errno where the caller words the message itself).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmar41 {

// What a file the program keeps to its owner (a SQLite catalogue) was found to be.
enum class OwnerOnlyFileState { Ready, Link, NotAFile, Failed };
struct OwnerOnlyFile {
    OwnerOnlyFileState state = OwnerOnlyFileState::Failed;
    int error = 0; // the errno of a failed open
};
// Creates the file owner-only (0600), or takes an existing one back to owner-only; never through
// a link. Its folder is made when missing.
[[nodiscard]] OwnerOnlyFile PrepareOwnerOnlyFile(const std::filesystem::path& file);

// A whole regular file read without following a link or waiting on a device.
struct RegularFileRead {
    enum class Problem { None, Open, NotRegular, TooLarge };
    Problem problem = Problem::None;
    int error = 0;                   // the errno of a failed open
    std::optional<std::string> text; // the bytes (as many as could be read), without a problem
};
[[nodiscard]] RegularFileRead ReadRegularFile(const std::filesystem::path& file,
                                              std::uintmax_t largest);

// A new folder named after pattern (its last six characters "XXXXXX" made unique), owner-only.
struct NewFolder {
    std::filesystem::path path; // empty on failure
    int error = 0;
};
[[nodiscard]] NewFolder MakeUniqueFolder(const std::filesystem::path& pattern);

// Gives a folder the mode of the program's new folders (NewFolderMode). 0, or the errno.
int SetNewFolderMode(const std::filesystem::path& folder);

// Renames from to `to` unless something is there already (EEXIST). 0, or the errno.
[[nodiscard]] int RenameWithoutReplacing(const std::filesystem::path& from,
                                         const std::filesystem::path& to);

// Whether this user can create a file in folder (one is made and removed). 0, or the errno.
[[nodiscard]] int ProbeFileCreation(const std::filesystem::path& folder);

// Removes file when it is a regular file (not a link) of this user last changed before `before`.
[[nodiscard]] bool RemoveOwnFileChangedBefore(const std::filesystem::path& file,
                                              std::chrono::system_clock::time_point before);

// Which file a path names (not through a link) and its state: the same file with the same size
// and time of its last change is unchanged since; a file deleted and made again, replaced,
// written over or cut short is not.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t changedNs = 0; // the time of the last change to its bytes
    bool operator==(const FileIdentity&) const = default;
};
// Nothing when there is no such file.
[[nodiscard]] std::optional<FileIdentity> FileIdentityOf(const std::filesystem::path& file);

} // namespace pelmar41
