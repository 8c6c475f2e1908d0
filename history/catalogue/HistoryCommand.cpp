#include "history/catalogue/HistoryCommand.h"

#include "history/catalogue/HistoryColumns.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/catalogue/UploadHistory.h"
#include "history/compare/HistoryCompare.h"
#include "platform/OutputTarget.h"
#include "platform/SafeWrite.h"
#include "reports/engine/Csv.h"
#include "upload/link/LogFiles.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

struct HistoryRequest {
    std::string action = "list"; // list, rebuild, compare, fetch
    std::vector<std::string> archives;
    std::optional<std::string> serialNo;
    std::optional<std::string> csvPath;
    std::optional<std::string> database;
};

std::optional<std::string> Parse(int argc, char** argv, HistoryRequest& request) {
    int i = 1;
    if (i < argc &&
        (std::string_view(argv[i]) == "rebuild" || std::string_view(argv[i]) == "compare" ||
         std::string_view(argv[i]) == "fetch")) {
        request.action = argv[i++];
    }
    for (; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name.rfind("--", 0) != 0) {
            if (request.action != "compare") {
                return "unexpected argument: " + name;
            }
            request.archives.push_back(name);
            continue;
        }
        const bool listOnly = name == "--serial" || name == "--csv";
        if (!listOnly && name != "--database") {
            return "unknown argument: " + name;
        }
        if (listOnly && request.action != "list" &&
            !(name == "--serial" && request.action == "fetch")) {
            return name + " belongs to the list (pelmar41 history " + name + " ...)";
        }
        if (!value) {
            if (i + 1 >= argc) {
                return name + " needs a value";
            }
            value = argv[++i];
        }
        (name == "--serial" ? request.serialNo
         : name == "--csv"  ? request.csvPath
                            : request.database) = *value;
    }
    if (request.action == "compare" && request.archives.size() != 2) {
        return "history compare needs two archives";
    }
    return std::nullopt;
}

// A message may hold what the history holds (serial numbers, paths): shown by the terminal rule.
void Say(const std::string& message) {
    std::cerr << MessageLines(TerminalUtf8(message));
}

// Progress on standard error: every tenth of the way, and the end.
HistoryProgress StderrProgress() {
    return [next = std::size_t{0}](std::size_t done, std::size_t total) mutable {
        if (done == 1 || done == total || done >= next) {
            Say("recording archives in the history: " + std::to_string(done) + " of " +
                std::to_string(total));
            next = done + std::max<std::size_t>(1, total / 10);
        }
    };
}

void SayCatchUp(const CatchUpResult& caught, const std::string& where) {
    for (const std::string& problem : caught.problems) {
        Say(problem);
    }
    if (caught.withoutArchive > 0) {
        Say(std::to_string(caught.withoutArchive) + " upload" +
            (caught.withoutArchive == 1 ? " in " : "s in ") + where +
            " have no archive in this data folder");
    }
}

std::string TextTable(const std::vector<CatalogEntry>& entries) {
    const auto columns = HistoryColumns();
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const HistoryColumn& column : columns) {
        widths.push_back(column.title.size());
    }
    for (const CatalogEntry& entry : entries) {
        auto& row = cells.emplace_back();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // What an archive or another program put in the catalogue may hold escapes.
            row.push_back(TerminalUtf8(columns[c].text(entry)));
            widths[c] = std::max(widths[c], row.back().size());
        }
    }
    std::string text;
    const auto line = [&](const auto& field) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string value(field(c));
            text += value;
            if (c + 1 < columns.size()) {
                text.append(widths[c] - value.size() + 2, ' ');
            }
        }
        text += '\n';
    };
    line([&](std::size_t c) { return columns[c].title; });
    for (const auto& row : cells) {
        line([&](std::size_t c) { return row[c]; });
    }
    return text;
}

std::string CsvTable(const std::vector<CatalogEntry>& entries) {
    review::CsvWriter csv;
    for (const HistoryColumn& column : HistoryColumns()) {
        csv.Field(column.title);
    }
    csv.EndRow();
    for (const CatalogEntry& entry : entries) {
        for (const HistoryColumn& column : HistoryColumns()) {
            csv.Field(column.text(entry));
        }
        csv.EndRow();
    }
    return csv.Take();
}

bool WriteCsv(const std::filesystem::path& file, const std::string& text) {
    if (IsStandardOutput(file)) {
        std::cout << text << std::flush;
        return static_cast<bool>(std::cout);
    }
    std::error_code error;
    const std::filesystem::path target = std::filesystem::absolute(file, error);
    const ReplaceResult written =
        error ? ReplaceResult{error.message()} : ReplaceFileWithBytes(target, text);
    if (!written.ok()) {
        Say("cannot write " + file.string() + ": " + written.error);
        return false;
    }
    Say("history written to " + file.string());
    return true;
}

// The archives to compare that the data folder lacks, from the history server (when the history
// is on one): "" or why one could not be fetched.
std::string FetchForComparison(const HistoryRequest& request) {
    const std::filesystem::path dataFolder = DataFolder();
    auto location = ChooseHistoryLocation(dataFolder, request.database);
    if (!std::holds_alternative<HistoryLocation>(location) ||
        !std::holds_alternative<PostgresLocation>(std::get<HistoryLocation>(location))) {
        return {};
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder);
    for (const std::string& archive : request.archives) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(archive, error))) {
            continue;
        }
        const std::string inFolder = ArchivePathInFolder(dataFolder, dataFolder / archive);
        if (const std::string problem = history.FetchArchiveCopy(inFolder); !problem.empty()) {
            return problem;
        }
    }
    return {};
}

} // namespace

int RunHistoryCommand(int argc, char** argv) {
    HistoryRequest request;
    if (const auto error = Parse(argc, argv, request)) {
        Say(*error);
        std::cerr << MessageLines("usage: pelmar41 " + std::string(kHistorySynopsis));
        return 2;
    }
    if (request.action == "compare") {
        // The archives as `pelmar41 history` prints them are found in the data folder; on a
        // history server, one made on another computer is fetched into it first.
        if (const std::string problem = FetchForComparison(request); !problem.empty()) {
            Say(problem); // the comparison says what it cannot read
        }
        return RunHistoryCompare(std::filesystem::path(request.archives[0]),
                                 std::filesystem::path(request.archives[1]), std::cout, std::cerr,
                                 DataFolder());
    }
    const std::filesystem::path dataFolder = DataFolder();
    auto location = ChooseHistoryLocation(dataFolder, request.database);
    if (const auto* error = std::get_if<std::string>(&location)) {
        Say(*error);
        return 2;
    }
    // The list must not replace what it is made from, nor any other file the program keeps.
    if (request.csvPath) {
        if (const std::string problem = OutputOverInputProblem(*request.csvPath, {}, dataFolder);
            !problem.empty()) {
            Say("--csv " + *request.csvPath + ": " + problem + "; choose another file");
            return 2;
        }
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder,
                          ProgramCompareHook());
    const std::string where = history.Where();
    if (!history.Open()) {
        Say(history.error());
        if (const std::string waiting = history.WaitingSummary(); !waiting.empty()) {
            Say(waiting);
        }
        return 1;
    }
    if (!history.notice().empty()) {
        Say(history.notice());
    }
    // Every archive not yet in the catalogue is recorded first; a rebuild also checks the others.
    const bool rebuild = request.action == "rebuild";
    const CatchUpResult caught = history.CatchUp(rebuild, StderrProgress());
    SayCatchUp(caught, where);
    if (const std::string waiting = history.WaitingSummary(); !waiting.empty()) {
        Say(waiting);
    }
    if (!caught.ok) {
        Say(caught.error);
        return 1;
    }
    if (request.action == "fetch") {
        const auto fetched = history.FetchCopies(request.serialNo.value_or(std::string()));
        if (!fetched) {
            Say(history.error());
            return 1;
        }
        Say(std::to_string(*fetched) + (*fetched == 1 ? " archive or pack" : " archives or packs") +
            " fetched from " + where + " into " + dataFolder.string());
        return 0;
    }
    if (rebuild) {
        Say("history " + where + " rebuilt from " + dataFolder.string() + ": " +
            std::to_string(caught.added) + " archive" + (caught.added == 1 ? "" : "s") +
            " recorded");
        if (caught.changed > 0) {
            Say(std::to_string(caught.changed) +
                (caught.changed == 1 ? " archive or pack no longer matches"
                                     : " archives or packs no longer match") +
                " what was recorded (named above)");
            return 1;
        }
        return 0;
    }
    const auto uploads = history.Uploads(request.serialNo.value_or(std::string()));
    if (!uploads) {
        Say(history.error());
        return 1;
    }
    if (request.serialNo && uploads->empty()) {
        // A mistyped serial number is said, not answered with an empty list.
        const bool printable =
            std::none_of(request.serialNo->begin(), request.serialNo->end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        Say("the history " + where + " has no upload of " +
            (printable ? *request.serialNo : std::string("the serial number given")) +
            " (pelmar41 history lists every upload)");
        return 1;
    }
    if (request.csvPath) {
        return WriteCsv(*request.csvPath, CsvTable(*uploads)) ? 0 : 1;
    }
    std::cout << TextTable(*uploads) << std::flush;
    return std::cout ? 0 : 1;
}

} // namespace pelmar41
