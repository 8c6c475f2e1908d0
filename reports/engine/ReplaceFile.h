// Writing a file whole or not at all: the new contents go to a temporary file beside the target,
// which takes the target's place only once it is complete.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pelmar41 {

// Writes the complete new file at the path it is given (an empty file that exists); returns an
// empty string on success, else why it failed.
using FileWriter = std::function<std::string(const std::filesystem::path& temporary)>;

struct ReplaceResult {
    std::string error; // empty on success; else why the target was not written (no file name)
    bool ok() const { return error.empty(); }
};

// Creates ".<name>-XXXXXX" in the target's folder, has write fill it, flushes it to the disk and
// renames it to target. The new file keeps the permissions of the regular file it replaces, else
// gets those of any new file (0666 less the umask). A symbolic link at target is itself replaced:
// the file it points to is never opened. On every failure (the writer's, a full disk, a target
// that is a folder) the temporary file is removed and target is left as it was; a process killed
// meanwhile leaves target as it was too, and at worst the dotted temporary file beside it.
ReplaceResult ReplaceFile(const std::filesystem::path& target, const FileWriter& write);

// ReplaceFile with a copy of the bytes of source (a finished file elsewhere); the new file's
// permissions are chosen as ReplaceFile chooses them, not taken from source.
ReplaceResult ReplaceFileWithCopy(const std::filesystem::path& target,
                                  const std::filesystem::path& source);

// ReplaceFile with the given bytes.
ReplaceResult ReplaceFileWithBytes(const std::filesystem::path& target, std::string_view bytes);

// The same file reached by both paths (links followed), or the same path when neither exists.
bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

} // namespace pelmar41
