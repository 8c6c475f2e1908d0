// Whether this user may open a device (a serial port) for reading and writing, asked of the
// system without opening it: opening a serial port can lower its modem lines, and a port list
// only wants to say which ports the user is kept out of.
#pragma once

#include <string>

namespace pelmar41 {

enum class DeviceAccess {
    Allowed,    // readable and writable by this user
    Denied,     // it exists, but this user may not open it for reading and writing
    Missing,    // no such file
    NotADevice, // a file or folder, no character device
};

// Asked with the effective user and groups, as an open would be.
[[nodiscard]] DeviceAccess CheckDeviceAccess(const std::string& device);

} // namespace pelmar41
