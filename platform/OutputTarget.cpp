/*
 * Decides from stat data whether a command may write its output at a path. It looks at what kind
 * of file the path names, whether the path reaches standard output, and whether it is one of the
 * command's inputs or a file the program keeps in the data folder. OutputOverInputProblem builds
 * on IsStandardOutput and IsSameFile, while OutputTargetProblem stands apart. None of these
 * functions opens or changes a file.
 */
#include "platform/OutputTarget.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pelmar41 {

std::string OutputTargetProblem(const std::filesystem::path& target) {
    struct stat info {};
    // Any lstat failure is taken as an absent path, which may be made. A regular file itself may
    // be replaced.
    if (::lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return {};
    }
    // For a link, stat overwrites info with what the link names, so the folder test below judges
    // the link's target. A dangling link, where stat fails, is allowed.
    if (S_ISLNK(info.st_mode) && (::stat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode))) {
        return {}; // the link is replaced; what it names is not touched
    }
    if (S_ISDIR(info.st_mode)) {
        return "it is a folder";
    }
    return "it is not a regular file (a device, a FIFO or a socket) and is left as it is";
}

bool IsStandardOutput(const std::filesystem::path& target) {
    if (target == "-") {
        return true;
    }
    struct stat named {};
    struct stat output {};
    // The path itself must not be a regular file (it must be a link such as /dev/stdout, or a
    // device). stat then follows it, and its device and inode must match those of descriptor 1.
    return ::lstat(target.c_str(), &named) == 0 && !S_ISREG(named.st_mode) &&
           ::stat(target.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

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
    // Example: when neither exists, out/../a.txt and a.txt both become <working folder>/a.txt and
    // count as the same.
    return std::filesystem::absolute(first).lexically_normal() ==
           std::filesystem::absolute(second).lexically_normal();
}

std::string OutputOverInputProblem(const std::filesystem::path& target,
                                   std::span<const std::filesystem::path> inputs,
                                   const std::filesystem::path& dataFolder) {
    if (IsStandardOutput(target)) {
        return {};
    }
    for (const std::filesystem::path& input : inputs) {
        if (IsSameFile(target, input)) {
            return "it is an input of the command";
        }
    }
    // Where the output would really go: links followed, as far as the path exists.
    std::error_code error;
    // weakly_canonical resolves the existing front of the path and keeps the rest lexically. On
    // error it gives an empty path, and the check below then lets the output through.
    const std::filesystem::path real = std::filesystem::weakly_canonical(target, error);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(dataFolder, error);
    if (real.empty() || folder.empty()) {
        return {};
    }
    const std::filesystem::path inFolder = real.lexically_relative(folder);
    // Example: with data folder /d, /d/x/y.ch gives x/y.ch, while /e/z.txt gives ../e/z.txt, which
    // is outside and allowed.
    if (inFolder.empty() || *inFolder.begin() == "..") {
        return {};
    }
    const std::string name = inFolder.filename().string();
    // topLevel holds only for a single component. So /d/history.sqlite-wal is refused but
    // /d/old/history.sqlite is not, while an archive is refused at any depth.
    const bool topLevel = std::distance(inFolder.begin(), inFolder.end()) == 1;
    if (topLevel && name.starts_with("history.sqlite")) {
        return "it is the history's catalogue in the data folder";
    }
    if (name.ends_with(".ch")) {
        return "it is an upload's archive in the data folder";
    }
    if (topLevel && name.ends_with(".txt")) {
        return "it is a saved log in the data folder";
    }
    return {};
}

} // namespace pelmar41
