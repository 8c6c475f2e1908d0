// Which devices the scan tries as COM1, COM2, ...: the system's ports with the adapters first and
// numbers in numeric order, and the precedence of the ports named on the command line, in
// PELMAR41_PORTS, in the setting Upload/Ports and by the system; never more than 31.
#include "upload/link/PortNames.h"

#include <QSettings>
#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

// The ACM and then the USB adapters come before the other ports, the rest follow by name (AMA
// before S), and digits compare as numbers, so ACM2 sorts before ACM10 and S2 before S10.
TEST(ScanPorts, AdaptersFirstThenByNameWithNumbersInNumericOrder) {
    // The names are given out of order, so the expected list can only come from the sorting.
    std::vector<ListedPort> listed;
    for (const char* name : {"ttyS10", "ttyS2", "ttyUSB1", "ttyS0", "ttyACM0", "ttyAMA0", "ttyUSB0",
                             "ttyACM10", "ttyACM2"}) {
        listed.push_back({name, std::string("/dev/") + name});
    }
    EXPECT_EQ(InScanOrder(listed),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyACM2", "/dev/ttyACM10",
                                        "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyAMA0",
                                        "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10"}));
}

// n device paths named after where they come from: "/dev/env0", "/dev/env1", ...
std::vector<std::string> Named(const std::string& source, int n) {
    std::vector<std::string> ports;
    for (int i = 0; i < n; ++i) {
        ports.push_back("/dev/" + source + std::to_string(i));
    }
    return ports;
}

// Joins paths the way PELMAR41_PORTS lists them: {"/dev/a", "/dev/b"} becomes "/dev/a:/dev/b", and
// an empty list gives "".
std::string Joined(const std::vector<std::string>& ports) {
    std::string text;
    for (const std::string& port : ports) {
        // A separator goes only between entries, so there is none before the first path.
        text += (text.empty() ? "" : ":") + port;
    }
    return text;
}

class ScanPortSources : public testing::Test {
protected:
    // Runs once after the whole test, so a variable or setting left by the last case cannot reach
    // later tests.
    void TearDown() override {
        ::unsetenv("PELMAR41_PORTS");
        QSettings().remove(QStringLiteral("Upload/Ports"));
    }
    static void SetSetting(const std::vector<std::string>& ports) {
        QStringList list;
        for (const std::string& port : ports) {
            list.append(QString::fromStdString(port));
        }
        QSettings().setValue(QStringLiteral("Upload/Ports"), list);
    }
};

TEST_F(ScanPortSources, CommandLineThenVariableThenSettingThenSystem) {
    struct Case {
        const char* what;
        std::vector<std::string> commandLine;
        const char* variable; // null: unset
        std::vector<std::string> setting;
        std::vector<std::string> expected;
    };
    // The expected system list is read the same way the scan reads it, cut to its first 31
    // entries; std::min keeps a list shorter than 31, or empty, whole.
    const std::vector<std::string> system = SystemSerialPorts();
    const std::vector<std::string> first31System(
        system.begin(), system.begin() + std::min<std::size_t>(31, system.size()));
    // "/dev/env0::/dev/env1" expects just env0 and env1, so the empty entry between the two colons
    // is skipped, and an empty variable falls through to the setting.
    const Case cases[] = {
        {"command line over all", Named("cli", 2), "/dev/env0", Named("set", 2), Named("cli", 2)},
        {"variable over the setting", {}, "/dev/env0::/dev/env1", Named("set", 2), Named("env", 2)},
        {"an empty variable counts as unset", {}, "", Named("set", 2), Named("set", 2)},
        {"setting over the system", {}, nullptr, Named("set", 3), Named("set", 3)},
        {"the system's ports last", {}, nullptr, {}, first31System},
        {"at most 31 from the command line", Named("cli", 40), nullptr, {}, Named("cli", 31)},
        {"at most 31 from the setting", {}, nullptr, Named("set", 35), Named("set", 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets or unsets the variable itself, because TearDown runs only after the last
        // case.
        if (c.variable != nullptr) {
            ::setenv("PELMAR41_PORTS", c.variable, 1);
        } else {
            ::unsetenv("PELMAR41_PORTS");
        }
        // An empty setting is removed, not stored as an empty list, so the case falls through to
        // the system's ports.
        if (c.setting.empty()) {
            QSettings().remove(QStringLiteral("Upload/Ports"));
        } else {
            SetSetting(c.setting);
        }
        EXPECT_EQ(ScanPortList(c.commandLine), c.expected);
    }
    // At most 31 from the variable too.
    ::setenv("PELMAR41_PORTS", Joined(Named("env", 33)).c_str(), 1);
    EXPECT_EQ(ScanPortList({}), Named("env", 31));
}

} // namespace
} // namespace pelmar41
