#include "history/compare/HistoryCompare.h"

#include "history/compare/ComparisonText.h"
#include "platform/LogFileBytes.h"

#include <algorithm>
#include <regex>

namespace pelmar41 {
namespace {

struct LoadedLog {
    ParsedLog log;
    std::string error;
};

LoadedLog Load(const std::filesystem::path& file) {
    LogFileBytes read = ReadLogFileBytes(file);
    if (!read.ok()) {
        return {{}, read.error};
    }
    return {ParseLogText(read.bytes), {}};
}

// The day of the previous upload: its archive's name, else its last dated record.
std::string PreviousUploadDay(const std::filesystem::path& archive, const ParsedLog& log) {
    std::string day = ArchiveDay(archive);
    if (day.empty()) {
        const auto last = std::find_if(log.records.rbegin(), log.records.rend(),
                                       [](const EventRecord& r) { return r.DateTimeValid(); });
        day = last != log.records.rend() ? last->when.DateText() : "an unknown day";
    }
    return day;
}

std::string Described(const std::filesystem::path& file, const ParsedLog& log) {
    return file.string() + " (serial number \"" + log.serialNo + "\", " +
           GroupedNumber(static_cast<std::int64_t>(log.records.size())) +
           (log.records.size() == 1 ? " record)" : " records)");
}

} // namespace

std::string ArchiveDay(const std::filesystem::path& archive) {
    static const std::regex kArchiveName(R"(.*-(\d{4})(\d{2})(\d{2})-\d{6}(-\d+)?\.ch)");
    std::smatch match;
    const std::string name = archive.filename().string();
    if (!std::regex_match(name, match, kArchiveName)) {
        return {};
    }
    return match[1].str() + "-" + match[2].str() + "-" + match[3].str();
}

int RunHistoryCompare(const std::filesystem::path& previousArchive,
                      const std::filesystem::path& currentArchive, std::ostream& out,
                      std::ostream& err) {
    const LoadedLog previous = Load(previousArchive);
    const LoadedLog current = Load(currentArchive);
    for (const auto& [file, loaded] :
         {std::pair(&previousArchive, &previous), std::pair(&currentArchive, &current)}) {
        if (!loaded->error.empty()) {
            err << "Cannot read " << file->string() << ": " << loaded->error << "\n";
            return 1;
        }
    }
    const UploadComparison comparison = CompareUploads(previous.log.records, current.log.records);
    out << "Previous upload: " << Described(previousArchive, previous.log) << "\n"
        << "This upload: " << Described(currentArchive, current.log) << "\n";
    if (previous.log.serialNo != current.log.serialNo) {
        out << "The two logs name different serial numbers.\n";
    }
    out << ComparisonSummary(comparison, PreviousUploadDay(previousArchive, previous.log)) << "\n"
        << DescribeComparison(comparison);
    out.flush();
    if (!out) {
        err << "Cannot write the comparison\n";
        return 1;
    }
    return 0;
}

} // namespace pelmar41
