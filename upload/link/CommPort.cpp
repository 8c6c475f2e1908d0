#include "upload/link/CommPort.h"

#include "platform/UserIdentity.h"

namespace pelmar41 {

SerialLink g_hComm;

OpenResult OpenCommPort(const std::string& device) {
    return g_hComm.Open(device);
}

std::string AccessHint(const std::string& device) {
    std::string group = "dialout";
    if (const std::optional<FileGroup> owner = GroupOwning(device)) {
        if (owner->administrators) {
            // Joining root's group is no advice to give: the port is not meant for users.
            return "the port is reserved for the administrator (it belongs to the group 'root')";
        }
        if (!owner->name.empty()) {
            group = owner->name;
        }
    }
    return "the user may need to join the group '" + group +
           "' that owns the serial ports (sudo usermod -aG " + group + " $USER, then log in again)";
}

} // namespace pelmar41
