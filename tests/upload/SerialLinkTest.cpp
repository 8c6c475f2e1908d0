// The serial link over real pseudo-terminals: the timed-read contract, hang-ups, open failures.
#include "upload/link/SerialLink.h"

#include "tests/upload/SimProcess.h"
#include "upload/link/CommPort.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pelmar41 {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(SerialLink, ReadEndsAfterNBytesOrSilenceWithWhatArrived) {
    test::SilentPort port;
    SerialLink link;
    ASSERT_TRUE(link.Open(port.Port()).ok);
    ASSERT_TRUE(test::WaitFor([&] { return port.HeldOpen(); }, 10));

    std::array<std::uint8_t, 39> buf{};
    port.Send("0123456789");
    ReadResult r = link.ReadTimed(buf.data(), 10);
    EXPECT_EQ(r.end, ReadEnd::Complete);
    EXPECT_EQ(r.count, 10u);

    // A short block: the read returns once the line has been quiet for the interval.
    port.Send("abc");
    auto start = Clock::now();
    r = link.ReadTimed(buf.data(), 39);
    EXPECT_EQ(r.end, ReadEnd::TimedOut);
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 3), "abc");
    EXPECT_GE(Clock::now() - start, 100ms);

    // Nothing at all: the total time-out of n + 500 ms.
    start = Clock::now();
    r = link.ReadTimed(buf.data(), 35);
    EXPECT_EQ(r.end, ReadEnd::TimedOut);
    EXPECT_EQ(r.count, 0u);
    EXPECT_GE(Clock::now() - start, 535ms);
    EXPECT_LT(Clock::now() - start, 10s);
}

TEST(SerialLink, BytesPassUntranslated) {
    test::SilentPort port;
    SerialLink link;
    ASSERT_TRUE(link.Open(port.Port()).ok);
    ASSERT_TRUE(test::WaitFor([&] { return port.HeldOpen(); }, 10));
    const std::string bytes("\r\n\x11\x13\x03\x7f\x00\xff\x1a\x04Z", 11);
    port.Send(bytes);
    std::array<std::uint8_t, 11> buf{};
    const ReadResult r = link.ReadTimed(buf.data(), buf.size());
    ASSERT_EQ(r.count, bytes.size());
    EXPECT_EQ(std::string(buf.begin(), buf.end()), bytes);
}

// A read of this many bytes waits a minute for them: a read that returns well before that was
// ended by what the test did, not by its time-out.
constexpr std::size_t kMinuteRead = 60000;
constexpr auto kWellBeforeTheTimeOut = 30s;

TEST(SerialLink, HangUpEndsTheReadAndEveryLaterOne) {
    test::SilentPort port;
    SerialLink link;
    ASSERT_TRUE(link.Open(port.Port()).ok);
    ASSERT_TRUE(test::WaitFor([&] { return port.HeldOpen(); }, 10));
    std::thread hangUp([&] {
        std::this_thread::sleep_for(50ms); // most likely while the read below waits
        port.HangUp();
    });
    std::vector<std::uint8_t> buf(kMinuteRead);
    const auto start = Clock::now();
    EXPECT_EQ(link.ReadTimed(buf.data(), buf.size()).end, ReadEnd::PortDead);
    hangUp.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(link.ReadTimed(buf.data(), buf.size()).end, ReadEnd::PortDead);
    }
    EXPECT_LT(Clock::now() - start, kWellBeforeTheTimeOut); // dead reads return at once
    EXPECT_TRUE(link.Close());
}

TEST(SerialLink, InterruptEndsAWaitingReadAndEveryOneUntilCleared) {
    test::SilentPort port;
    SerialLink link;
    ASSERT_TRUE(link.Open(port.Port()).ok);
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms); // most likely while the read below waits
        link.Interrupt();
    });
    std::vector<std::uint8_t> buf(kMinuteRead);
    const auto start = Clock::now();
    EXPECT_EQ(link.ReadTimed(buf.data(), buf.size()).end, ReadEnd::TimedOut);
    stopper.join();
    EXPECT_EQ(link.ReadTimed(buf.data(), buf.size()).end, ReadEnd::TimedOut);
    EXPECT_LT(Clock::now() - start, kWellBeforeTheTimeOut);
    link.ClearInterrupt();
    port.Send("xy");
    const ReadResult r = link.ReadTimed(buf.data(), 2);
    EXPECT_EQ(r.end, ReadEnd::Complete);
    EXPECT_EQ(r.count, 2u);
}

TEST(SerialLink, OpenFailuresSayWhy) {
    test::TempFolder folder;
    const std::string plainFile = folder.Path() + "/not-a-port";
    std::ofstream(plainFile) << "x";
    test::SilentPort port;
    SerialLink holder;
    ASSERT_TRUE(holder.Open(port.Port()).ok);

    struct Case {
        std::string device;
        std::string reason;
    };
    const Case cases[] = {
        {folder.Path() + "/ttyNone", "no such port"},
        {plainFile, "not a serial port"},
        {port.Port(), "in use by another program"},
    };
    for (const Case& c : cases) {
        SerialLink link;
        const OpenResult r = link.Open(c.device);
        EXPECT_FALSE(r.ok) << c.device;
        EXPECT_EQ(r.reason, c.reason) << c.device;
        EXPECT_FALSE(link.IsOpen());
        EXPECT_EQ(link.ReadTimed(nullptr, 0).end, ReadEnd::PortDead);
    }
}

TEST(CommPort, OpeningAnotherPortClosesTheFirstAndFailureHoldsNone) {
    test::SilentPort first;
    test::SilentPort second;
    ASSERT_TRUE(OpenCommPort(first.Port()).ok);
    ASSERT_TRUE(test::WaitFor([&] { return first.HeldOpen(); }, 10));
    ASSERT_TRUE(OpenCommPort(second.Port()).ok);
    EXPECT_TRUE(test::WaitFor([&] { return !first.HeldOpen(); }, 10));
    EXPECT_FALSE(OpenCommPort("/nonexistent/ttyS99").ok);
    EXPECT_FALSE(g_hComm.IsOpen());
    EXPECT_TRUE(test::WaitFor([&] { return !second.HeldOpen(); }, 10));
}

// A port of a user group names the group to join; a port of root's group is the administrator's,
// and joining root's group is never advised.
TEST(CommPort, AccessHintNamesTheOwningGroupUnlessItIsRoot) {
    char folder[] = "/tmp/pelmar41-port-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string port = std::string(folder) + "/ttyUSB9";
    std::ofstream(port).put('\n');
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    ASSERT_EQ(::chown(port.c_str(), static_cast<uid_t>(-1), dialout->gr_gid), 0);
    struct Case {
        std::string port;
        std::string said;
        std::string neverSaid;
    };
    const Case cases[] = {
        {port, "join the group 'dialout'", "administrator"},
        {"/dev/null", "reserved for the administrator", "usermod"},
    };
    for (const Case& test : cases) {
        const std::string hint = AccessHint(test.port);
        EXPECT_NE(hint.find(test.said), std::string::npos) << hint;
        EXPECT_EQ(hint.find(test.neverSaid), std::string::npos) << hint;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace pelmar41
