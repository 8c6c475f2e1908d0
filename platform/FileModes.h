// The permissions of the files and folders the program makes. They hold a client's data: the
// owner alone reads them, unless the agent's setting shares them with the owner's group (read
// only). The umask may take more away, never add. A file that replaces one keeps that file's mode.
#pragma once

#include <sys/types.h>

namespace pelmar41 {

// The setting's key (QSettings): true shares files with the group.
inline constexpr const char* kShareWithGroupKey = "Files/ShareWithGroup";

void SetShareWithGroup(bool share);
bool SharesWithGroup();

// 0600, or 0640 when shared, less the umask.
mode_t NewFileMode();
// 0400, or 0440 when shared, less the umask: an archive is never written again.
mode_t ArchiveFileMode();
// 0700, or 0750 when shared, less the umask.
mode_t NewFolderMode();

} // namespace pelmar41
