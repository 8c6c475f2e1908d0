/*
 * Builds the list of serial devices the scan tries, position i named COM(i+1), and keeps the
 * user's port choice. ScanPortList takes the caller's ports, else the environment variable's, else
 * the remembered setting's, else the system's ports sorted by ScanOrderKey, and cuts the list to
 * kMaxComPorts. RememberPorts and RememberedPorts keep the choice in QSettings under one key, and
 * CheckChosenPort judges a typed path before it is kept.
 */
#include "upload/link/PortNames.h"

#include "platform/DeviceAccess.h"
#include "upload/link/CommPort.h"

#include <QSerialPortInfo>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <tuple>

namespace pelmar41 {
namespace {

// USB and ACM adapters first (an interlock is nearly always on one), then the rest by name,
// numbers in numeric order.
std::tuple<int, std::string, long> ScanOrderKey(const std::string& name) {
    // rfind with position 0 only matches at the start, so this is a prefix test.
    const bool adapter = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
    // The stem is everything before the first digit; the number is parsed from there.
    const auto digits = name.find_first_of("0123456789");
    const std::string stem = name.substr(0, digits);
    // "ttyUSB1" gives (0, "ttyUSB", 1) and "ttyS10" gives (1, "ttyS", 10), so ttyS2 sorts before
    // ttyS10; a name without digits gets -1 and comes before numbered names of the same stem.
    const long number =
        digits == std::string::npos ? -1 : std::strtol(name.c_str() + digits, nullptr, 10);
    return {adapter ? 0 : 1, stem, number};
}

std::vector<std::string> ConfiguredPorts() {
    std::vector<std::string> ports;
    // A set variable replaces the setting entirely. Empty entries are skipped:
    // "/dev/ttyUSB0::/dev/ttyS0" gives two ports, and ":" gives none, so ScanPortList then falls
    // back to the system's ports.
    if (const char* env = std::getenv("PELMAR41_PORTS"); env != nullptr && *env != '\0') {
        std::istringstream list(env);
        for (std::string port; std::getline(list, port, ':');) {
            if (!port.empty()) {
                ports.push_back(port);
            }
        }
        return ports;
    }
    return RememberedPorts();
}

const QString kPortsKey = QStringLiteral("Upload/Ports");

} // namespace

std::vector<std::string> RememberedPorts() {
    std::vector<std::string> ports;
    const QSettings settings; // the program's own settings (organisation and name set at start)
    for (const QString& port : settings.value(kPortsKey).toStringList()) {
        if (!port.isEmpty()) {
            ports.push_back(port.toStdString());
        }
    }
    return ports;
}

void RememberPorts(const std::vector<std::string>& devices) {
    QSettings settings;
    // An empty choice removes the key, so RememberedPorts returns nothing and the scan falls back
    // to the system's ports.
    if (devices.empty()) {
        settings.remove(kPortsKey);
        return;
    }
    QStringList list;
    for (const std::string& device : devices) {
        list.append(QString::fromStdString(device));
    }
    settings.setValue(kPortsKey, list);
}

bool PortsFromEnvironment() {
    const char* env = std::getenv("PELMAR41_PORTS");
    return env != nullptr && *env != '\0';
}

PortNote CheckChosenPort(const std::string& device) {
    // Both path checks come before anything touches the file system.
    if (device.empty()) {
        return {false, "Type the port's device path, e.g. /dev/ttyUSB0."};
    }
    if (device.front() != '/') {
        return {false, "Give the port's whole device path, e.g. /dev/ttyUSB0."};
    }
    switch (CheckDeviceAccess(device)) {
    case DeviceAccess::Allowed:
        return {true, {}};
    case DeviceAccess::Denied:
        // Denied stays usable: only the note tells the agent, with the owning group from
        // AccessHint.
        return {true, "This user may not open " + device + ": " + AccessHint(device) + "."};
    case DeviceAccess::Missing:
        return {false, "There is no device " + device + " (is the adapter plugged in?)."};
    case DeviceAccess::NotADevice:
        return {false, device + " is no device: a serial port is a character device."};
    }
    // Reached only for a value outside the enumerators handled above.
    return {false, {}};
}

std::string ComPortName(std::size_t index) {
    return "COM" + std::to_string(index + 1);
}

std::vector<std::string> InScanOrder(std::vector<ListedPort> ports) {
    // stable_sort keeps the system's listing order among ports with equal keys.
    std::stable_sort(ports.begin(), ports.end(), [](const ListedPort& a, const ListedPort& b) {
        return ScanOrderKey(a.name) < ScanOrderKey(b.name);
    });
    std::vector<std::string> devices;
    devices.reserve(ports.size());
    for (ListedPort& port : ports) {
        devices.push_back(std::move(port.device));
    }
    return devices;
}

std::vector<std::string> SystemSerialPorts() {
    std::vector<ListedPort> listed;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        listed.push_back({info.portName().toStdString(), info.systemLocation().toStdString()});
    }
    return InScanOrder(std::move(listed));
}

// The first non-empty source wins; the sources are never merged.
std::vector<std::string> ScanPortList(const std::vector<std::string>& explicitPorts) {
    std::vector<std::string> ports = explicitPorts;
    if (ports.empty()) {
        ports = ConfiguredPorts();
    }
    if (ports.empty()) {
        ports = SystemSerialPorts();
    }
    // The first 31 are kept: of 40 ports, COM1..COM31 are scanned and the rest are dropped.
    if (ports.size() > kMaxComPorts) {
        ports.resize(kMaxComPorts);
    }
    return ports;
}

} // namespace pelmar41
