// Upload sessions against interlock-sim on real pseudo-terminals: the scan, the download and its
// ends, faults on the line, and a second upload refused.
#include "SimLog.h"
#include "UploadFixture.h"
#include "upload/BlockFramer.h"
#include "upload/BufferByteSource.h"
#include "upload/CommPort.h"
#include "upload/LogSink.h"
#include "upload/SerialLink.h"

#include <cstring>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::RecordingObserver;
using test::SimProcess;

// The text the framing code makes of the blocks the simulator generates for this plan.
std::string ExpectedLog(const sim::LogPlan& plan, const std::string& units) {
    BufferByteSource source(BufferByteSource::AtEnd::PortDead);
    for (const std::string& block : sim::GenerateBlocks(plan)) {
        source.Append(block);
    }
    StringLogSink sink;
    BlockFramer framer(sink, ParseDisplayUnits(units, "C"));
    const std::string banner = sim::Banner(false);
    framer.AppendIdentificationBlock(
        std::span(reinterpret_cast<const std::uint8_t*>(banner.data()), banner.size()));
    while (framer.ReadNextBlock(source).end != ReadEnd::PortDead) {
    }
    return sink.Text();
}

std::vector<std::string> EventLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while ((pos = text.find("\nZ", pos)) != std::string::npos) {
        ++pos;
        lines.push_back(text.substr(pos, text.find('\n', pos) - pos));
    }
    return lines;
}

TEST(UploadSession, DeviceBehindTheThirdPortWithTheFirstTwoAbsent) {
    sim::LogPlan plan;
    plan.seed = 7;
    plan.count = 60;
    SimProcess sim(test::SimArgs({"--seed", "7", "--count", "60"}));
    RecordingObserver observer;
    const std::size_t logBefore = g_strLogText.Size();
    const UploadOutcome outcome = test::RunUpload(
        test::QuickOptions({"/nonexistent/ttyUSB0", "/nonexistent/ttyUSB1", sim.Port()}), observer);

    EXPECT_EQ(outcome.end, UploadEnd::Silence);
    EXPECT_EQ(outcome.port, "COM3 (" + sim.Port() + ")");
    EXPECT_EQ(outcome.records, 60);
    EXPECT_EQ(observer.LastRecords(), 60); // the progress counts what the end message counts
    EXPECT_TRUE(outcome.headerReceived);
    EXPECT_EQ(outcome.serialNo, "P41A00000012345");
    EXPECT_EQ(outcome.tables->recordCount, 60);
    // The whole upload, byte for byte what the framing makes of the simulator's blocks.
    const std::string expected = ExpectedLog(plan, "%");
    EXPECT_EQ(observer.Text(), expected);
    EXPECT_EQ(g_strLogText.Copy().substr(logBefore), expected);
    // The search ends once the banner is shown, before any record.
    EXPECT_EQ(observer.TextAtSearchEnd(), expected.substr(0, 35));
    EXPECT_FALSE(g_hComm.IsOpen());
    EXPECT_EQ(sim.Wait(30), 0); // the simulator saw the port closed
}

TEST(UploadSession, DeviceSwitchedOnLateIsFoundInALaterPass) {
    SimProcess sim(test::SimArgs({"--late", "2", "--count", "5", "--fast"}));
    RecordingObserver observer;
    const UploadOutcome outcome =
        test::RunUpload(test::QuickOptions({"/nonexistent/ttyS0", sim.Port()}), observer);
    EXPECT_EQ(outcome.end, UploadEnd::Silence);
    EXPECT_EQ(outcome.records, 5);
    EXPECT_GT(observer.LastPass(), 1);
}

TEST(UploadSession, NoiseBeforeTheBannerIsNotTheDevice) {
    SimProcess sim(test::SimArgs({"--noise", "35", "--count", "8", "--fast"}));
    RecordingObserver observer;
    const UploadOutcome outcome = test::RunUpload(test::QuickOptions({sim.Port()}), observer);
    EXPECT_EQ(outcome.end, UploadEnd::Silence);
    EXPECT_EQ(outcome.records, 8);
    EXPECT_EQ(observer.Text().substr(0, 1), "A");
    EXPECT_GT(observer.LastPass(), 1);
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
    EXPECT_NE(outcome.Message().find("No device answered on 3 ports."), std::string::npos);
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
    EXPECT_NE(outcome.Message().find("The port closed"), std::string::npos);
}

TEST(UploadSession, ADroppedByteCostsOneRecord) {
    sim::LogPlan plan;
    plan.seed = 3;
    plan.count = 40;
    SimProcess sim(test::SimArgs({"--seed", "3", "--count", "40", "--drop-byte", "10"}));
    RecordingObserver observer;
    const UploadOutcome outcome = test::RunUpload(test::QuickOptions({sim.Port()}), observer);
    EXPECT_EQ(outcome.end, UploadEnd::Silence);
    EXPECT_EQ(outcome.records, 39); // record 10 shown damaged, record 11 lost
    EXPECT_EQ(outcome.droppedBlocks, 1);
    // Records 1-9 and 12-40 arrive intact; record 10 shows damaged, record 11 is lost.
    const std::vector<std::string> expected = EventLines(ExpectedLog(plan, "%"));
    const std::vector<std::string> got = EventLines(observer.Text());
    ASSERT_EQ(expected.size(), 40u);
    ASSERT_EQ(got.size(), 39u);
    for (std::size_t i = 0; i < 39; ++i) {
        if (i == 9) {
            EXPECT_NE(got[i], expected[i]);
        } else {
            EXPECT_EQ(got[i], expected[i < 9 ? i : i + 1]) << "record " << i + 1;
        }
    }
}

TEST(UploadSession, NoRecordAfterTheBannerEndsTheDownload) {
    test::SilentPort port;
    RecordingObserver observer;
    UploadOptions options = test::QuickOptions({port.Port()});
    options.firstRecordWait = std::chrono::milliseconds(1000);
    UploadSession session;
    ASSERT_TRUE(session.Start(options, observer));
    ASSERT_TRUE(test::WaitFor([&] { return port.HeldOpen(); }, 30));
    port.Send(sim::Banner(false));
    ASSERT_TRUE(test::WaitFor([&] { return observer.Outcome().has_value(); }, 60));
    session.Wait();
    EXPECT_EQ(observer.Outcome()->end, UploadEnd::NoRecord);
    EXPECT_FALSE(observer.Outcome()->archiveAttempted);
}

TEST(UploadSession, StopEndsTheDownloadAndKeepsWhatArrived) {
    SimProcess sim(test::SimArgs({"--count", "5000"})); // about 17 s at the line rate
    RecordingObserver observer;
    UploadSession session;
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
}

TEST(UploadSession, CancelStopsTheScanAndASecondUploadIsRefusedMeanwhile) {
    test::SilentPort silent;
    RecordingObserver first;
    RecordingObserver second;
    UploadSession session;
    UploadSession other;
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
        options.showUnit = c.unit;
        options.tempUnit = c.temp;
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

// The simulator's own line, read by the serial link and the framing code alone.
TEST(Simulator, AYearOfEventsReadBackByTheFraming) {
    test::SimProcess sim({"--header-delay", "0.3", "--fast", "--seed", "2"});
    SerialLink link;
    ASSERT_TRUE(link.Open(sim.Port()).ok);
    std::vector<std::uint8_t> banner(kIdentificationBlockLength);
    for (int attempt = 0; attempt < 100 && !IsIdentificationBlock(banner); ++attempt) {
        link.ReadTimed(banner.data(), banner.size());
    }
    ASSERT_TRUE(IsIdentificationBlock(banner));
    EXPECT_EQ(std::string(banner.begin(), banner.end()), sim::Banner(false));

    StringLogSink sink;
    BlockFramer framer(sink, ParseDisplayUnits("%", "C"));
    framer.AppendIdentificationBlock(banner);
    while (true) {
        const BlockResult block = framer.ReadNextBlock(link);
        ASSERT_NE(block.end, ReadEnd::PortDead);
        if (block.kind == BlockKind::Nothing && framer.RecordReceived()) {
            break; // the line fell silent after the log
        }
    }
    sim::LogPlan plan;
    plan.seed = 2;
    EXPECT_EQ(sink.Text(), ExpectedLog(plan, "%"));
    EXPECT_EQ(framer.SerialNo(), "P41A00000012345");

    const ReportTables tables = framer.Tally().Tables();
    EXPECT_EQ(tables.uncountedCount, 0);
    ASSERT_EQ(tables.monthlyCounts.size(), 12u);
    EXPECT_EQ(tables.monthlyCounts.begin()->first, "2025-01");
    EXPECT_EQ(tables.monthlyCounts.rbegin()->first, "2025-12");
    EXPECT_EQ(tables.monthDetail.at("2025-02").size(), 28u);
    for (const std::string_view label : kEventLabels) {
        std::int32_t total = 0;
        for (const auto& [month, counts] : tables.monthlyCounts) {
            total += counts.at(std::string(label));
        }
        EXPECT_GT(total, 0) << label; // every code occurs in a generated year
    }
    EXPECT_FALSE(tables.exceptionalEvents.empty());
}

} // namespace
} // namespace pelmar41
