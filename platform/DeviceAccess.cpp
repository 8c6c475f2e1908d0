/*
 * Sorts a path with stat, then asks faccessat with AT_EACCESS for read and write under the
 * effective IDs.
 */
#include "platform/DeviceAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar41 {

DeviceAccess CheckDeviceAccess(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) {
        // Only EACCES counts as Denied; any other stat error, such as ENOENT, reads as Missing.
        return errno == EACCES ? DeviceAccess::Denied : DeviceAccess::Missing;
    }
    if (!S_ISCHR(info.st_mode)) {
        return DeviceAccess::NotADevice;
    }
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
        return DeviceAccess::Allowed;
    }
    return DeviceAccess::Denied;
}

} // namespace pelmar41
