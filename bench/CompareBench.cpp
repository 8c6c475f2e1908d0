// An upload compared with the previous upload of the same interlock, both of 100,000 records:
// the previous upload's oldest records dropped by a full memory, a few records missing, changed
// and inserted among the old ones, and new records since. The goal is under 200 ms. Also the
// reading of a saved log of that size into records, the step before the comparison of two
// archives.
#include "history/compare/ComparisonText.h"
#include "history/compare/UploadComparison.h"
#include "upload/protocol/EventLine.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pelmar41;

constexpr std::int32_t kRecords = 100000;

// Record n: one every 7 minutes from 2024-01-01, mostly passed tests.
EventRecord MakeRecord(std::int32_t n) {
    const std::int32_t minutes = n * 7;
    const std::int32_t days = minutes / 1440;
    EventRecord record;
    record.when = {2024 + days / 336, 1 + days / 28 % 12, 1 + days % 28,
                   minutes / 60 % 24, minutes % 60,       n % 60};
    record.dateTimeProblem = DateTimeProblem::None;
    record.event = n % 23 == 0 ? Event::TestFail : Event::PassTest;
    const std::string_view code = CodeOf(*record.event);
    record.code = {code[0], code[1]};
    record.reading = {FieldState::Present, n % 2000, n % 2000, {}, false};
    record.temperature = {FieldState::Present, 150 + n % 200, {}, false};
    record.line = n + 3;
    return record;
}

struct Uploads {
    std::vector<EventRecord> previous;
    std::vector<EventRecord> current;
};

// The current upload: the previous one without its oldest `dropped` records (gone from a full
// memory), as many new ones, and a few differences.
Uploads MakeUploads(std::int32_t dropped) {
    Uploads uploads;
    for (std::int32_t n = 0; n < kRecords; ++n) {
        uploads.previous.push_back(MakeRecord(n));
    }
    for (std::int32_t n = dropped; n < kRecords + dropped; ++n) {
        if (n == 20000 || n == 20001 || n == 45000) {
            continue; // missing
        }
        uploads.current.push_back(MakeRecord(n));
        if (n == 60000 || n == 90000) {
            uploads.current.back().reading.low = uploads.current.back().reading.high = 4321;
        }
        if (n == 75000) {
            uploads.current.push_back(MakeRecord(n));
            uploads.current.back().code = {'B', 'P'}; // inserted
        }
    }
    return uploads;
}

void BM_CompareUploads(benchmark::State& state) {
    const Uploads uploads = MakeUploads(static_cast<std::int32_t>(state.range(0)));
    std::string summary;
    for (auto _ : state) {
        const UploadComparison comparison = CompareUploads(uploads.previous, uploads.current);
        summary = ComparisonSummary(comparison, "2025-11-03");
        benchmark::DoNotOptimize(summary);
    }
    state.SetLabel(summary);
}
BENCHMARK(BM_CompareUploads)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The worst cases: nothing in common (a cleared memory), and every tenth record changed, more
// differences than the search goes through.
void BM_CompareUnlikeUploads(benchmark::State& state) {
    Uploads uploads = MakeUploads(500);
    for (std::size_t i = 0; i < uploads.current.size(); ++i) {
        if (state.range(0) == 0) {
            uploads.current[i] = MakeRecord(static_cast<std::int32_t>(i) + 2 * kRecords);
        } else if (i % 10 == 5) {
            uploads.current[i].temperature.tenths = 999;
        }
    }
    for (auto _ : state) {
        const UploadComparison comparison = CompareUploads(uploads.previous, uploads.current);
        benchmark::DoNotOptimize(comparison.items.data());
    }
}
BENCHMARK(BM_CompareUnlikeUploads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same uploads as saved logs, read back into records.
void BM_ParseLogText(benchmark::State& state) {
    std::string text = "AINTERLOCK\r\nC INTERLOCK S/N: AB12CD34EF56GH7\r\n";
    for (const EventRecord& record : MakeUploads(500).current) {
        const std::array<std::uint8_t, kEventRecordLength> bytes = DeviceBytesOf(record);
        RenderEventLine(bytes, {ReadingUnit::MilligramsPerLitre, TemperatureUnit::Fahrenheit},
                        text);
    }
    for (auto _ : state) {
        const ParsedLog log = ParseLogText(text);
        benchmark::DoNotOptimize(log.records.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ParseLogText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
