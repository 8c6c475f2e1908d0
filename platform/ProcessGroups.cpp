/*
 * Wraps setpgid, so a process leads a group numbered by its own pid, and kill with a negated id,
 * which signals that whole group.
 */
#include "platform/ProcessGroups.h"

#include <csignal>
#include <unistd.h>

namespace pelmar41 {

void LeadOwnProcessGroup() {
    ::setpgid(0, 0);
}

void MakeProcessGroupLeader(std::int64_t process) {
    const auto id = static_cast<pid_t>(process);
    ::setpgid(id, id);
}

void KillProcessGroup(std::int64_t group) {
    ::kill(-static_cast<pid_t>(group), SIGKILL);
}

} // namespace pelmar41
