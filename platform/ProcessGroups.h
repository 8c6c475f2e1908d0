// Helper programs (LibreOffice) in a process group of their own, so that what they start ends
// with them.
#pragma once

#include <cstdint>

namespace pelmar41 {

// Called in a new child process before it runs its program: the child leads a group of its own.
void LeadOwnProcessGroup();
// The same, from the parent for its child `process` (whichever of the two comes first).
void MakeProcessGroupLeader(std::int64_t process);
// Kills every process of the group `group` (SIGKILL).
void KillProcessGroup(std::int64_t group);

} // namespace pelmar41
