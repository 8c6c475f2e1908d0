// sim-log-text: writes the log text an upload of the simulated interlock saves, without the serial
// line, for benchmarks that need logs of any size. The events are generated in chunks of months,
// each chunk from its own seed, so that a log of millions of events never sits whole in memory.
//   sim-log-text --count N [--seed N] [--events-per-day N] [--serial TEXT] --out FILE
#include "tools/SimLog.h"
#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/BufferByteSource.h"
#include "upload/protocol/LogSink.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pelmar41;

constexpr long kChunkEvents = 100000;

struct Options {
    long count = -1;
    std::uint32_t seed = 1;
    int eventsPerDay = 4;
    std::string serial = "P41A00000012345";
    std::string out;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        if (arg == "--count") {
            options.count = std::atol(value);
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint32_t>(std::atol(value));
        } else if (arg == "--events-per-day") {
            options.eventsPerDay = std::atoi(value);
        } else if (arg == "--serial") {
            options.serial = value;
        } else if (arg == "--out") {
            options.out = value;
        } else {
            return false;
        }
    }
    return options.count >= 0 && options.eventsPerDay > 0 && !options.out.empty();
}

// Writes each block of text the framer gives straight to the file.
class FileSink final : public ILogSink {
public:
    explicit FileSink(std::ofstream& out) : m_out(out) {}
    void AppendText(std::string_view text) override {
        m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    void SetSerialNo(std::string_view /*serialNo*/) override {}

private:
    std::ofstream& m_out;
};

// Frames the blocks as an upload does; the identification block first when it is the first chunk.
void Render(BlockFramer& framer, const std::vector<std::string>& blocks) {
    BufferByteSource source;
    for (const std::string& block : blocks) {
        source.Append(block);
    }
    while (source.RemainingBytes() > 0) {
        framer.ReadNextBlock(source);
    }
}

// "Z2025-01-02 ..." -> the month after the block's, as year and month.
void MonthAfter(std::string_view block, int& year, int& month) {
    year = std::atoi(std::string(block.substr(1, 4)).c_str());
    month = std::atoi(std::string(block.substr(6, 2)).c_str()) + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs("usage: sim-log-text --count N [--seed N] [--events-per-day N] [--serial TEXT] "
                   "--out FILE\n",
                   stderr);
        return 2;
    }
    std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
    FileSink sink(out);
    BlockFramer framer(sink, ParseDisplayUnits("mg/L", "C"), EventTally::Keep::CountsOnly);
    const std::string banner = sim::Banner(false);
    framer.AppendIdentificationBlock(
        {reinterpret_cast<const std::uint8_t*>(banner.data()), banner.size()});
    sim::LogPlan plan;
    plan.serial = options.serial;
    plan.eventsPerDay = options.eventsPerDay;
    bool header = true;
    for (long written = 0, chunk = 0; written < options.count; ++chunk) {
        plan.seed = options.seed + static_cast<std::uint32_t>(chunk);
        plan.count = std::min(kChunkEvents, options.count - written);
        std::vector<std::string> blocks = sim::GenerateBlocks(plan);
        if (!header) {
            blocks.erase(blocks.begin()); // one header for the whole log
        }
        header = false;
        Render(framer, blocks);
        written += plan.count;
        MonthAfter(blocks.back(), plan.startYear, plan.startMonth);
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "sim-log-text: cannot write %s\n", options.out.c_str());
        return 1;
    }
    return 0;
}
