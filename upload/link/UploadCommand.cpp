#include "upload/link/UploadCommand.h"

#include "platform/FileSystemCalls.h"
#include "platform/StopSignals.h"
#include "upload/link/LogFiles.h"
#include "upload/link/PortNames.h"
#include "upload/link/UploadGlobals.h"
#include "upload/link/UploadSession.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

std::string UnitOptions() {
    return "[--unit " + ReadingUnitNames("|") + "] [--temp " + TemperatureScaleNames("|") + "]";
}

struct Arguments {
    UploadOptions options;
    std::optional<std::filesystem::path> out;
};

std::optional<double> Number(const std::string& text, double least) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= least) || value > 1e9) {
        return std::nullopt;
    }
    return value;
}

// Returns an error text, or nothing when the arguments are good.
std::optional<std::string> Parse(int argc, char** argv, Arguments& args,
                                 const UploadCommandExtension* extension) {
    const auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (extension && !value && listed(extension->flags, name)) {
            if (auto error = extension->option(name, {})) {
                return error;
            }
            continue;
        }
        const bool own = extension && listed(extension->valueOptions, name);
        const bool takesValue = own || name == "--port" || name == "--unit" || name == "--temp" ||
                                name == "--out" || name == "--silence" || name == "--passes" ||
                                name == "--max-records";
        if (!takesValue) {
            return "unknown argument: " + name;
        }
        if (!value) {
            if (i + 1 >= argc) {
                return name + " needs a value";
            }
            value = argv[++i];
        }
        if (own) {
            if (auto error = extension->option(name, *value)) {
                return error;
            }
        } else if (name == "--port") {
            args.options.ports.push_back(*value);
        } else if (name == "--unit") {
            const auto unit = ReadingUnitNamed(*value);
            if (!unit) {
                return "--unit must be one of " + ReadingUnitNames(", ");
            }
            args.options.units.reading = *unit;
        } else if (name == "--temp") {
            const auto scale = TemperatureUnitNamed(*value);
            if (!scale) {
                return "--temp must be " + TemperatureScaleNames(" or ");
            }
            args.options.units.temperature = *scale;
        } else if (name == "--out") {
            args.out = *value;
        } else if (name == "--silence") {
            const auto seconds = Number(*value, 0.1);
            if (!seconds) {
                return "--silence needs a number of seconds (at least 0.1)";
            }
            args.options.silence = std::chrono::milliseconds(static_cast<long>(*seconds * 1000));
        } else if (name == "--passes") {
            const auto passes = Number(*value, 1);
            if (!passes || *passes != static_cast<int>(*passes)) {
                return "--passes needs a whole number of at least 1";
            }
            args.options.passes = static_cast<int>(*passes);
        } else if (name == "--max-records") {
            const auto most = Number(*value, 1);
            if (!most || *most != static_cast<std::int32_t>(*most)) {
                return "--max-records needs a whole number from 1 to 1000000000";
            }
            args.options.maxRecords = static_cast<std::int32_t>(*most);
        }
    }
    if (args.options.ports.size() > kMaxComPorts) {
        return "at most " + std::to_string(kMaxComPorts) + " ports can be scanned";
    }
    return std::nullopt;
}

// Why the files of the upload could not be written in `folder`, or nothing when they can: the
// folder, or the nearest folder above it that exists (the missing ones are made at the end), must
// be a folder that takes a new file. Checked before the search, so a download is never lost.
std::optional<std::string> OutFolderProblem(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path existing = std::filesystem::absolute(folder, error);
    while (!existing.empty() && !std::filesystem::exists(existing, error)) {
        if (existing == existing.parent_path()) {
            break;
        }
        existing = existing.parent_path();
    }
    const std::string named = "--out " + folder.string();
    if (!std::filesystem::is_directory(existing, error)) {
        return named + " is not a folder" +
               (existing == std::filesystem::absolute(folder, error)
                    ? std::string()
                    : " (" + existing.string() + " is a file)");
    }
    // Permissions alone do not tell (a read-only file system, the super-user): try a file.
    if (const int refused = ProbeFileCreation(existing); refused != 0) {
        return named + ": cannot write in " + existing.string() + ": " + std::strerror(refused);
    }
    return std::nullopt;
}

// Writes the log to standard output as it arrives and the progress to standard error.
class ConsoleObserver final : public IUploadObserver {
public:
    explicit ConsoleObserver(bool quietLog) : m_quietLog(quietLog) {}
    void OnText(std::string_view text) override {
        if (m_quietLog) {
            return;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    void OnSearchEnded(bool found) override {
        if (found) {
            std::fprintf(stderr, "pelmar41: device found, receiving...\n");
        }
    }
    void OnProgress(const UploadProgress& progress) override {
        if (progress.state == UploadState::Receiving && progress.records > 0 &&
            progress.records % 1000 == 0) {
            std::fprintf(stderr, "pelmar41: %d records, %zu bytes\n", progress.records,
                         progress.bytes);
        }
    }
    void OnFinished(const UploadOutcome& outcome) override {
        const std::lock_guard guard(m_lock);
        m_outcome = outcome;
    }
    UploadOutcome Outcome() {
        const std::lock_guard guard(m_lock);
        return m_outcome;
    }

private:
    bool m_quietLog;
    std::mutex m_lock;
    UploadOutcome m_outcome;
};

// Every line of a message starts with "pelmar41:".
void Say(const std::string& message) {
    const std::string lines = MessageLines(message);
    std::fwrite(lines.data(), 1, lines.size(), stderr);
}

} // namespace

const std::string& UploadSynopsis() {
    static const std::string synopsis = "upload [--port DEVICE]... " + UnitOptions() +
                                        " [--out DIR] [--silence SECONDS] [--passes N]"
                                        " [--max-records N]";
    return synopsis;
}

int RunUploadCommand(int argc, char** argv, const UploadRecorder& record,
                     const UploadCommandExtension* extension) {
    Arguments args;
    if (const auto error = Parse(argc, argv, args, extension)) {
        const std::string usage = "pelmar41: usage: pelmar41 " +
                                  (extension ? extension->synopsis : UploadSynopsis()) + "\n";
        std::fprintf(stderr, "pelmar41: %s\n%s", error->c_str(), usage.c_str());
        return 2;
    }
    if (args.out && extension && extension->outInExistingFolder) {
        std::error_code error;
        std::filesystem::path out = std::filesystem::absolute(*args.out, error).lexically_normal();
        if (!out.has_filename()) {
            out = out.parent_path(); // "data/" names the folder data
        }
        if (!std::filesystem::is_directory(out, error) &&
            !std::filesystem::is_directory(out.parent_path(), error)) {
            Say("--out " + args.out->string() + ": there is no folder " +
                out.parent_path().string() + " (a new data folder is made only in one that is)");
            return 2;
        }
    }
    if (!args.out && extension && extension->defaultOut) {
        args.out = extension->defaultOut();
    }
    if (args.out) {
        if (const auto problem = OutFolderProblem(*args.out)) {
            Say(*problem);
            return 2;
        }
    }
    args.options.ports = ScanPortList(args.options.ports);
    if (args.out) {
        args.options.archiveFolder = *args.out;
    }
    // Reports are made from the saved log (`pelmar41 report`): the upload only counts.
    args.options.reportTables = false;
    args.options.gather = kLineGather;
    g_strShowUnit = NameOf(args.options.units.reading);
    g_strTempUnit = NameOf(args.options.units.temperature);

    std::string ports;
    for (std::size_t i = 0; i < args.options.ports.size(); ++i) {
        ports += (i == 0 ? " " : ", ") + ComPortName(i) + "=" + args.options.ports[i];
    }
    std::fprintf(stderr, "pelmar41: searching for the device on %zu port%s:%s\n",
                 args.options.ports.size(), args.options.ports.size() == 1 ? "" : "s",
                 ports.c_str());

    // Ctrl+C, a termination request or a closed terminal (a lost SSH session) stops the upload;
    // the end steps still run and what arrived is saved. The worker inherits the blocked signals,
    // so only this thread takes them.
    StopSignalWait stopSignals;

    ConsoleObserver observer(extension && extension->quietLog);
    UploadSession session(SerialPortOpener(), SteadyClock()); // the serial port g_hComm
    session.Start(args.options, observer);
    while (session.Running()) {
        if (stopSignals.Wait(std::chrono::milliseconds(100))) {
            Say("stopping the upload");
            session.Stop();
        }
    }
    session.Wait();
    stopSignals.Release();

    const UploadOutcome outcome = observer.Outcome();
    Say(outcome.Message());
    if (outcome.end == UploadEnd::Limit) {
        Say("a larger limit may be set with --max-records");
    }
    // Memory that ran out stopped the upload before its end: what arrived is saved, but the log
    // is not whole.
    bool complete = outcome.recordReceived && outcome.end != UploadEnd::NoMemory;
    FileResult saved;
    if (args.out && outcome.recordReceived) {
        saved = SaveTxtFile(*args.out);
        Say(saved.message);
        complete = complete && saved.ok && (!outcome.archiveAttempted || outcome.archive.ok);
    }
    if (record && outcome.archiveAttempted && outcome.archive.ok) {
        Say(record(outcome, args.options)); // the history: recorded or not, the log is saved
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Say("the log could not be written to standard output");
        complete = false;
    }
    if (extension && extension->finish) {
        return extension->finish(outcome, args.options, saved, complete);
    }
    // 0 only when the log is out whole: on standard output, and in its files with --out.
    return complete ? 0 : 1;
}

} // namespace pelmar41
