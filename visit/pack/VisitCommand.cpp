/*
 * Runs the visit command as an extension of the upload command. RunUploadCommand is given a
 * callback that records the finished upload, plus the extension, whose finish step is MakePack.
 * MakePack refuses a pack unless a device answered, a record arrived and the upload ended whole;
 * it then builds a VisitPackRequest and runs it while stop signals are watched. The recording
 * callback and the pack request share one ComparisonOnce, so the comparison with the last upload
 * is made once. Messages go to standard error, and only the pack's folder goes to standard output.
 */
#include "visit/pack/VisitCommand.h"

#include "history/catalogue/ComparisonOnce.h"
#include "history/catalogue/UploadRecording.h"
#include "platform/StopSignals.h"
#include "upload/link/LogFiles.h"
#include "upload/link/UploadCommand.h"
#include "upload/link/UploadSession.h"
#include "upload/protocol/ShownText.h"
#include "visit/pack/VisitHistory.h"
#include "visit/pack/VisitPack.h"
#include "visit/pack/VisitPeriod.h"

#include <QCoreApplication>
#include <cstdio>
#include <thread>

namespace pelmar41 {
namespace {

void Say(const std::string& message) {
    const std::string lines = MessageLines(message);
    std::fwrite(lines.data(), 1, lines.size(), stderr);
}

// since stays empty unless --since is given; pdf turns false only with --no-pdf.
struct VisitArguments {
    std::string since;
    bool pdf = true;
};

// Makes the pack on this thread (the month chart is drawn by Qt's graphics classes, which live on
// the application's thread) while a watcher thread waits for SIGINT, SIGTERM or SIGHUP, which stop
// the pack at its next step.
VisitPackResult BuildStoppably(const VisitPackRequest& request) {
    // The plan first: its steps are counted from it.
    VisitPackWork work(request);
    // Both flags are shared with the watcher thread, which captures them by reference; joining it
    // before returning keeps these locals alive for as long as it runs.
    StopSignalWait stopSignals;
    std::atomic<bool> stop = false;
    std::atomic<bool> done = false;
    std::thread watcher([&] {
        while (!done.load()) {
            // Polling every 50 ms means the watcher notices done within about 50 ms of Run
            // returning. exchange makes "stopping the visit" print once, however many signals
            // arrive.
            if (stopSignals.Wait(std::chrono::milliseconds(50)) && !stop.exchange(true)) {
                Say("stopping the visit");
            }
        }
    });
    VisitPackResult result =
        work.Run(StepHooks{[](const VisitStep& step) { Say(VisitStepLine(step)); }, {}}, stop);
    done = true;
    watcher.join();
    // Released only after the watcher has stopped waiting on it.
    stopSignals.Release();
    return result;
}

// Each refusal says why on standard error and returns 1, leaving the saved log and archive in
// place.
int MakePack(const UploadOutcome& outcome, const UploadOptions& options, const FileResult& saved,
             bool complete, const VisitArguments& args, const std::string& programVersion,
             ComparisonOnce& comparisons) {
    if (!outcome.DeviceFound()) {
        Say(outcome.end == UploadEnd::Cancelled ? "no visit pack: the search was stopped"
                                                : "no visit pack: no device answered");
        return 1;
    }
    if (!outcome.recordReceived) {
        Say("no visit pack: the device sent no record");
        return 1;
    }
    // Whole means every one of these holds: the upload was complete, it ended by the device
    // falling silent rather than any other end, the log was saved, and the archive was written.
    if (!complete || outcome.end != UploadEnd::Silence || !saved.ok || !outcome.archive.ok) {
        Say("no visit pack: the upload did not end whole (what arrived is saved)");
        return 1;
    }
    VisitPackRequest request = VisitRequestAfterUpload(
        options.archiveFolder, saved.path, outcome.archive.path, outcome.serialNo,
        QCoreApplication::applicationDirPath().toStdString(), programVersion);
    request.since = args.since;
    request.pdf = args.pdf;
    request.compare = comparisons.Source();
    VisitClient client = VisitClientDetails(options.archiveFolder, outcome.serialNo);
    // A problem with the client's details is reported but not fatal; the pack is made with
    // whatever details came back.
    if (!client.problem.empty()) {
        Say(client.problem);
    }
    request.client = std::move(client.details);
    const VisitPackResult pack = BuildStoppably(request);
    // Checked before ok(), so a stopped pack gets the cancellation message rather than the failure
    // one.
    if (pack.Stopped()) {
        Say(pack.error);
        Say("the visit was cancelled; the log and the archive of the upload are kept");
        return 1;
    }
    if (!pack.ok()) {
        Say(pack.error);
        Say("no visit pack was made; the log and the archive of the upload are kept");
        return 1;
    }
    Say("visit pack of " + pack.period + " made");
    // Whatever recording the pack in the history reports is only said; it does not change the exit
    // code.
    Say(RecordVisitPack(options.archiveFolder, outcome.archive.path, pack).line);
    std::printf("%s\n", pack.folder.c_str());
    // Exits 0 only if the folder's path reached standard output without an error.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

} // namespace

const std::string& VisitSynopsis() {
    static const std::string synopsis =
        "visit [--port DEVICE]... [--unit U] [--temp C|F] [--out DIR] [--since YYYY-MM-DD] "
        "[--no-pdf]";
    return synopsis;
}

std::string VisitStepLine(const VisitStep& step) {
    return "visit: " + std::to_string(step.number) + "/" + std::to_string(step.count) + " " +
           step.text;
}

int RunVisitCommand(int argc, char** argv, const std::string& programVersion) {
    VisitArguments args;
    // The upload's comparison with the last one, made once for its recording and its pack.
    ComparisonOnce comparisons;
    UploadCommandExtension visit;
    visit.synopsis = VisitSynopsis();
    // --since takes a value, and --no-pdf is a flag.
    visit.valueOptions = {"--since"};
    visit.flags = {"--no-pdf"};
    visit.option = [&args](const std::string& name,
                           const std::string& value) -> std::optional<std::string> {
        if (name == "--no-pdf") {
            args.pdf = false;
        } else if (!IsDayText(value)) {
            return "--since needs a date YYYY-MM-DD";
        } else {
            args.since = value;
        }
        return std::nullopt;
    };
    visit.quietLog = true;
    visit.defaultOut = [] { return DataFolder(); };
    visit.outInExistingFolder = true; // the data folder of the history and the client's details
    // args and comparisons are locals of this function, so they outlive the RunUploadCommand call
    // that uses these closures.
    visit.finish = [&](const UploadOutcome& outcome, const UploadOptions& options,
                       const FileResult& saved, bool complete) {
        return MakePack(outcome, options, saved, complete, args, programVersion, comparisons);
    };
    return RunUploadCommand(
        argc, argv,
        [&programVersion, &comparisons](const UploadOutcome& outcome,
                                        const UploadOptions& options) {
            return RecordFinishedUpload(outcome, options, programVersion, comparisons.Source());
        },
        &visit);
}

} // namespace pelmar41
