// Whether this user may open a device, asked without opening it: a pseudo-terminal of its own,
// a missing path, a plain file, and a terminal of another user (asked by a child process that
// has become the unprivileged user "nobody", when the tests run as root).
#include "platform/DeviceAccess.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

// A pseudo-terminal pair held open while it lives; Device() is its terminal side.
class PseudoTerminal {
public:
    PseudoTerminal() : m_master(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            m_device = ::ptsname(m_master);
        }
    }
    ~PseudoTerminal() {
        if (m_master >= 0) {
            ::close(m_master);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& Device() const { return m_device; }

private:
    int m_master;
    std::string m_device;
};

TEST(DeviceAccess, TellsAPortOfOurOwnFromAMissingOneAndAPlainFile) {
    const PseudoTerminal terminal;
    ASSERT_FALSE(terminal.Device().empty());
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("pelmar41-access-" + std::to_string(::getpid()));
    std::ofstream(file) << "not a port";
    const struct {
        std::string device;
        DeviceAccess access;
    } cases[] = {
        {terminal.Device(), DeviceAccess::Allowed},
        {"/nonexistent/ttyUSB0", DeviceAccess::Missing},
        {file.string(), DeviceAccess::NotADevice},
        {"/tmp", DeviceAccess::NotADevice},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckDeviceAccess(c.device), c.access) << c.device;
    }
    std::filesystem::remove(file);
}

// Another user's terminal (mode 0620, owner root) is one "nobody" may not open for writing.
TEST(DeviceAccess, AnotherUsersPortIsDenied) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "needs root to ask as the user nobody";
    }
    const PseudoTerminal terminal;
    ASSERT_FALSE(terminal.Device().empty());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
                             ::setuid(nobody->pw_uid) == 0;
        ::_exit(!dropped                                                       ? 2
                : CheckDeviceAccess(terminal.Device()) == DeviceAccess::Denied ? 0
                                                                               : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the child could not become nobody; 1: not denied";
}

} // namespace
} // namespace pelmar41
