/*
 * Looks up names in the system user and group databases with the reentrant calls, each into a
 * 4096-byte buffer. A failed lookup falls back to $USER or leaves the group name empty.
 */
#include "platform/UserIdentity.h"

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pelmar41 {

std::string CurrentLoginName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // Asks about the effective user, not the real one; on a failure or an absent entry the
    // environment is used.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return found->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::optional<FileGroup> GroupOwning(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    FileGroup owner;
    // Group id 0 marks the super-user's group even when no name is found for it.
    owner.administrators = info.st_gid == 0;
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        owner.name = found->gr_name;
    }
    return owner;
}

} // namespace pelmar41
