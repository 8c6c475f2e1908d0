/*
 * Tests the block framer, which reads a byte source block by block and writes the translated text
 * to a sink. Each Download holds a buffered byte source, a string sink and a framer bound to that
 * sink. A test queues records, noise and pauses, then reads blocks. It checks the kinds returned,
 * the sink's text, the serial number both framer and sink keep, the block length the framer will
 * read next, and its record tally. A header sets the next length to the 39-byte event record;
 * before one, blocks are 34 bytes, the header's length.
 */
#include "upload/protocol/BlockFramer.h"

#include "tests/protocol/DeviceRecords.h"
#include "upload/protocol/BufferByteSource.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace pelmar41 {
namespace {

using test::Banner;
using test::Bytes;
using test::Event;
using test::EventRecord;
using test::Header;

// Ten events a minute apart, so that every line is different.
std::vector<std::string> TenEvents() {
    // Ten distinct times give ten distinct rendered lines, so Shows can tell which records
    // survived.
    static const std::string_view kTimes[] = {"08:00:00", "08:01:00", "08:02:00", "08:03:00",
                                              "08:04:00", "08:05:00", "08:06:00", "08:07:00",
                                              "08:08:00", "08:09:00"};
    std::vector<std::string> records;
    for (const std::string_view time : kTimes) {
        Event event;
        event.time = time;
        records.push_back(EventRecord(event));
    }
    return records;
}

// The line an intact record shows with "mg/L" and "C".
std::string LineOf(const std::string& record) {
    std::string line;
    // The array starts zeroed before the record is copied in. LineOf then renders with the same
    // units the framer was built with, so it gives the exact text an intact record produces.
    std::array<std::uint8_t, kEventRecordLength> bytes{};
    std::copy(record.begin(), record.end(), bytes.begin());
    RenderEventLine(bytes, ParseDisplayUnits("mg/L", "C"), line);
    return line;
}

struct Download {
    BufferByteSource source;
    StringLogSink sink;
    // The framer is declared after the sink and bound to it. Members are initialised in
    // declaration order, so the sink exists before the framer takes it.
    BlockFramer framer{sink, ParseDisplayUnits("mg/L", "C")};

    // Reads blocks until the port is dead; the kinds of the blocks, the last Nothing left out.
    std::vector<BlockKind> ReadAll() {
        std::vector<BlockKind> kinds;
        // The guard bounds the loop, so a source that never reports a dead port fails the test
        // instead of hanging it.
        for (int guard = 0; guard < 10000; ++guard) {
            const BlockResult result = framer.ReadNextBlock(source);
            // A final Nothing at a dead port is left out. A block that arrives as the port dies,
            // such as a cut record, is kept and ends the read.
            if (result.end == ReadEnd::PortDead && result.kind == BlockKind::Nothing) {
                return kinds;
            }
            kinds.push_back(result.kind);
            if (result.end == ReadEnd::PortDead) {
                return kinds;
            }
        }
        ADD_FAILURE() << "the byte source never reported its end";
        return kinds;
    }

    // Searches anywhere in the sink, so a line shows even when other text lies around it.
    bool Shows(const std::string& line) const {
        return sink.Text().find(line) != std::string::npos;
    }
};

TEST(BlockFramer, ShowsBannerHeaderAndEventsAndKeepsTheSerialNumber) {
    Download d;
    const std::string banner = Banner();
    // The identification block goes straight to the framer. It is shown, but the block length
    // stays the header's and no record counts as received.
    d.framer.AppendIdentificationBlock(Bytes(banner));
    EXPECT_EQ(d.framer.BlockLength(), kHeaderRecordLength);
    EXPECT_FALSE(d.framer.RecordReceived());
    const auto events = TenEvents();
    d.source.Append(Header());
    d.source.Append(events[0]);
    d.source.Append(events[1]);

    EXPECT_EQ(d.ReadAll(), (std::vector{BlockKind::Header, BlockKind::Event, BlockKind::Event}));
    EXPECT_EQ(d.sink.Text(), banner + Header() + LineOf(events[0]) + LineOf(events[1]));
    EXPECT_EQ(d.framer.SerialNo(), "AB12CD34EF56GH7");
    EXPECT_EQ(d.sink.SerialNo(), "AB12CD34EF56GH7");
    EXPECT_EQ(d.framer.BlockLength(), kEventRecordLength);
    EXPECT_TRUE(d.framer.RecordReceived());
    EXPECT_EQ(d.framer.Tally().RecordCount(), 2);
}

// Each case changes one header byte and checks the translated line and the serial number. The
// serial number is the 15 characters at offset 17 of the translated line, with spaces trimmed.
// When the byte at position 1 shows as ")*", the line grows by one, so offset 17 holds the space
// before "A" and the last "7" falls outside; trimmed, that leaves "AB12CD34EF56GH". When the byte
// shows nothing, offset 17 lands on "B" and the 15 characters run through the CR.
TEST(BlockFramer, CutsTheSerialNumberFromTheTranslatedHeaderLine) {
    struct Case {
        std::size_t position; // in the header record
        std::uint8_t byte;
        std::string_view line;
        std::string_view serialNo;
    };
    const Case cases[] = {
        {1, 0x00, "C0INTERLOCK S/N: AB12CD34EF56GH7\r\n", "AB12CD34EF56GH7"},
        // The field's spaces are padding, not the serial number's, before it as after it.
        {1, 0x2A, "C)*INTERLOCK S/N: AB12CD34EF56GH7\r\n", "AB12CD34EF56GH"},
        {1, 0x80, "CINTERLOCK S/N: AB12CD34EF56GH7\r\n", "B12CD34EF56GH7\r"},
        {11, 0x5C, "C INTERLOCK/S/N: AB12CD34EF56GH7\r\n", "AB12CD34EF56GH7"},
        {21, 0x5C, "C INTERLOCK S/N: AB12/D34EF56GH7\r\n", "AB12/D34EF56GH7"},
        {31, 0x00, "C INTERLOCK S/N: AB12CD34EF56GH0\r\n", "AB12CD34EF56GH0"},
    };
    for (const Case& c : cases) {
        Download d;
        std::string header = Header();
        header[c.position] = static_cast<char>(c.byte);
        d.source.Append(header);
        EXPECT_EQ(d.ReadAll(), std::vector{BlockKind::Header});
        EXPECT_EQ(d.sink.Text(), c.line);
        EXPECT_EQ(d.framer.SerialNo(), c.serialNo);
        EXPECT_EQ(d.sink.SerialNo(), c.serialNo);
    }
}

TEST(BlockFramer, SecondHeaderReplacesTheSerialNumberAndLosesNoEvent) {
    Download d;
    const auto events = TenEvents();
    d.source.Append(Header("FIRST0000000001"));
    d.source.Append(events[0]);
    // After the first event the framer expects 39 bytes, so this 34-byte header is read within a
    // longer block. It still replaces the serial number, and the next two events still show
    // intact.
    d.source.Append(Header("SECOND000000002")); // read as a 39-byte block
    d.source.Append(events[1]);
    d.source.Append(events[2]);

    EXPECT_EQ(d.ReadAll(), (std::vector{BlockKind::Header, BlockKind::Event, BlockKind::Header,
                                        BlockKind::Event, BlockKind::Event}));
    EXPECT_EQ(d.framer.SerialNo(), "SECOND000000002");
    EXPECT_EQ(d.sink.SerialNo(), "SECOND000000002");
    EXPECT_EQ(d.framer.BlockLength(), kEventRecordLength);
    EXPECT_EQ(d.sink.Text(), Header("FIRST0000000001") + LineOf(events[0]) +
                                 Header("SECOND000000002") + LineOf(events[1]) + LineOf(events[2]));
}

TEST(BlockFramer, OtherBlocksChangeNothing) {
    Download d;
    const auto events = TenEvents();
    d.source.Append(std::string(34, 'B'));
    d.source.Append(Header());
    d.source.Append("B" + std::string(38, 'x'));
    d.source.Append(events[0]);

    // The 34 'B' bytes are dropped without showing anything. They neither lengthen the block nor
    // count as a record.
    EXPECT_EQ(d.framer.ReadNextBlock(d.source).kind, BlockKind::Dropped);
    EXPECT_EQ(d.framer.BlockLength(), kHeaderRecordLength);
    EXPECT_EQ(d.sink.Text(), "");
    EXPECT_FALSE(d.framer.RecordReceived());
    // After the header, the 39-byte block that starts with 'B' is dropped as well, and the event
    // that follows still shows.
    EXPECT_EQ(d.ReadAll(), (std::vector{BlockKind::Header, BlockKind::Dropped, BlockKind::Event}));
    EXPECT_EQ(d.sink.Text(), Header() + LineOf(events[0]));
}

// A device that sends its identification block again and again: read 34 bytes at a time, some
// blocks start at a 'C' inside the banner ("ALCOHOL ..."), and hold the banner's CR LF before a
// header's would be. None is a header: no serial number, no record, nothing shown.
TEST(BlockFramer, IdentificationBlocksOutOfStepAreNoHeader) {
    Download d;
    const std::string banner = "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\n";
    // The banner is 35 bytes and each read takes 34, so every block starts one byte further into
    // the banner stream.
    ASSERT_EQ(banner.size(), kIdentificationBlockLength);
    for (int i = 0; i < 40; ++i) {
        d.source.Append(banner);
    }
    const std::vector<BlockKind> kinds = d.ReadAll();
    // Every block read is Dropped.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), BlockKind::Dropped),
              static_cast<std::ptrdiff_t>(kinds.size()));
    EXPECT_EQ(d.framer.SerialNo(), "");
    EXPECT_FALSE(d.framer.RecordReceived());
    EXPECT_EQ(d.sink.Text(), "");
    EXPECT_EQ(d.framer.BlockLength(), kHeaderRecordLength);
}

TEST(BlockFramer, SilenceGivesNothingAndChangesNothing) {
    Download d;
    d.source.AppendPause();
    d.source.AppendPause();
    d.source.Append(Header());

    // Each pause gives Nothing, TimedOut and zero bytes, and shows nothing. The header after the
    // pauses is then read complete.
    for (int i = 0; i < 2; ++i) {
        const BlockResult result = d.framer.ReadNextBlock(d.source);
        EXPECT_EQ(result.kind, BlockKind::Nothing);
        EXPECT_EQ(result.end, ReadEnd::TimedOut);
        EXPECT_EQ(result.bytesReceived, 0U);
    }
    EXPECT_EQ(d.sink.Text(), "");
    const BlockResult header = d.framer.ReadNextBlock(d.source);
    EXPECT_EQ(header.kind, BlockKind::Header);
    EXPECT_EQ(header.end, ReadEnd::Complete);
    EXPECT_EQ(header.bytesReceived, kHeaderRecordLength);
}

TEST(BlockFramer, ShortHeaderShowsZerosAndTheEventsAfterItStillArrive) {
    Download d;
    const auto events = TenEvents();
    const std::string header = Header();
    d.source.Append(header.substr(0, 20));
    d.source.AppendPause();
    d.source.Append(header.substr(20));
    d.source.Append(events[0]);
    d.source.Append(events[1]);

    EXPECT_EQ(d.ReadAll(), (std::vector{BlockKind::Header, BlockKind::Dropped, BlockKind::Event,
                                        BlockKind::Event}));
    // The first 20 bytes end in a pause, so 34 − 20 = 14 zeros fill the header and show as "0".
    // The 14 bytes that arrive later form a block of their own, which is dropped. The serial field
    // starts at header position 17, so only "AB1" arrived and the rest is zeros.
    EXPECT_EQ(d.sink.Text(),
              header.substr(0, 20) + std::string(14, '0') + LineOf(events[0]) + LineOf(events[1]));
    EXPECT_EQ(d.framer.SerialNo(), "AB1000000000000");
}

TEST(BlockFramer, EventCutShortByASilenceCostsOnlyThatEvent) {
    Download d;
    const auto events = TenEvents();
    d.source.Append(Header());
    d.source.Append(events[0]);
    d.source.Append(events[1].substr(0, 33));
    d.source.AppendPause();
    d.source.Append(events[1].substr(33));
    d.source.Append(events[2]);
    d.source.Append(events[3]);

    // The 33 bytes before the pause are shown as one event. The remaining 6 bytes are dropped, and
    // the events after them are unharmed.
    EXPECT_EQ(d.ReadAll(), (std::vector{BlockKind::Header, BlockKind::Event, BlockKind::Event,
                                        BlockKind::Dropped, BlockKind::Event, BlockKind::Event}));
    // The cut record shows what arrived; its missing bytes are zeros, made '?' for the reading
    // and temperature.
    EXPECT_TRUE(d.Shows("Z2025-03-14 08:01:00 PT 0.023mg/L +2???C\r\n")) << d.sink.Text();
    EXPECT_TRUE(d.Shows(LineOf(events[2])));
    EXPECT_TRUE(d.Shows(LineOf(events[3])));
}

// With reads capped at 10 bytes, the block holds only those 10 and ends TimedOut. The other 34 −
// 10 = 24 positions show as "0".
TEST(BlockFramer, ShortReadsLeaveZerosBehindWhatArrived) {
    Download d;
    d.source.SetMaxBytesPerRead(10);
    d.source.Append(Header());

    const BlockResult result = d.framer.ReadNextBlock(d.source);
    EXPECT_EQ(result.kind, BlockKind::Header);
    EXPECT_EQ(result.end, ReadEnd::TimedOut);
    EXPECT_EQ(result.bytesReceived, 10U);
    EXPECT_EQ(d.sink.Text(), Header().substr(0, 10) + std::string(24, '0'));
}

// With no header first, the event is read as a 34-byte block. It still counts as a record, yet the
// block length stays 34.
TEST(BlockFramer, FirstRecordAnEventKeepsBlocksAt34Bytes) {
    Download d;
    const auto events = TenEvents();
    d.source.Append(events[0]);
    d.source.Append(events[1]);

    const BlockResult first = d.framer.ReadNextBlock(d.source);
    EXPECT_EQ(first.kind, BlockKind::Event);
    EXPECT_EQ(first.bytesReceived, kHeaderRecordLength);
    EXPECT_EQ(d.framer.BlockLength(), kHeaderRecordLength);
    EXPECT_TRUE(d.framer.RecordReceived());
    // Positions 34..38 were never received: zeros, shown as '?'.
    EXPECT_EQ(d.sink.Text(), "Z2025-03-14 08:00:00 PT 0.023mg/L +23??C\r\n");
    // The next 34 bytes start inside the first record.
    EXPECT_EQ(d.framer.ReadNextBlock(d.source).kind, BlockKind::Dropped);
}

// One byte lost or one byte too many on the line costs at most the records it touches.
TEST(BlockFramer, FindsItsStepAgainAfterALostOrExtraByte) {
    // The fourth record (index 3) loses a byte or gains an 'x'. A lost first byte costs only that
    // record, and a byte lost anywhere from position 1 to 38 costs the next record too. An 'x' at
    // position 0 or 38 costs nothing, but an 'x' at position 6 costs record 3. A lost byte drops
    // the tally to 9, because a damaged record that is shown still counts.
    struct Case {
        std::size_t position;                 // in the fourth record
        bool lost;                            // else a byte 'x' is inserted
        std::vector<std::size_t> lostRecords; // not shown intact
        std::int32_t records;                 // counted: a damaged record shown counts too
    };
    const Case cases[] = {
        {0, true, {3}, 9},     {1, true, {3, 4}, 9}, {5, true, {3, 4}, 9}, {27, true, {3, 4}, 9},
        {38, true, {3, 4}, 9}, {0, false, {}, 10},   {6, false, {3}, 10},  {38, false, {}, 10},
    };
    for (const Case& c : cases) {
        Download d;
        const auto events = TenEvents();
        d.source.Append(Header());
        for (std::size_t i = 0; i < events.size(); ++i) {
            std::string record = events[i];
            if (i == 3) {
                c.lost ? record.erase(c.position, 1) : record.insert(c.position, "x");
            }
            d.source.Append(record);
        }
        d.ReadAll();
        for (std::size_t i = 0; i < events.size(); ++i) {
            const bool lost =
                std::find(c.lostRecords.begin(), c.lostRecords.end(), i) != c.lostRecords.end();
            if (!lost) {
                EXPECT_TRUE(d.Shows(LineOf(events[i])))
                    << "record " << i << " after a " << (c.lost ? "lost" : "extra") << " byte at "
                    << c.position;
            }
        }
        EXPECT_EQ(d.framer.Tally().RecordCount(), c.records)
            << (c.lost ? "lost" : "extra") << " byte at " << c.position;
    }
}

TEST(BlockFramer, NoiseBetweenRecordsIsDropped) {
    // The noise lengths sit around the 39-byte event length and beyond it. In each case the text
    // must be exactly the header and three lines, with no '#' shown.
    for (const std::size_t noiseLength : {1U, 7U, 38U, 39U, 40U, 100U}) {
        Download d;
        const auto events = TenEvents();
        d.source.Append(Header());
        d.source.Append(events[0]);
        d.source.Append(std::string(noiseLength, '#'));
        d.source.Append(events[1]);
        d.source.Append(events[2]);
        d.ReadAll();
        EXPECT_EQ(d.sink.Text(),
                  Header() + LineOf(events[0]) + LineOf(events[1]) + LineOf(events[2]))
            << noiseLength << " bytes of noise";
    }
}

TEST(BlockFramer, HangUpInARecordShowsWhatArrivedAndReportsTheDeadPort) {
    Download d;
    const auto events = TenEvents();
    d.source.Append(Header());
    d.source.Append(events[0].substr(0, 30));

    EXPECT_EQ(d.framer.ReadNextBlock(d.source).kind, BlockKind::Header);
    const BlockResult cut = d.framer.ReadNextBlock(d.source);
    // The 30 bytes that arrived are shown as an event, reported together with the dead port. Every
    // read after that gives Nothing.
    EXPECT_EQ(cut.kind, BlockKind::Event);
    EXPECT_EQ(cut.end, ReadEnd::PortDead);
    EXPECT_EQ(cut.bytesReceived, 30U);
    const BlockResult after = d.framer.ReadNextBlock(d.source);
    EXPECT_EQ(after.kind, BlockKind::Nothing);
    EXPECT_EQ(after.end, ReadEnd::PortDead);
}

TEST(BlockFramer, ShowsTheBannerTranslated) {
    Download d;
    std::string banner = Banner();
    banner[1] = 0x2A;
    banner[2] = static_cast<char>(0x90);
    banner[3] = 0x00;
    d.framer.AppendIdentificationBlock(Bytes(banner));
    // The three changed bytes show as ")*", nothing and "0", so the text after the 'A' begins
    // ")*0".
    EXPECT_EQ(d.sink.Text(), "A)*0" + banner.substr(4));
}

} // namespace
} // namespace pelmar41
