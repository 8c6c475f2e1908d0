/*
 * Carries out `pelmar41 history compare` and provides the archive-name helpers it uses.
 * RunHistoryCompare resolves both paths, reads and keys each log in place, and orders them as
 * previous and current. It orders them by their archive-name stamps, or else by their last dated
 * records, then compares them. The description goes to out, while read and write errors and a
 * findings warning go to err. ArchiveStamp turns an archive file name into text that sorts in time
 * order, and ArchiveDay formats its date part.
 */
#include "history/compare/HistoryCompare.h"

#include "history/compare/ComparisonText.h"
#include "platform/LogFileBytes.h"

#include <algorithm>
#include <regex>

namespace pelmar41 {
namespace {

// A log read and keyed where it stays: its keys point into its text, so it is never moved.
struct LoadedLog {
    // The log is keyed only when reading succeeded; otherwise it stays default-built and error
    // holds the reason. Copying is deleted because the keys point into this object's own text.
    explicit LoadedLog(const std::filesystem::path& found) : file(found) {
        LogFileBytes read = ReadLogFileBytes(file);
        text = std::move(read.bytes);
        error = std::move(read.error);
        if (error.empty()) {
            log = KeyLogText(text);
        }
    }
    LoadedLog(const LoadedLog&) = delete;
    LoadedLog& operator=(const LoadedLog&) = delete;

    std::filesystem::path file; // as found
    std::string text;
    std::string error;
    KeyedLog log;
};

// The file as given, else (a path as `pelmar41 history` prints it) inside the data folder.
std::filesystem::path Found(const std::filesystem::path& file,
                            const std::filesystem::path& dataFolder) {
    std::error_code error;
    // The path is used as given when there is no data folder, when it is absolute, or when it
    // exists. symlink_status lets a dangling link count as existing, and the error_code makes
    // filesystem errors count as not existing instead of throwing. If neither path exists, the
    // path as given is returned, so the read error names it.
    if (dataFolder.empty() || file.is_absolute() ||
        std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        return file;
    }
    const std::filesystem::path inFolder = dataFolder / file;
    return std::filesystem::exists(std::filesystem::symlink_status(inFolder, error)) ? inFolder
                                                                                     : file;
}

std::optional<RecordDateTime> LastDated(const KeyedLog& log) {
    // Searches from the end for the last record with a valid date and time.
    const auto last = std::find_if(log.records.rbegin(), log.records.rend(),
                                   [](const RecordKey& r) { return r.dateTimeValid; });
    if (last == log.records.rend()) {
        return std::nullopt;
    }
    return last->When();
}

// The day of the previous upload: its archive's name, else its last dated record.
std::string PreviousUploadDay(const std::filesystem::path& archive, const KeyedLog& log) {
    // Falls back to the last dated record's day when the name is not an archive name. With no
    // dated record either, it reads "an unknown day".
    std::string day = ArchiveDay(archive);
    if (day.empty()) {
        const auto last = LastDated(log);
        day = last ? last->DateText() : "an unknown day";
    }
    return day;
}

// Whether `first` was made after `second`: by the archives' names when both are archives', else
// by their last dated records.
bool NewerThan(const LoadedLog& first, const LoadedLog& second) {
    const std::string a = ArchiveStamp(first.file);
    const std::string b = ArchiveStamp(second.file);
    // With both stamps, plain text order is time order. Otherwise both logs need a dated record;
    // if either lacks one the result is false, and the logs keep the order given.
    if (!a.empty() && !b.empty()) {
        return a > b;
    }
    const auto lastA = LastDated(first.log);
    const auto lastB = LastDated(second.log);
    return lastA && lastB && lastA->Key() > lastB->Key();
}

std::string Described(const std::filesystem::path& file, const KeyedLog& log) {
    // The record count uses "record" only when there is exactly one.
    return file.string() + " (serial number \"" + TerminalText(log.serialNo) + "\", " +
           GroupedNumber(static_cast<std::int64_t>(log.records.size())) +
           (log.records.size() == 1 ? " record)" : " records)");
}

} // namespace

std::string ArchiveDay(const std::filesystem::path& archive) {
    const std::string stamp = ArchiveStamp(archive);
    if (stamp.empty()) {
        return {};
    }
    // The stamp starts with eight date digits: the first four, the next two and the next two are
    // joined with hyphens.
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2);
}

std::string ArchiveStamp(const std::filesystem::path& archive) {
    // The whole file name must match: "-", eight digits, "-", six digits, an optional "-" and
    // number, then ".ch".
    static const std::regex kArchiveName(R"(.*-(\d{8})-(\d{6})(-(\d+))?\.ch)");
    std::smatch match;
    const std::string name = archive.filename().string();
    if (!std::regex_match(name, match, kArchiveName)) {
        return {};
    }
    // The stamp is the fourteen digits. A number is padded to nine digits after a dot, so "-10"
    // gives ".000000010" and sorts after ".000000009". A stamp without a number is a prefix of one
    // with a number, so it sorts first. Numbers longer than nine digits are not padded.
    std::string stamp = match[1].str() + match[2].str();
    if (match[4].matched) {
        // "-10" after "-9": the number padded so that the texts order as the numbers do.
        std::string number = match[4].str();
        number.insert(0, number.size() < 9 ? 9 - number.size() : 0, '0');
        stamp += "." + number;
    }
    return stamp;
}

int RunHistoryCompare(const std::filesystem::path& previousArchive,
                      const std::filesystem::path& currentArchive, std::ostream& out,
                      std::ostream& err, const std::filesystem::path& dataFolder) {
    // Both logs are read before either error is checked, and the first error found ends the run
    // with 1.
    const LoadedLog first(Found(previousArchive, dataFolder));
    const LoadedLog second(Found(currentArchive, dataFolder));
    for (const LoadedLog* loaded : {&first, &second}) {
        if (!loaded->error.empty()) {
            err << "pelmar41: cannot read " << loaded->file.string() << ": " << loaded->error
                << "\n";
            return 1;
        }
    }
    // A swap is reported on err and never stops the comparison.
    const bool swapped = NewerThan(first, second);
    if (swapped) {
        err << "pelmar41: " << second.file.string() << " is the older upload: compared in "
            << "their recorded order, " << second.file.string() << " then " << first.file.string()
            << "\n";
    }
    const LoadedLog& previous = swapped ? second : first;
    const LoadedLog& current = swapped ? first : second;
    const UploadComparison comparison = CompareUploads(previous.log, current.log);
    const std::string summary =
        ComparisonSummary(comparison, PreviousUploadDay(previous.file, previous.log));
    out << "Previous upload: " << Described(previous.file, previous.log) << "\n"
        << "This upload: " << Described(current.file, current.log) << "\n";
    // Different serial numbers are only noted; the logs are still compared.
    if (previous.log.serialNo != current.log.serialNo) {
        out << "The two logs name different serial numbers.\n";
    }
    out << summary << "\n"
        << DescribeComparison(comparison, ComparedUpload(previous.log),
                              ComparedUpload(current.log));
    // Flushing first makes the stream state show any failed write, which returns 1.
    out.flush();
    if (!out) {
        err << "pelmar41: cannot write the comparison\n";
        return 1;
    }
    // Findings are repeated on err as a warning, but the exit status stays 0.
    if (comparison.HasFindings()) {
        err << "pelmar41: warning: " << summary << "\n";
    }
    return 0;
}

} // namespace pelmar41
