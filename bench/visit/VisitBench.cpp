// The pack of a service visit for a two-month period of the demo interlock (the demo's year of
// events uploaded headless, the visit since its eleventh month), from the upload's end to the
// whole pack, three times: the best and the median, and where the median run's time went.
// Goal: under 5 s on the machine of the tests. Run it as <build>/bin/bench_visit.
#include "visit/pack/VisitPack.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Timed {
    double total = 0;
    std::map<std::string, double> parts; // seconds per kind of step
};

// The kind of a step, by its text: the forms, the LibreOffice run, the chart, the cover (with its
// own LibreOffice run), the joining, the rest.
std::string KindOf(const std::string& step) {
    for (const char* kind :
         {"making the", "converting", "drawing", "comparing", "joining", "writing", "putting"}) {
        if (step.rfind(kind, 0) == 0) {
            return step.rfind("making the cover", 0) == 0 ? "cover sheet (and its LibreOffice run)"
                                                          : kind;
        }
    }
    return step;
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QTemporaryDir work;
    if (!work.isValid()) {
        return 1;
    }
    QProcess demo;
    demo.start(QStringLiteral(PELMAR41_DEMO_LOG),
               {QStringLiteral(PELMAR41_BUILD_DIR), work.path() + QStringLiteral("/data")});
    if (!demo.waitForFinished(300000) || demo.exitCode() != 0) {
        std::fprintf(stderr, "the demo log could not be made: %s\n",
                     demo.readAllStandardError().constData());
        return 1;
    }
    const std::string log = demo.readAllStandardOutput().trimmed().toStdString();

    std::vector<Timed> runs;
    for (int run = 0; run < 3; ++run) {
        pelmar41::VisitPackRequest request;
        request.logPath = log;
        request.dataFolder = (work.path() + QStringLiteral("/data")).toStdString();
        request.since = "2025-11-01";
        request.programFolder = QCoreApplication::applicationDirPath().toStdString();
        request.programVersion = "bench";
        request.login = "bench";
        request.visitTime = QDateTime::currentDateTime();
        Timed timed;
        std::string step;
        Clock::time_point stepStart = Clock::now();
        const Clock::time_point start = stepStart;
        const auto close = [&](Clock::time_point now) {
            if (!step.empty()) {
                timed.parts[KindOf(step)] += std::chrono::duration<double>(now - stepStart).count();
            }
        };
        const std::atomic<bool> stop = false;
        const pelmar41::VisitPackResult pack = pelmar41::BuildVisitPack(
            request,
            [&](const pelmar41::VisitStep& next) {
                const Clock::time_point now = Clock::now();
                close(now);
                step = next.text;
                stepStart = now;
            },
            stop);
        close(Clock::now());
        timed.total = std::chrono::duration<double>(Clock::now() - start).count();
        if (!pack.ok()) {
            std::fprintf(stderr, "no pack: %s\n", pack.error.c_str());
            return 1;
        }
        runs.push_back(timed);
    }
    std::sort(runs.begin(), runs.end(),
              [](const Timed& a, const Timed& b) { return a.total < b.total; });
    std::printf("Visit pack of two months of the demo interlock (%u cores, load %.2f):\n",
                std::thread::hardware_concurrency(), LoadAverage());
    std::printf("  best %.2f s, median %.2f s   goal: under 5 s\n", runs[0].total, runs[1].total);
    std::printf("  the median run, by step:\n");
    for (const auto& [kind, seconds] : runs[1].parts) {
        std::printf("    %-40s %.2f s\n", kind.c_str(), seconds);
    }
    return 0;
}
