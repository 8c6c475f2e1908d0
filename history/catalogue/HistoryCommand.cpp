/*
 * Runs `pelmar41 history`. Parse turns the arguments into a HistoryRequest. RunHistoryCommand then
 * either compares two archives, or opens the chosen history, records the archives not yet in it,
 * and goes on to the fetch, rebuild, due list, interval or upload list. Messages go to standard
 * error through Say, and tables go to standard output or to a CSV file written by WriteCsv. The
 * text and CSV tables of uploads share the columns of HistoryColumns.
 */
#include "history/catalogue/HistoryCommand.h"

#include "history/catalogue/DueTable.h"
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
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

// What the arguments ask for. The action starts as the list and is changed at most once, by a
// leading subcommand word, --due or --set-interval.
struct HistoryRequest {
    std::string action = "list"; // list, rebuild, compare, fetch, due, set-interval
    std::vector<std::string> archives;
    std::optional<std::string> serialNo;
    std::optional<std::string> csvPath;
    std::optional<std::string> database;
    std::optional<std::string> within; // --due: how many days ahead
    std::optional<std::string> asOf;   // --due: the day it is worked out for
    std::string intervalDays;          // --set-interval: days or "default"
};

// A whole number from..to, or nothing.
std::optional<int> NumberIn(const std::string& text, int from, int to) {
    // from_chars takes no leading '+' or space, and the end check refuses trailing text. With
    // NumberIn("30", 1, 90) the result is 30, while "30d", " 30", "" and "120" give nothing.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < from || value > to) {
        return std::nullopt;
    }
    return value;
}

// --due and --set-interval make the list another one; --within and --as-of belong to --due.
std::optional<std::string> ParseDueArgument(int argc, char** argv, int& i,
                                            HistoryRequest& request) {
    const std::string name = argv[i];
    // Refuses a second choice of what to list: "rebuild --due" says "--due cannot go with
    // rebuild", and a second --due says it cannot go with due.
    if (request.action != "list") {
        return name + " cannot go with " + request.action;
    }
    if (name == "--due") {
        request.action = "due";
        return std::nullopt;
    }
    // --set-interval takes the next two arguments as the serial number and the days, so i moves
    // past both; their checks come after the loop.
    if (i + 2 >= argc) {
        return "--set-interval needs a serial number and a number of days (or default)";
    }
    request.action = "set-interval";
    request.serialNo = argv[++i];
    request.intervalDays = argv[++i];
    return std::nullopt;
}

std::optional<std::string> Parse(int argc, char** argv, HistoryRequest& request) {
    // Only the first argument can be a subcommand word. The same word later is taken as an archive
    // under compare, or refused as unexpected.
    int i = 1;
    if (i < argc &&
        (std::string_view(argv[i]) == "rebuild" || std::string_view(argv[i]) == "compare" ||
         std::string_view(argv[i]) == "fetch")) {
        request.action = argv[i++];
    }
    for (; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> value;
        // A "--name=value" argument is split here, so "--csv=out.csv" gives the name "--csv" and
        // the value "out.csv"; an argument not starting with "--" keeps its '='.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // The choice of the due list or of an interval goes to ParseDueArgument, which may also
        // consume the next two arguments.
        if ((name == "--due" || name == "--set-interval") && !value) {
            if (auto error = ParseDueArgument(argc, argv, i, request)) {
                return error;
            }
            continue;
        }
        // Anything not starting with "--" is an archive, and only compare takes archives.
        if (name.rfind("--", 0) != 0) {
            if (request.action != "compare") {
                return "unexpected argument: " + name;
            }
            request.archives.push_back(name);
            continue;
        }
        const bool listOnly = name == "--serial" || name == "--csv";
        const bool dueOnly = name == "--within" || name == "--as-of";
        if (!listOnly && !dueOnly && name != "--database") {
            return "unknown argument: " + name;
        }
        // --serial also goes with fetch and --csv also with the due list; every other action
        // refuses them.
        if (listOnly && request.action != "list" &&
            !(name == "--serial" && request.action == "fetch") &&
            !(name == "--csv" && request.action == "due")) {
            return name + " belongs to the list (pelmar41 history " + name + " ...)";
        }
        // A value not given with '=' is the next argument, which is consumed.
        if (!value) {
            if (i + 1 >= argc) {
                return name + " needs a value";
            }
            value = argv[++i];
        }
        (name == "--serial"   ? request.serialNo
         : name == "--csv"    ? request.csvPath
         : name == "--within" ? request.within
         : name == "--as-of"  ? request.asOf
                              : request.database) = *value;
    }
    // Checks that need every argument seen come after the loop.
    if (request.action == "compare" && request.archives.size() != 2) {
        return "history compare needs two archives";
    }
    if ((request.within || request.asOf) && request.action != "due") {
        return std::string(request.within ? "--within" : "--as-of") + " belongs to --due";
    }
    if (request.action == "due" && request.serialNo) {
        return "--serial belongs to the list of uploads";
    }
    // The numbers and the date are checked here, so ListDue and SetInterval take them as already
    // valid.
    if (request.within && !NumberIn(*request.within, 0, kMaxServiceDays)) {
        return "--within takes a number of days from 0 to " + std::to_string(kMaxServiceDays);
    }
    if (request.asOf && !DayOfText(*request.asOf)) {
        return "--as-of takes a date, YYYY-MM-DD";
    }
    // "default" is the only word taken in place of a number of days.
    if (request.action == "set-interval" && request.intervalDays != "default" &&
        !NumberIn(request.intervalDays, kMinServiceDays, kMaxServiceDays)) {
        return "a service interval is " + std::to_string(kMinServiceDays) + " to " +
               std::to_string(kMaxServiceDays) + " days (or default)";
    }
    return std::nullopt;
}

// A message may hold what the history holds (serial numbers, paths): shown by the terminal rule.
void Say(const std::string& message) {
    std::cerr << MessageLines(TerminalUtf8(message));
}

// Progress on standard error: every tenth of the way, and the end.
HistoryProgress StderrProgress() {
    // next holds the count at which the next line is due. With 100 archives the step is 10, so
    // lines come at 1, 11, 21, and so on, and at 100. With fewer than 10 archives the step is 1,
    // and each archive is said.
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
    // Uploads the history lists but the data folder lacks are only counted, with "upload" made
    // singular for one.
    if (caught.withoutArchive > 0) {
        Say(std::to_string(caught.withoutArchive) + " upload" +
            (caught.withoutArchive == 1 ? " in " : "s in ") + where +
            " have no archive in this data folder");
    }
}

std::string TextTable(const std::vector<CatalogEntry>& entries) {
    TextRows table;
    for (const HistoryColumn& column : HistoryColumns()) {
        table.titles.emplace_back(column.title);
    }
    for (const CatalogEntry& entry : entries) {
        auto& row = table.rows.emplace_back();
        for (const HistoryColumn& column : HistoryColumns()) {
            row.push_back(column.text(entry));
        }
    }
    return ColumnText(table);
}

// The catalogue's texts are UTF-8, as the database gives them.
std::string CsvTable(const std::vector<CatalogEntry>& entries) {
    review::CsvWriter csv;
    for (const HistoryColumn& column : HistoryColumns()) {
        csv.FieldUtf8(column.title);
    }
    csv.EndRow();
    for (const CatalogEntry& entry : entries) {
        for (const HistoryColumn& column : HistoryColumns()) {
            csv.FieldUtf8(column.text(entry));
        }
        csv.EndRow();
    }
    return csv.Take();
}

bool WriteCsv(const std::filesystem::path& file, const std::string& text,
              const std::string& what = "history") {
    // When IsStandardOutput takes the path as standard output, the text goes there and the result
    // is whether the stream is still good.
    if (IsStandardOutput(file)) {
        std::cout << text << std::flush;
        return static_cast<bool>(std::cout);
    }
    std::error_code error;
    // A path that cannot be made absolute gives its error as the failure, and nothing is written.
    const std::filesystem::path target = std::filesystem::absolute(file, error);
    const ReplaceResult written =
        error ? ReplaceResult{error.message()} : ReplaceFileWithBytes(target, text);
    if (!written.ok()) {
        Say("cannot write " + file.string() + ": " + written.error);
        return false;
    }
    Say(what + " written to " + file.string());
    return true;
}

// The archives to compare that the data folder lacks, from the history server (when the history
// is on one): "" or why one could not be fetched.
std::string FetchForComparison(const HistoryRequest& request) {
    const std::filesystem::path dataFolder = DataFolder();
    // Only a history on a PostgreSQL server is fetched from. A SQLite history, or a location that
    // could not be chosen, gives "" and the comparison goes on with the files as they are.
    auto location = ChooseHistoryLocation(dataFolder, request.database);
    if (!std::holds_alternative<HistoryLocation>(location) ||
        !std::holds_alternative<PostgresLocation>(std::get<HistoryLocation>(location))) {
        return {};
    }
    UploadHistory history(std::get<HistoryLocation>(std::move(location)), dataFolder);
    for (const std::string& archive : request.archives) {
        std::error_code error;
        // An archive path that already names something, even a broken link, is left as it is and
        // not fetched.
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

// A serial number as a message may show it: one with control characters is not repeated.
std::string Shown(const std::string& serialNo) {
    // Used wherever a message repeats a serial number the user typed.
    return HoldsAsciiControl(serialNo) ? std::string("the serial number given") : serialNo;
}

int SetInterval(UploadHistory& history, const std::string& where, const HistoryRequest& request) {
    const std::string& serialNo = *request.serialNo;
    // The interlock must have at least one upload before an interval is kept for it, which also
    // catches a mistyped serial number.
    const auto uploads = history.Uploads(serialNo);
    if (!uploads) {
        Say(history.error());
        return 1;
    }
    if (uploads->empty()) {
        Say("the history " + where + " has no upload of " + Shown(serialNo) +
            "; its service interval is not set");
        return 1;
    }
    // Parse has already checked the days. "default" becomes nothing, which is handed to
    // SetServiceInterval and reported as the default again.
    const std::optional<int> days =
        request.intervalDays == "default"
            ? std::nullopt
            : NumberIn(request.intervalDays, kMinServiceDays, kMaxServiceDays);
    if (!history.SetServiceInterval(serialNo, days)) {
        Say(history.error());
        return 1;
    }
    Say("the service interval of " + Shown(serialNo) + " is " +
        (days ? std::to_string(*days) + " days"
              : "the default again (" + std::to_string(kDefaultServiceDays) + " days)"));
    return 0;
}

int ListDue(UploadHistory& history, const HistoryRequest& request) {
    const auto facts = history.AllServiceFacts();
    if (!facts) {
        Say(history.error());
        return 1;
    }
    // Parse has already checked --within and --as-of, so the values are there to take. Without
    // them, the list covers kDefaultDueWithinDays from the local today.
    const int within =
        request.within ? *NumberIn(*request.within, 0, kMaxServiceDays) : kDefaultDueWithinDays;
    const auto today = request.asOf ? *DayOfText(*request.asOf) : LocalToday();
    const TextRows table = DueTable(DueList(*facts, today, within));
    // With --csv the table is written even when it is empty; the message about an empty list is
    // only for the terminal.
    if (request.csvPath) {
        return WriteCsv(*request.csvPath, CsvText(table), "the due list") ? 0 : 1;
    }
    if (table.rows.empty()) {
        Say("no interlock is overdue or due within " + std::to_string(within) + " days of " +
            DayText(today));
    }
    std::cout << ColumnText(table) << std::flush;
    return std::cout ? 0 : 1;
}

} // namespace

int RunHistoryCommand(int argc, char** argv) {
    HistoryRequest request;
    // A usage error exits with 2, after the reason and the synopsis.
    if (const auto error = Parse(argc, argv, request)) {
        Say(*error);
        std::cerr << MessageLines("usage: pelmar41 " + std::string(kHistorySynopsis));
        return 2;
    }
    // compare neither opens nor catches up the history here; it works on the two archive files,
    // fetching them first when needed.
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
    // A location that cannot be chosen gives its error text and is treated as a usage error, exit
    // 2.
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
    // A history that cannot be opened exits with 1, after its error and its waiting summary when
    // that is not empty.
    if (!history.Open()) {
        Say(history.error());
        if (const std::string waiting = history.WaitingSummary(); !waiting.empty()) {
            Say(waiting);
        }
        return 1;
    }
    // The history's notice is said, but it does not stop the command.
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
    // Problems with single archives were said above and do not fail the command; only a catch-up
    // that is not ok does.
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
        // A rebuild that found recorded archives or packs changed exits with 1, although what it
        // recorded stays.
        if (caught.changed > 0) {
            Say(std::to_string(caught.changed) +
                (caught.changed == 1 ? " archive or pack no longer matches"
                                     : " archives or packs no longer match") +
                " what was recorded (named above)");
            return 1;
        }
        return 0;
    }
    if (request.action == "due") {
        return ListDue(history, request);
    }
    if (request.action == "set-interval") {
        return SetInterval(history, where, request);
    }
    const auto uploads = history.Uploads(request.serialNo.value_or(std::string()));
    if (!uploads) {
        Say(history.error());
        return 1;
    }
    // Only a --serial that matches nothing is an error; an empty history without --serial prints
    // an empty table.
    if (request.serialNo && uploads->empty()) {
        // A mistyped serial number is said, not answered with an empty list.
        Say("the history " + where + " has no upload of " + Shown(*request.serialNo) +
            " (pelmar41 history lists every upload)");
        return 1;
    }
    // The uploads go as CSV to the file checked above, or else as a text table to standard output.
    if (request.csvPath) {
        return WriteCsv(*request.csvPath, CsvTable(*uploads)) ? 0 : 1;
    }
    std::cout << TextTable(*uploads) << std::flush;
    return std::cout ? 0 : 1;
}

} // namespace pelmar41
