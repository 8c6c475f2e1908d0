// Records rendered and tallied per second on one core: the framer reading a whole upload from
// memory into a log text, with the tables built at the end. The serial line delivers 295 records
// a second; the goal is 2,000,000.
#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/EventCodes.h"
#include "upload/protocol/LogTextReader.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pelmar41;

constexpr std::int64_t kRecords = 100000;

// Delivers a prepared upload from memory without copying it first.
class MemoryByteSource final : public IByteSource {
public:
    explicit MemoryByteSource(const std::string& bytes) : m_bytes(bytes) {}

    ReadResult ReadTimed(std::uint8_t* buf, std::size_t n) override {
        const std::size_t count = std::min(n, m_bytes.size() - m_position);
        std::memcpy(buf, m_bytes.data() + m_position, count);
        m_position += count;
        if (count == n) {
            return {count, ReadEnd::Complete};
        }
        return {count, ReadEnd::PortDead};
    }

private:
    const std::string& m_bytes;
    std::size_t m_position = 0;
};

// A header and kRecords event records over about a year; one record in exceptionalEvery is an
// exceptional event, the rest are passed tests.
std::string MakeUpload(int exceptionalEvery) {
    std::vector<std::string_view> exceptionalCodes;
    for (const EventCode& event : kEventCodes) {
        if (event.exceptional) {
            exceptionalCodes.push_back(event.code);
        }
    }
    std::string bytes = "C INTERLOCK S/N: AB12CD34EF56GH7\r\n";
    std::array<char, 64> record{};
    for (std::int64_t i = 0; i < kRecords; ++i) {
        const int day = static_cast<int>(i / 300);
        const std::string_view code =
            i % exceptionalEvery == 0
                ? exceptionalCodes[static_cast<std::size_t>(i / exceptionalEvery) %
                                   exceptionalCodes.size()]
                : CodeOf(i % 2 != 0 ? Event::PassTest : Event::PassRetest);
        std::snprintf(record.data(), record.size(),
                      "Z2025-%02d-%02d %02d:%02d:%02d %c%c  %d.%04d%c%02d.%d  \n",
                      day / 28 % 12 + 1, day % 28 + 1, static_cast<int>(i / 3600 % 24),
                      static_cast<int>(i / 60 % 60), static_cast<int>(i % 60), code[0], code[1],
                      static_cast<int>(i % 3), static_cast<int>(i * 37 % 10000),
                      i % 7 == 0 ? '-' : '+', static_cast<int>(i % 45), static_cast<int>(i % 10));
        bytes.append(record.data(), 39);
    }
    return bytes;
}

void RenderAndTally(benchmark::State& state, const char* showUnit, const char* tempUnit,
                    int exceptionalEvery) {
    const std::string upload = MakeUpload(exceptionalEvery);
    std::size_t textSize = 0;
    for (auto _ : state) {
        MemoryByteSource source(upload);
        StringLogSink sink;
        BlockFramer framer(sink, ParseDisplayUnits(showUnit, tempUnit));
        while (framer.ReadNextBlock(source).end != ReadEnd::PortDead) {
        }
        ReportTables tables = framer.TakeTables();
        benchmark::DoNotOptimize(tables);
        textSize = sink.Text().size();
        if (tables.recordCount != kRecords) {
            state.SkipWithError("records lost");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["log_bytes_per_record"] = static_cast<double>(textSize) / kRecords;
}

void ReadSavedLog(benchmark::State& state) {
    const std::string upload = MakeUpload(10);
    MemoryByteSource source(upload);
    StringLogSink sink;
    BlockFramer framer(sink, ParseDisplayUnits("mg/L", "C"));
    while (framer.ReadNextBlock(source).end != ReadEnd::PortDead) {
    }
    for (auto _ : state) {
        LogTextContents contents = ReadLogText(sink.Text());
        benchmark::DoNotOptimize(contents);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

} // namespace

// Mostly passed tests, one exceptional event in ten (a typical log).
BENCHMARK_CAPTURE(RenderAndTally, mgL_C_typical, "mg/L", "C", 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderAndTally, gL_F_typical, "g/L", "F", 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderAndTally, percent_C_typical, "%", "C", 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderAndTally, mg100mL_F_typical, "mg/100mL", "F", 10)
    ->Unit(benchmark::kMillisecond);
// Every record an exceptional event: each one adds a row to the exceptional table.
BENCHMARK_CAPTURE(RenderAndTally, mgL_C_all_exceptional, "mg/L", "C", 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSavedLog)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
