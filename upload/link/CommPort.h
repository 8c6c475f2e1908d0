// The one process-wide serial port of the upload (only one port is open at any time).
#pragma once

#include "upload/link/SerialLink.h"

#include <string>

namespace pelmar41 {

extern SerialLink g_hComm;

// Closes the port g_hComm holds, if any, then opens the device with the interlock's line
// settings. On failure no port is held.
OpenResult OpenCommPort(const std::string& device);

// The hint for a port that exists but may not be opened: which group owns it.
std::string AccessHint(const std::string& device);

} // namespace pelmar41
