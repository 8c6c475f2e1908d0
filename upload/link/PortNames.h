// Which device each port name "COM1".."COM31" of the scan stands for: the ports named on the
// command line, else those of the environment variable PELMAR41_PORTS (colon-separated) or the
// setting Upload/Ports, else the serial ports the system lists (USB and ACM adapters first, then
// ttyS0, ttyS1, ...). Pseudo-terminals never appear in the system's list, so tests name them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pelmar41 {

inline constexpr std::size_t kMaxComPorts = 31;

// "COM%d" of the position in the scan list (0 -> "COM1").
std::string ComPortName(std::size_t index);

// A serial port as the system lists it: its name ("ttyUSB0") and its device path.
struct ListedPort {
    std::string name;
    std::string device;
};

// The devices of the listed ports in scan order: USB and ACM adapters first, then the rest by
// name, numbers in numeric order (ttyS2 before ttyS10).
std::vector<std::string> InScanOrder(std::vector<ListedPort> ports);

// The serial ports the system lists, in scan order.
std::vector<std::string> SystemSerialPorts();

// The ports the agent chose to search (the setting Upload/Ports; empty: the system's ports).
std::vector<std::string> RememberedPorts();
// Keeps the choice for the next searches and the next starts; empty forgets it.
void RememberPorts(const std::vector<std::string>& devices);
// Whether the environment variable PELMAR41_PORTS names the ports (it wins over the setting).
bool PortsFromEnvironment();

// What the port choice says of a device path: whether it can be searched, and what to tell the
// agent about it ("" when nothing). A port this user may not open can still be chosen (the group
// may be joined later): only its note says so.
struct PortNote {
    bool usable = false;
    std::string text;
};
PortNote CheckChosenPort(const std::string& device);

// The scan list (at most kMaxComPorts devices): explicit when given, else configured, else the
// system's ports.
std::vector<std::string> ScanPortList(const std::vector<std::string>& explicitPorts);

} // namespace pelmar41
