/*
 * Works out the mode bits for new files, archives and folders from one process-wide sharing switch
 * and the umask, which is read from /proc on every call.
 */
#include "platform/FileModes.h"

#include <atomic>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace pelmar41 {
namespace {

std::atomic<bool> g_shareWithGroup{false};

// Read, not set and set back: another thread may be making a file meanwhile.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // stoul skips the whitespace after the colon and reads the digits as octal.
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    // Without a Umask line, only group and other write are taken away.
    return S_IWGRP | S_IWOTH;
}

mode_t Choose(mode_t ownerOnly, mode_t group) {
    // Example: a shared new file under umask 077 gives (0600 | 0040) & ~077 = 0600, so the group
    // gets nothing.
    return (g_shareWithGroup.load() ? ownerOnly | group : ownerOnly) & ~CurrentUmask();
}

} // namespace

void SetShareWithGroup(bool share) {
    g_shareWithGroup.store(share);
}

bool SharesWithGroup() {
    return g_shareWithGroup.load();
}

mode_t NewFileMode() {
    return Choose(S_IRUSR | S_IWUSR, S_IRGRP);
}

mode_t ArchiveFileMode() {
    return Choose(S_IRUSR, S_IRGRP);
}

mode_t NewFolderMode() {
    return Choose(S_IRWXU, S_IRGRP | S_IXGRP);
}

} // namespace pelmar41
