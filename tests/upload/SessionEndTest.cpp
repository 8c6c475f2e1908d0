// How a download ends, in process: the session over a scripted byte source with a clock the test
// moves, so silence, the wait for a first record, a dead port, Stop Upload and a scan that finds
// nothing are decided on the session's own clock, with no real wait.
#include "tests/upload/UploadFixture.h"
#include "upload/link/SessionClock.h"
#include "upload/protocol/BufferByteSource.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace pelmar41 {
namespace {

using std::chrono::milliseconds;

// Time moves only when the session waits or reads.
class FakeClock final : public IClock {
public:
    TimePoint Now() override { return m_now; }
    bool WaitFor(std::unique_lock<std::mutex>& /*lock*/, std::condition_variable& /*wake*/,
                 milliseconds duration, const std::function<bool()>& done) override {
        if (!done()) {
            m_now += duration;
        }
        return done();
    }
    void Advance(milliseconds duration) { m_now += duration; }

private:
    TimePoint m_now{};
};

// One device on one port name; the line plays a script. A read that times out costs the line's
// 100 ms of silence, a complete one the time its bytes take at 115200 baud (rounded up).
class ScriptedPort final : public IPortOpener, public IByteSource {
public:
    ScriptedPort(FakeClock& clock, BufferByteSource::AtEnd atEnd) : m_clock(clock), m_line(atEnd) {}

    BufferByteSource& Line() { return m_line; }
    // Called before the read with this number (1 = the scan's read of the banner).
    void OnRead(int number, std::function<void()> action) {
        m_actionRead = number;
        m_action = std::move(action);
    }

    OpenResult Open(const std::string& device) override {
        if (device != kDevice) {
            return {false, ENOENT, "no such device"};
        }
        return {true, 0, {}};
    }
    IByteSource& Source() override { return *this; }
    bool Close() override { return true; }
    void Interrupt() override { m_interrupted = true; }
    void ClearInterrupt() override { m_interrupted = false; }

    ReadResult ReadTimed(std::uint8_t* buf, std::size_t n) override {
        if (++m_reads == m_actionRead && m_action) {
            m_action();
        }
        if (m_interrupted) {
            return {0, ReadEnd::TimedOut};
        }
        const ReadResult read = m_line.ReadTimed(buf, n);
        m_clock.Advance(read.end == ReadEnd::Complete ? milliseconds(n / 10 + 1)
                                                      : milliseconds(100));
        return read;
    }

    static constexpr const char* kDevice = "/dev/scripted0";

private:
    FakeClock& m_clock;
    BufferByteSource m_line;
    int m_reads = 0;
    int m_actionRead = 0;
    std::function<void()> m_action;
    bool m_interrupted = false;
};

std::string Banner() {
    return "A" + std::string(32, ' ') + "\r\n";
}
std::string Header() {
    return "C INTERLOCK S/N: P41A00000012345\r\n";
}
std::string Event(int second) {
    std::string record = "Z2025-03-14 08:15:" + std::string(second < 10 ? "0" : "") +
                         std::to_string(second) + " PT  0.0230+23.5";
    return record + "  \n";
}

TEST(SessionEnd, EachEndConditionOnTheSessionsOwnClock) {
    enum class Ending { Silent, Dead, StopAtRead };
    struct Case {
        const char* what;
        const char* port; // scanned
        bool header;
        int events;
        Ending ending;
        int stopAtRead; // for StopAtRead: the read before which Stop Upload is chosen
        UploadEnd end;
        std::int32_t records;
        milliseconds leastElapsed; // on the fake clock, from the start
        std::int32_t maxRecords = 2000000;
    };
    const Case cases[] = {
        {"the line falls silent after the records", ScriptedPort::kDevice, true, 3, Ending::Silent,
         0, UploadEnd::Silence, 3, milliseconds(1000 + 3000)},
        {"the device answers but sends no record", ScriptedPort::kDevice, false, 0, Ending::Silent,
         0, UploadEnd::NoRecord, 0, milliseconds(10000)},
        // A line that is gone ends the wait after the banner: nothing more can come.
        {"the port goes dead after a record", ScriptedPort::kDevice, true, 1, Ending::Dead, 0,
         UploadEnd::PortDead, 1, milliseconds(0)},
        {"Stop Upload during the records", ScriptedPort::kDevice, true, 5, Ending::StopAtRead, 4,
         UploadEnd::Stopped, 2, milliseconds(1000)},
        {"no device on the port scanned", "/dev/nothing-here", true, 1, Ending::Silent, 0,
         UploadEnd::NoDevice, 0, milliseconds(0)},
        // The limit counts event records; the download ends at once, the line still sending.
        {"the record limit is reached", ScriptedPort::kDevice, true, 6, Ending::Silent, 0,
         UploadEnd::Limit, 4, milliseconds(1000), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock;
        const IClock::TimePoint start = clock.Now();
        ScriptedPort port(clock, c.ending == Ending::Dead ? BufferByteSource::AtEnd::PortDead
                                                          : BufferByteSource::AtEnd::Silent);
        port.Line().Append(Banner());
        if (c.header) {
            port.Line().Append(Header());
        }
        for (int i = 0; i < c.events; ++i) {
            if (c.ending == Ending::StopAtRead && i == 2) {
                // The line falls silent after two records, for two reads: the wait after the
                // banner reads up to here (reads 2 and 3), the download takes these records from
                // the program's buffer and reads the port again at read 4.
                port.Line().AppendPause();
                port.Line().AppendPause();
            }
            port.Line().Append(Event(i));
        }
        UploadSession session(port, clock);
        if (c.ending == Ending::StopAtRead) {
            port.OnRead(c.stopAtRead, [&session] { session.Stop(); });
        }
        UploadOptions options;
        options.ports = {c.port};
        options.passes = 1;
        options.maxRecords = c.maxRecords;
        test::RecordingObserver observer;
        ASSERT_TRUE(session.Start(options, observer));
        session.Wait();

        const std::optional<UploadOutcome> outcome = observer.Outcome();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->end, c.end);
        EXPECT_EQ(outcome->records, c.records);
        EXPECT_EQ(test::CountLines(observer.Text(), 'Z'), c.records);
        EXPECT_GE(clock.Now() - start, c.leastElapsed);
        // The session decides on its clock alone: a silent line ends within a few reads of the
        // silence, not after the first-record wait.
        if (c.end == UploadEnd::PortDead) {
            EXPECT_LT(clock.Now() - start, milliseconds(1000));
        }
        if (c.end == UploadEnd::Silence) {
            EXPECT_LT(clock.Now() - start, milliseconds(1000 + 3000 + 500));
        }
        if (c.end == UploadEnd::Limit) { // without waiting for the line to fall silent
            EXPECT_LT(clock.Now() - start, milliseconds(1000 + 3000));
        }
    }
}

} // namespace
} // namespace pelmar41
