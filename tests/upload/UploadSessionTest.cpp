// Upload sessions against interlock-sim on real pseudo-terminals: the scan, the download and its
// ends, faults on the line, and a second upload refused.
#include "tests/upload/UploadFixture.h"
#include "tools/SimLog.h"
#include "upload/link/CommPort.h"
#include "upload/link/SerialLink.h"
#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/BufferByteSource.h"
#include "upload/protocol/LogSink.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace pelmar41 {
namespace {

using test::RecordingObserver;
using test::SimProcess;

// Device records and the lines the program shows for them in "%" and "C", written out by hand.
struct KnownRecord {
    const char* record;
    const char* shown;
};
const KnownRecord kKnownRecords[] = {
    {"Z2025-01-03 07:10:00 PT  0.0000+20.0", "Z2025-01-03 07:10:00 PT 0.000% +20.0C"},
    {"Z2025-01-03 07:12:30 TF  0.0456+23.5", "Z2025-01-03 07:12:30 TF 0.005% +23.5C"},
    {"Z2025-01-03 07:15:00 PR  0.0049+20.0", "Z2025-01-03 07:15:00 PR 0.000% +20.0C"},
    {"Z2025-01-04 18:00:00 BP  0.0050+20.0", "Z2025-01-04 18:00:00 BP 0.001% +20.0C"},
    {"Z2025-01-31 23:59:59 RF  1.2345-05.0", "Z2025-01-31 23:59:59 RF 0.123% -05.0C"},
    {"Z2025-02-01 00:00:00 RR  9.9996+44.9", "Z2025-02-01 00:00:00 RR 1.000% +44.9C"},
    {"Z2025-02-01 06:01:00 RH  0.0000-40.0", "Z2025-02-01 06:01:00 RH 0.000% -40.0C"},
    {"Z2025-02-02 10:00:00 BV  0.2500+31.2", "Z2025-02-02 10:00:00 BV 0.025% +31.2C"},
    {"Z2025-02-02 10:05:00 NP  0.0000+00.0", "Z2025-02-02 10:05:00 NP 0.000% +00.0C"},
    {"Z2025-02-14 12:00:00 OR  0.1000+18.5", "Z2025-02-14 12:00:00 OR 0.010% +18.5C"},
    {"Z2025-02-28 08:30:00 LO  0.0999+19.9", "Z2025-02-28 08:30:00 LO 0.010% +19.9C"},
    {"Z2025-03-01 09:00:00 XX  0.0000+20.0", "Z2025-03-01 09:00:00 XX 0.000% +20.0C"},
};
constexpr std::int32_t kKnownRecordCount = std::size(kKnownRecords);
constexpr std::int32_t kKnownUnrecognised = 1; // the code XX
const std::string kShownBanner = "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\n";
const std::string kShownHeader = "C INTERLOCK S/N: P41A00000012345\r\n";

// The known records as a file for interlock-sim --records.
std::string KnownRecordsFile(const test::TempFolder& folder) {
    const std::string path = folder.Path() + "/known-records.txt";
    std::ofstream out(path, std::ios::binary);
    for (const KnownRecord& known : kKnownRecords) {
        out << known.record << "\n";
    }
    return path;
}

// The whole log the program shows for the known records.
std::string KnownLog() {
    std::string log = kShownBanner + kShownHeader;
    for (const KnownRecord& known : kKnownRecords) {
        log += std::string(known.shown) + "\r\n";
    }
    return log;
}

std::vector<std::string> EventLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while ((pos = text.find("\nZ", pos)) != std::string::npos) {
        ++pos;
        lines.push_back(text.substr(pos, text.find('\r', pos) - pos));
    }
    return lines;
}

TEST(UploadSession, DeviceBehindTheThirdPortWithTheFirstTwoAbsent) {
    const test::TempFolder folder;
    SimProcess sim(test::SimArgs({"--records", KnownRecordsFile(folder)}));
    RecordingObserver observer;
    LogSnapshot::Replace("A log of an earlier upload\r\n", "P41A00000099999");
    const UploadOutcome outcome = test::RunUpload(
        test::QuickOptions({"/nonexistent/ttyUSB0", "/nonexistent/ttyUSB1", sim.Port()}), observer);

    EXPECT_EQ(outcome.end, UploadEnd::Silence);
    EXPECT_EQ(outcome.port, "COM3 (" + sim.Port() + ")");
    EXPECT_EQ(outcome.records, kKnownRecordCount);
    EXPECT_EQ(outcome.unrecognised, kKnownUnrecognised);
    EXPECT_EQ(observer.LastRecords(), kKnownRecordCount); // the progress counts as the end message
    EXPECT_TRUE(outcome.headerReceived);
    EXPECT_EQ(outcome.serialNo, "P41A00000012345");
    EXPECT_EQ(outcome.tables->recordCount, kKnownRecordCount);
    // The whole upload, byte for byte.
    const std::string expected = KnownLog();
    EXPECT_EQ(observer.Text(), expected);
    // The upload started a new log: nothing of the earlier one is left in it.
    EXPECT_EQ(g_strLogText.Copy(), expected);
    EXPECT_EQ(g_strSerialNo.Copy(), "P41A00000012345");
    EXPECT_EQ(outcome.Message().substr(0, outcome.Message().find('\n')),
              "Upload finished (the device went quiet): " + std::to_string(kKnownRecordCount) +
                  " records received, " + std::to_string(kKnownUnrecognised) + " not recognised.");
    // The search ends once the banner is shown, before any record.
    EXPECT_EQ(observer.TextAtSearchEnd(), kShownBanner);
    EXPECT_FALSE(g_hComm.IsOpen());
    EXPECT_EQ(sim.Wait(30), 0); // the simulator saw the port closed
}

// A device that is not ready on the first pass is found on a later one: switched on late (it
// answers only once the scan has begun its second pass), or first answering with noise of any
// length (stale input that the next open must not read) and then with its identification block.
TEST(UploadSession, DeviceNotReadyAtFirstIsFoundInALaterPass) {
    struct Case {
        const char* what;
        std::vector<std::string> simArgs;
        bool switchedOnLate;
        std::int32_t records;
    };
    const Case cases[] = {
        {"switched on late", {"--hold-banner", "--count", "5", "--fast"}, true, 5},
        {"1 byte of noise", {"--noise", "1", "--count", "8", "--fast"}, false, 8},
        {"35 bytes of noise", {"--noise", "35", "--count", "8", "--fast"}, false, 8},
        {"100 bytes of noise", {"--noise", "100", "--count", "8", "--fast"}, false, 8},
        {"5000 bytes of noise", {"--noise", "5000", "--count", "8", "--fast"}, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimProcess sim(test::SimArgs(c.simArgs));
        RecordingObserver observer;
        UploadSession session(SerialPortOpener(), SteadyClock());
        ASSERT_TRUE(
            session.Start(test::QuickOptions({"/nonexistent/ttyS0", sim.Port()}), observer));
        if (c.switchedOnLate) {
            ASSERT_TRUE(test::WaitFor([&] { return observer.LastPass() >= 2; }, 60));
            sim.Release();
        }
        ASSERT_TRUE(test::WaitFor([&] { return observer.Outcome().has_value(); }, 60));
        session.Wait();
        const UploadOutcome outcome = *observer.Outcome();
        EXPECT_EQ(outcome.end, UploadEnd::Silence) << outcome.Message();
        EXPECT_EQ(outcome.port, "COM2 (" + sim.Port() + ")");
        EXPECT_EQ(outcome.records, c.records);
        EXPECT_EQ(observer.TextAtSearchEnd(), sim::Banner(false));
        EXPECT_GT(observer.LastPass(), 1);
    }
}

TEST(UploadSession, LowerCaseBannerAndAbsentPortsEndTheSearchWithNoPortOpen) {
    SimProcess sim(test::SimArgs({"--lowercase-banner"}));
    test::SilentPort silent;
    RecordingObserver observer;
    const std::size_t logBefore = g_strLogText.Size();
    UploadOptions options = test::QuickOptions({"/nonexistent/ttyACM0", silent.Port(), sim.Port()});
    options.passes = 2;
    const UploadOutcome outcome = test::RunUpload(options, observer);
    EXPECT_EQ(outcome.end, UploadEnd::NoDevice);
    EXPECT_FALSE(outcome.DeviceFound());
    EXPECT_EQ(outcome.portsScanned, 3u);
    EXPECT_TRUE(observer.SearchEnded());
    EXPECT_EQ(observer.LastPass(), 2);
    EXPECT_EQ(g_strLogText.Size(), logBefore);
    EXPECT_FALSE(g_hComm.IsOpen());
    EXPECT_FALSE(silent.HeldOpen());
    // The message names the ports tried and what to check.
    const std::string ports =
        "COM1 (/nonexistent/ttyACM0), COM2 (" + silent.Port() + "), COM3 (" + sim.Port() + ")";
    EXPECT_NE(outcome.Message().find("No device answered on 3 ports: " + ports + "."),
              std::string::npos)
        << outcome.Message();
    // No port was kept from this user: no word of groups.
    EXPECT_EQ(outcome.Message().find("dialout"), std::string::npos) << outcome.Message();
    EXPECT_FALSE(outcome.accessDenied);
    EXPECT_EQ(outcome.StatusText(), "No device found on " + ports + ": check the cable");
    // Each port with why it gave nothing, for the no-device dialog.
    ASSERT_EQ(outcome.portResults.size(), 3u);
    const std::string devices[] = {"/nonexistent/ttyACM0", silent.Port(), sim.Port()};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outcome.portResults[i].device, devices[i]);
        EXPECT_EQ(outcome.portResults[i].label, outcome.portsTried[i]);
        EXPECT_FALSE(outcome.portResults[i].denied);
    }
    EXPECT_TRUE(outcome.portResults[0].result.starts_with("cannot open: "))
        << outcome.portResults[0].result;
    EXPECT_EQ(outcome.portResults[1].result, "opened, but no device answered");
    // The simulator's port says what its last pass found (it may be gone by then).
    EXPECT_NE(outcome.portResults[2].result, "not tried");
}

TEST(UploadSession, HangUpKeepsTheRecordsBeforeItAndEndsTheDownload) {
    SimProcess sim(test::SimArgs({"--count", "100", "--hangup-after", "20"}));
    RecordingObserver observer;
    UploadOptions options = test::QuickOptions({sim.Port()});
    options.silence = std::chrono::milliseconds(30000); // only the hang-up may end it
    const auto start = std::chrono::steady_clock::now();
    const UploadOutcome outcome = test::RunUpload(options, observer);
    EXPECT_EQ(outcome.end, UploadEnd::PortDead);
    EXPECT_EQ(outcome.records, 20);
    EXPECT_EQ(test::CountLines(observer.Text(), 'Z'), 20);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    EXPECT_EQ(outcome.Message().substr(0, outcome.Message().find('\n')),
              "Upload ended: the device was unplugged (the port closed): 20 records received, 0 "
              "not recognised.");
}

// A device that hangs up soon after it answered, before the download's wait after the
// identification block is over: what it sent is kept. The simulator hangs up as soon as the
// program has read what was sent, and at the latest after 10 s, well inside the program's 30 s wait
// here: a program that did not read during that wait loses what was sent to the hang-up.
TEST(UploadSession, AHangUpDuringTheWaitAfterTheBannerKeepsWhatWasSent) {
    struct Case {
        std::vector<std::string> simArgs;
        std::int32_t records;
        const char* message;
    };
    const Case cases[] = {
        {{"--hangup-after", "banner"},
         0,
         "sent its identification block and then nothing.\nThen the device was unplugged"},
        {{"--header-delay", "0", "--count", "30", "--fast", "--hangup-after", "10"},
         10,
         "the device was unplugged (the port closed): 10 records received, 0 not recognised."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.simArgs;
        args.insert(args.end(), {"--hangup-wait", "10"});
        SimProcess sim(args);
        test::TempFolder folder;
        RecordingObserver observer;
        UploadOptions options = test::QuickOptions({sim.Port()});
        options.afterBanner = std::chrono::seconds(30); // far longer than the device waits
        options.archiveFolder = folder.Path();
        const UploadOutcome outcome = test::RunUpload(options, observer);
        EXPECT_EQ(outcome.end, UploadEnd::PortDead);
        EXPECT_EQ(outcome.records, c.records);
        EXPECT_EQ(test::CountLines(observer.Text(), 'Z'), c.records);
        EXPECT_NE(outcome.Message().find(c.message), std::string::npos) << outcome.Message();
        EXPECT_EQ(outcome.archiveAttempted, c.records > 0);
        if (c.records > 0) {
            ASSERT_TRUE(outcome.archive.ok) << outcome.archive.message;
            std::ifstream archive(outcome.archive.path, std::ios::binary);
            const std::string archived((std::istreambuf_iterator<char>(archive)), {});
            EXPECT_EQ(archived, observer.Text());
        }
    }
}

TEST(UploadSession, TheRecordLimitEndsTheDownloadAndKeepsEverything) {
    SimProcess sim(test::SimArgs({"--count", "100", "--fast"}));
    test::TempFolder folder;
    RecordingObserver observer;
    UploadOptions options = test::QuickOptions({sim.Port()});
    options.maxRecords = 25;
    options.archiveFolder = folder.Path();
    const UploadOutcome outcome = test::RunUpload(options, observer);
    EXPECT_EQ(outcome.end, UploadEnd::Limit);
    EXPECT_EQ(outcome.records, 25);
    EXPECT_EQ(outcome.tables->recordCount, 25);
    EXPECT_EQ(test::CountLines(observer.Text(), 'Z'), 25);
    EXPECT_NE(outcome.Message().find("stopped at its limit of 25 records"), std::string::npos)
        << outcome.Message();
    ASSERT_TRUE(outcome.archive.ok) << outcome.archive.message;
    EXPECT_FALSE(g_hComm.IsOpen());
}

TEST(UploadSession, ADroppedByteCostsOneRecord) {
    const test::TempFolder folder;
    SimProcess sim(test::SimArgs({"--records", KnownRecordsFile(folder), "--drop-byte", "10"}));
    RecordingObserver observer;
    const UploadOutcome outcome = test::RunUpload(test::QuickOptions({sim.Port()}), observer);
    EXPECT_EQ(outcome.end, UploadEnd::Silence);
    EXPECT_EQ(outcome.records, kKnownRecordCount - 1); // record 10 shown damaged, 11 lost
    EXPECT_EQ(outcome.droppedBlocks, 1);
    // Records 1-9 and 12 arrive intact; record 10 shows damaged, record 11 is lost.
    const std::vector<std::string> got = EventLines(observer.Text());
    ASSERT_EQ(got.size(), 11u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const std::string intact = kKnownRecords[i < 10 ? i : i + 1].shown;
        if (i == 9) {
            EXPECT_NE(got[i], intact);
        } else {
            EXPECT_EQ(got[i], intact) << "record " << i + 1;
        }
    }
}

// The window and the command line take what the line holds every kLineGather instead of each
// record as it comes: the same bytes make the same log, whatever ends the download, and the line is
// taken no more often than that.
TEST(UploadSession, TakingTheLineInBatchesReceivesTheSameLog) {
    const test::TempFolder folder;
    struct Case {
        const char* name;
        std::vector<std::string> simArgs;
        UploadEnd end;
        std::int32_t records;
        std::int32_t maxRecords = kDefaultMaxRecords;
    };
    const Case cases[] = {
        {"a dropped byte at the line rate",
         {"--records", KnownRecordsFile(folder), "--drop-byte", "10"},
         UploadEnd::Silence,
         kKnownRecordCount - 1},
        {"a hang-up at the line rate",
         {"--count", "300", "--hangup-after", "250"},
         UploadEnd::PortDead,
         250},
        {"the record limit at full speed",
         {"--count", "2000", "--fast"},
         UploadEnd::Limit,
         1500,
         1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string texts[2];
        for (const std::chrono::milliseconds gather : {std::chrono::milliseconds(0), kLineGather}) {
            SCOPED_TRACE("gather " + std::to_string(gather.count()) + " ms");
            SimProcess sim(test::SimArgs(c.simArgs));
            RecordingObserver observer;
            UploadOptions options = test::QuickOptions({sim.Port()});
            options.gather = gather;
            options.maxRecords = c.maxRecords;
            const auto start = std::chrono::steady_clock::now();
            const UploadOutcome outcome = test::RunUpload(options, observer);
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(outcome.end, c.end);
            EXPECT_EQ(outcome.records, c.records);
            EXPECT_EQ(test::CountLines(observer.Text(), 'Z'), c.records);
            texts[gather.count() == 0 ? 0 : 1] = observer.Text();
            if (gather.count() == 0) {
                EXPECT_EQ(observer.Batches(), 0);
            } else {
                // Every take is a batch, and the takes are kLineGather apart at least.
                EXPECT_GT(observer.Batches(), 0);
                EXPECT_LE(observer.Batches(), took / gather + 1);
            }
        }
        EXPECT_EQ(texts[1], texts[0]);
    }
}

TEST(UploadSession, NoRecordAfterTheBannerEndsTheDownload) {
    test::SilentPort port;
    RecordingObserver observer;
    UploadOptions options = test::QuickOptions({port.Port()});
    options.firstRecordWait = std::chrono::milliseconds(1000);
    UploadSession session(SerialPortOpener(), SteadyClock());
    ASSERT_TRUE(session.Start(options, observer));
    ASSERT_TRUE(test::WaitFor([&] { return port.HeldOpen(); }, 30));
    port.Send(sim::Banner(false));
    ASSERT_TRUE(test::WaitFor([&] { return observer.Outcome().has_value(); }, 60));
    session.Wait();
    EXPECT_EQ(observer.Outcome()->end, UploadEnd::NoRecord);
    EXPECT_NE(observer.Outcome()->Message().find("sent its identification block and then nothing."),
              std::string::npos)
        << observer.Outcome()->Message();
    EXPECT_FALSE(observer.Outcome()->archiveAttempted);
}

TEST(UploadSession, StopEndsTheDownloadAndKeepsWhatArrived) {
    SimProcess sim(test::SimArgs({"--count", "5000"})); // about 17 s at the line rate
    RecordingObserver observer;
    UploadSession session(SerialPortOpener(), SteadyClock());
    ASSERT_TRUE(session.Start(test::QuickOptions({sim.Port()}), observer));
    ASSERT_TRUE(test::WaitFor([&] { return test::CountLines(observer.Text(), 'Z') >= 10; }, 60));
    session.Stop();
    ASSERT_TRUE(test::WaitFor([&] { return observer.Outcome().has_value(); }, 30));
    session.Wait();
    const UploadOutcome outcome = *observer.Outcome();
    EXPECT_EQ(outcome.end, UploadEnd::Stopped);
    EXPECT_GE(outcome.records, 10);
    EXPECT_LT(outcome.records, 5000);
    EXPECT_EQ(test::CountLines(observer.Text(), 'Z'), outcome.records);
    EXPECT_EQ(outcome.Message().substr(0, outcome.Message().find('\n')),
              "Upload stopped by the user: " + std::to_string(outcome.records) +
                  " records received, 0 not recognised.");
}

TEST(UploadSession, CancelStopsTheScanAndASecondUploadIsRefusedMeanwhile) {
    test::SilentPort silent;
    RecordingObserver first;
    RecordingObserver second;
    UploadSession session(SerialPortOpener(), SteadyClock());
    UploadSession other(SerialPortOpener(), SteadyClock());
    ASSERT_TRUE(session.Start(test::QuickOptions({silent.Port()}), first));
    EXPECT_TRUE(UploadSession::AnyRunning());
    EXPECT_FALSE(other.Start(test::QuickOptions({silent.Port()}), second));
    EXPECT_FALSE(session.Start(test::QuickOptions({silent.Port()}), second));
    ASSERT_TRUE(test::WaitFor([&] { return silent.HeldOpen(); }, 30));
    session.CancelScan();
    ASSERT_TRUE(test::WaitFor([&] { return first.Outcome().has_value(); }, 30));
    session.Wait();
    EXPECT_EQ(first.Outcome()->end, UploadEnd::Cancelled);
    EXPECT_EQ(first.Outcome()->Message(), "");
    EXPECT_EQ(first.Outcome()->StatusText(), "Search cancelled");
    EXPECT_FALSE(second.SearchEnded());
    EXPECT_FALSE(silent.HeldOpen());
    // Once the first has ended, the next upload may start.
    SimProcess sim(test::SimArgs({"--count", "3", "--fast"}));
    EXPECT_EQ(test::RunUpload(test::QuickOptions({sim.Port()}), second).records, 3);
}

TEST(UploadSession, ReadingsInTheChosenUnits) {
    const std::string line = "Z2025-03-14 08:15:02 PT  0.0456+23.5";
    test::TempFolder folder;
    const std::string records = folder.Path() + "/records.txt";
    {
        std::FILE* f = std::fopen(records.c_str(), "w");
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
    struct Case {
        const char* unit;
        const char* temp;
        const char* ending;
    };
    const Case cases[] = {{"mg/L", "C", "PT 0.023mg/L +23.5C\r\n"},
                          {"g/L", "F", "PT 0.046g/L +74.30F\r\n"}};
    for (const Case& c : cases) {
        SimProcess sim(test::SimArgs({"--records", records, "--fast"}));
        RecordingObserver observer;
        UploadOptions options = test::QuickOptions({sim.Port()});
        options.units = ParseDisplayUnits(c.unit, c.temp);
        const UploadOutcome outcome = test::RunUpload(options, observer);
        EXPECT_EQ(outcome.records, 1);
        const std::string text = observer.Text();
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.ending)), c.ending) << c.unit;
    }
}

} // namespace
} // namespace pelmar41

namespace pelmar41 {
namespace {

// The simulator's own line: exactly the banner and the blocks of its record list arrive, byte for
// byte; the framing code makes a year of tables of them.
TEST(Simulator, AYearOfEventsArrivesAsItsRecordList) {
    test::SimProcess sim({"--header-delay", "0.3", "--fast", "--seed", "2"});
    sim::LogPlan plan;
    plan.seed = 2;
    std::string expected = sim::Banner(false);
    for (const std::string& block : sim::GenerateBlocks(plan)) {
        expected += block;
    }
    SerialLink link;
    ASSERT_TRUE(link.Open(sim.Port()).ok);
    std::string received;
    std::vector<std::uint8_t> buf(4096);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        const ReadResult r =
            link.ReadTimed(buf.data(), std::min(buf.size(), expected.size() - received.size()));
        ASSERT_NE(r.end, ReadEnd::PortDead);
        received.append(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r.count));
    }
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected); // (too long to print)
    EXPECT_EQ(received.substr(0, kIdentificationBlockLength), sim::Banner(false));
    EXPECT_EQ(link.ReadTimed(buf.data(), 1).count, 0u); // and nothing after them

    BufferByteSource source(BufferByteSource::AtEnd::PortDead);
    source.Append(received.substr(kIdentificationBlockLength));
    StringLogSink sink;
    BlockFramer framer(sink, ParseDisplayUnits("%", "C"));
    while (framer.ReadNextBlock(source).end != ReadEnd::PortDead) {
    }
    EXPECT_EQ(framer.SerialNo(), "P41A00000012345");

    const ReportTables tables = framer.Tally().Tables();
    EXPECT_EQ(tables.uncountedCount, 0);
    ASSERT_EQ(tables.monthlyCounts.size(), 12u);
    EXPECT_EQ(tables.monthlyCounts.begin()->first, CalendarMonth::Of(2025, 1));
    EXPECT_EQ(tables.monthlyCounts.rbegin()->first, CalendarMonth::Of(2025, 12));
    EXPECT_EQ(tables.monthDetail.at(CalendarMonth::Of(2025, 2)).size(), 28u);
    for (const EventCode& event : kEventCodes) {
        std::int32_t total = 0;
        for (const auto& [month, counts] : tables.monthlyCounts) {
            total += CountOf(counts, event.event);
        }
        EXPECT_GT(total, 0) << event.label; // every code occurs in a generated year
    }
    EXPECT_FALSE(tables.exceptionalEvents.empty());
}

} // namespace
} // namespace pelmar41
