// The blocks interlock-sim sends: the identification block, the header record and the event
// records, generated from a seed or taken from a file of record lines.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace pelmar41::sim {

struct LogPlan {
    std::uint32_t seed = 1;
    int months = 12;
    int eventsPerDay = 4; // on average
    int startYear = 2025;
    int startMonth = 1;
    long count = -1; // exact number of event records; -1: as many as the months give
    std::string serial = "P41A00000012345";
};

// 'A', 32 characters of banner text, CR LF (35 bytes); 'a' first when lowerCase.
std::string Banner(bool lowerCase);

// 'C', " INTERLOCK S/N: ", the serial number padded or cut to 15 characters, CR LF (34 bytes).
std::string HeaderBlock(const std::string& serial);

// The header followed by the event records ('Z' ... "  \n", 39 bytes each).
std::vector<std::string> GenerateBlocks(const LogPlan& plan);

// Blocks from text lines: a line starting with 'C' becomes a header, one starting with 'Z' an
// event record (padded or cut to the block length); other lines are skipped. Without a 'C' line
// first, a header with the given serial number comes first.
std::vector<std::string> BlocksFromLines(std::istream& in, const std::string& serial);

} // namespace pelmar41::sim
