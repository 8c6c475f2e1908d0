// libFuzzer target over the download: framing, translation, event lines, tallies and the log text
// reader. Input: one byte choosing the units, one byte choosing how the line delivers its bytes,
// the identification block (35 bytes), then the bytes of the line.
#include "fuzz/TableChecks.h"
#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/BufferByteSource.h"
#include "upload/protocol/LogTextReader.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using namespace pelmar41;
using fuzz::Check;
using fuzz::CheckTables;

constexpr const char* kShowUnits[] = {"%", "g/L", "mg/L", "mg/100mL", "ppm"};
constexpr const char* kTempUnits[] = {"C", "F", ""};

// Collects the log text and notes whether every piece appended was one whole line: then the
// saved text reads back to exactly the tables and serial number of the live download.
class LineCheckingSink final : public ILogSink {
public:
    void AppendText(std::string_view text) override {
        const bool oneLine =
            text.size() >= 2 && text.ends_with("\r\n") &&
            text.substr(0, text.size() - 2).find_first_of("\r\n") == std::string_view::npos;
        m_wholeLines = m_wholeLines && oneLine;
        m_text.append(text);
    }
    void SetSerialNo(std::string_view) override {}

    const std::string& Text() const { return m_text; }
    bool WholeLines() const { return m_wholeLines; }

private:
    std::string m_text;
    bool m_wholeLines = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const DisplayUnits units =
        ParseDisplayUnits(kShowUnits[data[0] % 5], kTempUnits[data[0] / 5 % 3]);
    const std::uint8_t mode = data[1];
    std::span<const std::uint8_t> rest(data + 2, size - 2);
    // The scan hands over only a block that starts with 'A'.
    std::array<std::uint8_t, kIdentificationBlockLength> banner{};
    const std::size_t bannerLength = std::min(rest.size(), banner.size());
    std::copy_n(rest.begin(), bannerLength, banner.begin());
    banner[0] = kIdentificationKind;
    rest = rest.subspan(bannerLength);

    BufferByteSource source(mode & 0x40 ? BufferByteSource::AtEnd::Silent
                                        : BufferByteSource::AtEnd::PortDead);
    source.SetMaxBytesPerRead(mode & 0x3F);
    source.Append(rest);

    LineCheckingSink sink;
    BlockFramer framer(sink, units);
    framer.AppendIdentificationBlock(
        std::span(banner).first(std::max<std::size_t>(bannerLength, 1)));
    std::int32_t events = 0;
    for (std::size_t guard = 0; guard <= 2 * rest.size() + 2; ++guard) {
        const BlockResult result = framer.ReadNextBlock(source);
        Check(result.bytesReceived <= kEventRecordLength);
        events += result.kind == BlockKind::Event ? 1 : 0;
        if (result.end == ReadEnd::PortDead ||
            (result.kind == BlockKind::Nothing && source.RemainingBytes() == 0)) {
            break;
        }
    }
    Check(source.RemainingBytes() == 0);
    // Dates decades apart make tables of every day in between: correct, but slow enough to
    // starve the search. Such inputs still exercise the framing, the lines and the counting.
    constexpr std::int32_t kMonthsWorthChecking = 60;
    const std::int32_t months = framer.Tally().MonthSpan();
    Check(months >= 0 && months <= 100 * 12);
    if (months > kMonthsWorthChecking) {
        return 0;
    }
    const ReportTables live = framer.Tally().Tables();
    Check(static_cast<std::int32_t>(live.monthlyCounts.size()) == months);
    Check(live.recordCount == events);
    CheckTables(live);

    const LogTextContents saved = ReadLogText(sink.Text());
    CheckTables(saved.tables);
    if (sink.WholeLines()) {
        // Bytes the download dropped leave no trace in the text; everything else reads back.
        ReportTables expected = live;
        expected.eventLog.droppedBytes.clear();
        expected.eventLog.droppedNotKept = 0;
        expected.eventLog.firstDroppedNotKept = 0;
        Check(saved.tables == expected);
        const std::string& serialNo = framer.SerialNo();
        if (serialNo.find_first_of("\r\n") == std::string::npos) {
            Check(saved.serialNo == serialNo);
        }
    }
    const LogTextContents raw =
        ReadLogText(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckTables(raw.tables);
    return 0;
}
