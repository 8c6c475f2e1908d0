#include "upload/link/CommPort.h"

#include <grp.h>
#include <sys/stat.h>
#include <vector>

namespace pelmar41 {

SerialLink g_hComm;

OpenResult OpenCommPort(const std::string& device) {
    return g_hComm.Open(device);
}

std::string AccessHint(const std::string& device) {
    std::string group = "dialout";
    struct stat info {};
    if (::stat(device.c_str(), &info) == 0) {
        if (info.st_gid == 0) {
            // Joining root's group is no advice to give: the port is not meant for users.
            return "the port is reserved for the administrator (it belongs to the group 'root')";
        }
        std::vector<char> buffer(4096);
        struct group entry {};
        struct group* found = nullptr;
        if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr) {
            group = found->gr_name;
        }
    }
    return "the user may need to join the group '" + group +
           "' that owns the serial ports (sudo usermod -aG " + group + " $USER, then log in again)";
}

} // namespace pelmar41
