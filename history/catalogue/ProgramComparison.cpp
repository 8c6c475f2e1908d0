#include "history/catalogue/ProgramComparison.h"

#include "history/compare/ComparisonText.h"
#include "history/compare/HistoryCompare.h"
#include "history/compare/UploadComparison.h"
#include "upload/protocol/EventRecord.h"
#include "upload/protocol/ShownText.h"

#include <sstream>

namespace pelmar41 {

namespace {

// The comparison of the records of two archive texts, as the catalogue keeps it.
// A comparison of the history names at most this many records; the rest are counted.
constexpr std::size_t kRecordsNamed = 1000;

ComparisonResult CompareArchiveTexts(std::string_view previousText, std::string_view newText,
                                     const CompareTexts& compare) {
    const std::shared_ptr<const ComparedUploads> compared = compare(previousText, newText);
    const ParsedLog& previousLog = compared->previous;
    const ParsedLog& newLog = compared->current;
    const UploadComparison& comparison = compared->comparison;

    ComparisonResult result;
    result.status = comparison.HasFindings() ? "findings" : "nothing missing or changed";
    // The catalogue puts "Since the upload of <date>: " in front of the summary itself.
    result.summary = ComparisonSummaryAfterDate(comparison);
    using Kind = ComparisonItemKind;
    result.newRecords = comparison.Records(Kind::NewRecords);
    result.missing = comparison.Records(Kind::Missing);
    result.changed = comparison.Records(Kind::Changed);
    result.inserted = comparison.Records(Kind::Inserted);
    result.clockSetBack = comparison.Records(Kind::ClockSetBack);
    if (comparison.HasFindings()) {
        for (ComparisonLine& line : ComparisonLines(comparison, {previousText, previousLog.records},
                                                    {newText, newLog.records}, kRecordsNamed)) {
            using Role = ComparisonLineRole;
            if (line.role == Role::Record) {
                const bool missing = !line.difference->current;
                result.differences.push_back(
                    {std::move(line.text),
                     missing ? line.difference->previous->line : line.difference->current->line,
                     missing});
            } else if (line.role == Role::MoreRecords || line.role == Role::SearchStopped) {
                result.differences.push_back({std::move(line.text), 0, false});
            }
        }
    }
    return result;
}

} // namespace

UploadComparison CompareArchiveRecords(std::string_view previousText, std::string_view newText) {
    return CompareUploads(ParseLogText(previousText).records, ParseLogText(newText).records);
}

CompareHook ProgramCompareHook(CompareTexts compare) {
    if (!compare) {
        compare = &CompareUploadTexts;
    }
    return [compare = std::move(compare)](std::string_view previousText, std::string_view newText) {
        return CompareArchiveTexts(previousText, newText, compare);
    };
}

int RunHistoryCompare(const std::string& olderArchive, const std::string& newerArchive,
                      std::ostream& out, std::ostream& err) {
    // The comparison names files and quotes the logs: what it says is shown by the terminal rule,
    // its messages as every message of the program.
    std::ostringstream said;
    std::ostringstream problems;
    int code = RunHistoryCompare(std::filesystem::path(olderArchive),
                                 std::filesystem::path(newerArchive), said, problems);
    out << TerminalUtf8(said.str()) << std::flush;
    if (!out && code == 0) {
        problems << "cannot write the comparison\n";
        code = 1;
    }
    err << MessageLines(TerminalUtf8(problems.str()));
    return code;
}

} // namespace pelmar41
