/*
 * Implements `pelmar41 client`. Parse turns the arguments into one ClientRequest, checking each
 * field value as it is taken. RunClientCommand then chooses the history's database and makes sure
 * it knows the serial number, or that --new was given; after that it deletes, shows or saves the
 * details. A save first loads the stored details and hands both the loaded and the changed copy to
 * SaveClientDetails, so a field another program changed meanwhile is not silently overwritten.
 * Messages go to standard error through Say; only --show writes to standard output.
 */
#include "history/catalogue/ClientCommand.h"

#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/KnownInterlock.h"
#include "reports/engine/ClientDates.h"
#include "upload/link/LogFiles.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ShownText.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

namespace pelmar41 {
namespace {

// None until an action argument is seen; SetAction then allows the same action again but no other.
enum class ClientAction { None, Set, Show, Delete };

struct ClientRequest {
    ClientAction action = ClientAction::None;
    std::string serialNo;
    // Tells "--serial never given" apart from an empty serial number, which fails SerialProblem
    // instead.
    bool serialGiven = false;
    bool newInterlock = false; // --new: details of an interlock the history has no upload of
    // Applied in this order, so a later value of a field overrides an earlier one.
    std::vector<std::pair<ClientField, std::string>> values; // in the order given
    // Unset lets ChooseHistoryLocation pick the database from the settings.
    std::optional<std::string> database;
};

// The keys of kClientFields in their declared order, joined by ", ", for messages and the
// synopsis.
std::string FieldKeys() {
    std::string keys;
    for (const ClientFieldInfo& info : kClientFields) {
        keys += (keys.empty() ? "" : ", ") + std::string(info.key);
    }
    return keys;
}

// A serial number as a header record holds it: 1 to 15 characters, no control character.
std::optional<std::string> SerialProblem(const std::string& serialNo) {
    // size() counts bytes, so a character outside ASCII uses more than one of the allowed length.
    if (serialNo.empty() || serialNo.size() > kSerialNoLength) {
        return "the serial number must be 1 to " + std::to_string(kSerialNoLength) +
               " characters long";
    }
    if (HoldsAsciiControl(serialNo)) {
        return std::string("the serial number holds a control character");
    }
    return std::nullopt;
}

// Repeating an action, as --set twice, is allowed; mixing two is refused.
std::optional<std::string> SetAction(ClientRequest& request, ClientAction action) {
    if (request.action != ClientAction::None && request.action != action) {
        return std::string("--set (or --set-from), --show and --delete do not go together");
    }
    request.action = action;
    return std::nullopt;
}

// FIELD=VALUE; the value may be empty (the field is forgotten). The value is never repeated in a
// message.
std::optional<std::string> AddValue(ClientRequest& request, const std::string& assignment) {
    // The first '=' splits, so the value may itself hold '=': FIELD=a=b gives the value a=b.
    const auto eq = assignment.find('=');
    if (eq == std::string::npos) {
        return "--set wants FIELD=VALUE (fields: " + FieldKeys() + ")";
    }
    const auto field = ClientFieldNamed(std::string_view(assignment).substr(0, eq));
    if (!field) {
        // What was typed may be a detail in the wrong place: it is not repeated.
        return "unknown field in --set; the fields are " + FieldKeys();
    }
    std::string value = assignment.substr(eq + 1);
    if (const auto problem = ClientValueProblem(*field, value)) {
        return *problem;
    }
    // Dates are judged against today's date, so the same value may pass or fail depending on the
    // day the command runs.
    if (const auto problem = ClientDateProblem(*field, value, QDate::currentDate())) {
        return *problem;
    }
    request.values.emplace_back(*field, std::move(value));
    return std::nullopt;
}

// Far more than the longest details take (every field at its longest, with its name).
constexpr std::size_t kLargestDetailsFile = 64 * 1024;

// The FIELD=VALUE lines of a file, or of standard input for "-": one field a line, a line end of
// CR LF taken as LF, empty lines and lines that begin with '#' skipped. Nothing of a line is
// repeated in a message, only its number.
std::optional<std::string> AddValuesFrom(ClientRequest& request, const std::string& source) {
    std::ifstream file;
    if (source != "-") {
        file.open(source, std::ios::binary);
        if (!file) {
            return "--set-from: cannot read " + source;
        }
    }
    std::istream& in = source == "-" ? std::cin : file;
    // One read of one byte more than the limit: a gcount above kLargestDetailsFile shows the input
    // is too large without reading all of it. A short read sets eof and fail but not bad, so only
    // bad is an error.
    std::string text(kLargestDetailsFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        return "--set-from: cannot read " +
               (source == "-" ? std::string("standard input") : source);
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kLargestDetailsFile) {
        return "--set-from: more than " + std::to_string(kLargestDetailsFile / 1024) +
               " KB is no client's details";
    }
    std::size_t lineNumber = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first bad line stops the reading; values from earlier lines are already in the
        // request, but Parse then refuses the whole request.
        if (auto problem = AddValue(request, line)) {
            return "--set-from, line " + std::to_string(lineNumber) + ": " + *problem;
        }
    }
    return std::nullopt;
}

// --new, --show and --delete take no value. The others take theirs after '=' or from the next
// argument, so --set=FIELD=VALUE splits at its first '=' into --set and FIELD=VALUE.
std::optional<std::string> Parse(int argc, char** argv, ClientRequest& request) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--new") {
            request.newInterlock = true;
            continue;
        }
        if (name == "--show" || name == "--delete") {
            if (auto problem = SetAction(request, name == "--show" ? ClientAction::Show
                                                                   : ClientAction::Delete)) {
                return problem;
            }
            continue;
        }
        std::optional<std::string> value;
        // Only arguments that begin with "--" are split at '='.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name != "--serial" && name != "--set" && name != "--set-from" && name != "--database") {
            // Any argument not beginning with "--" is refused without being repeated, since it may
            // be a detail typed without --set.
            return name.rfind("--", 0) == 0 ? "unknown argument: " + name
                                            : std::string("unexpected argument; give each "
                                                          "field with --set FIELD=VALUE");
        }
        if (!value) {
            if (i + 1 >= argc) {
                return name + " needs a value";
            }
            value = argv[++i];
        }
        if (name == "--serial") {
            request.serialNo = *value;
            request.serialGiven = true;
        } else if (name == "--database") {
            request.database = *value;
        } else if (auto problem = SetAction(request, ClientAction::Set)) {
            return problem;
        } else if (name == "--set-from") {
            if (auto refused = AddValuesFrom(request, *value)) {
                return refused;
            }
        } else if (auto refused = AddValue(request, *value)) {
            return refused;
        }
    }
    // These checks come after the loop, so the arguments may come in any order.
    if (!request.serialGiven) {
        return std::string("--serial is needed");
    }
    if (auto problem = SerialProblem(request.serialNo)) {
        return problem;
    }
    if (request.action == ClientAction::None) {
        return std::string(
            "say what to do: --set-from FILE, --set FIELD=VALUE, --show or --delete");
    }
    if (request.newInterlock && request.action != ClientAction::Set) {
        return std::string("--new goes with --set or --set-from");
    }
    return std::nullopt;
}

// A message may hold what was given (a serial number, a file name): shown by the terminal rule.
void Say(const std::string& message) {
    std::cerr << MessageLines(TerminalUtf8(message));
}

// Every known field is printed, an empty one as KEY= alone; the exit code is 1 when standard
// output failed by the flush.
int Show(const ClientDetails& details) {
    for (const ClientFieldInfo& info : kClientFields) {
        std::cout << info.key << '=' << TerminalUtf8(details[info.field]) << '\n';
    }
    std::cout << std::flush;
    return std::cout ? 0 : 1;
}

} // namespace

// Built once, on the first call.
const std::string& ClientSynopsis() {
    static const std::string synopsis =
        "client --serial S [--new] --set-from FILE|- | --set FIELD=VALUE [--set ...] | --show |\n"
        "                   --delete   [--database URL]\n"
        "                   FIELD: " +
        FieldKeys() +
        " (an empty VALUE forgets the field; born and fitted are dates YYYY-MM-DD);\n"
        "                   --set-from reads FIELD=VALUE lines from FILE, or from standard input\n"
        "                   for -: no detail shows in the process list; --new: S has no upload\n"
        "                   in the history yet";
    return synopsis;
}

int RunClientCommand(int argc, char** argv) {
    ClientRequest request;
    if (const auto error = Parse(argc, argv, request)) {
        Say(*error);
        std::cerr << MessageLines("usage: pelmar41 " + ClientSynopsis());
        return 2;
    }
    auto chosen = ChooseHistoryLocation(DataFolder(), request.database);
    // A database that cannot be chosen ends with exit code 2, like a usage error.
    if (const auto* error = std::get_if<std::string>(&chosen)) {
        Say(*error);
        return 2;
    }
    const HistoryLocation& location = std::get<HistoryLocation>(chosen);
    // A mistyped serial number names no interlock: nothing is shown, forgotten or kept for it.
    const InterlockKnown known = HistoryKnowsInterlock(location, DataFolder(), request.serialNo);
    // An unset known means the question could not be answered, which is different from a plain no.
    if (!known.known) {
        Say(known.error);
        return 1;
    }
    // Parse allows --new only with Set, so only a save may go on for an interlock the history does
    // not know.
    if (!*known.known && !request.newInterlock) {
        Say("the history " + Describe(location) + " has no upload of " + request.serialNo +
            " and no details for it" +
            (request.action == ClientAction::Set
                 ? "; check the serial number, or give --new for an interlock not uploaded yet"
                 : std::string()));
        return 1;
    }
    // A delete needs no read first; its success message says the uploads are kept.
    if (request.action == ClientAction::Delete) {
        if (const std::string error = DeleteClientDetails(location, request.serialNo);
            !error.empty()) {
            Say(error);
            return 1;
        }
        Say("the client's details of " + request.serialNo + " are deleted; its uploads stay");
        return 0;
    }
    ClientDetailsRead read = LoadClientDetails(location, request.serialNo);
    if (!read.details) {
        Say(read.error);
        return 1;
    }
    if (request.action == ClientAction::Show) {
        return Show(*read.details);
    }
    // A copy is changed, so the loaded details stay as they were read.
    ClientDetails details = *read.details;
    for (const auto& [field, value] : request.values) {
        details[field] = value;
    }
    // Passing the loaded details as the earlier state lets the save skip unchanged fields and
    // refuse a field changed in the database since it was read.
    if (const std::string error =
            SaveClientDetails(location, request.serialNo, *read.details, details);
        !error.empty()) {
        Say(error);
        return 1;
    }
    Say("the client's details of " + request.serialNo + " are kept in the history " +
        Describe(location));
    return 0;
}

} // namespace pelmar41
