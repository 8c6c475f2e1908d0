#include "platform/OutputTarget.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pelmar41 {

std::string OutputTargetProblem(const std::filesystem::path& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return {};
    }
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
    return std::filesystem::absolute(first).lexically_normal() ==
           std::filesystem::absolute(second).lexically_normal();
}

} // namespace pelmar41
