// The pack of a service visit for a two-month period of the demo interlock (the demo's year of
// events uploaded headless, the visit since its eleventh month), from the upload's end to the
// whole pack, three times: the best and the median, and where the median run's time went. Each
// pack is followed by one plain `soffice --headless --convert-to pdf` of its workbooks (with a
// profile made beforehand, as a user's is), so that the pack's PDF work (the LibreOffice run, the
// chart, the cover, the contents and the joining) is compared with that one run, pair by pair.
// Goals: under 5 s; the PDF work within 1.2 times the plain run. Run it as
// <build>/bin/bench_visit.
#include "visit/pack/VisitPack.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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
    double plainRun = 0;                 // one soffice run over the pack's workbooks
    double PdfWork() const {
        double seconds = 0;
        for (const auto& [kind, time] : parts) {
            if (kind == "converting" || kind == "drawing" || kind == "joining" ||
                kind.rfind("cover sheet", 0) == 0) {
                seconds += time;
            }
        }
        return seconds;
    }
};

// Seconds of one LibreOffice run converting the pack's workbooks, as a user would type it, with a
// profile of its own that earlier runs have made (as a user's is): the first run, which makes it,
// is not counted.
double PlainConversion(const std::filesystem::path& pack, const QString& scratch) {
    QStringList arguments = {QStringLiteral("-env:UserInstallation=") +
                                 QUrl::fromLocalFile(scratch + "/profile").toString(),
                             QStringLiteral("--headless"),
                             QStringLiteral("--convert-to"),
                             QStringLiteral("pdf"),
                             QStringLiteral("--outdir"),
                             scratch + "/pdf"};
    for (const auto& entry : std::filesystem::directory_iterator(pack)) {
        if (entry.path().extension() == ".xlsx") {
            arguments << QString::fromStdString(entry.path().native());
        }
    }
    QDir(scratch + "/pdf").removeRecursively();
    const Clock::time_point start = Clock::now();
    QProcess office;
    office.start(QStringLiteral("soffice"), arguments);
    if (!office.waitForFinished(300000) || office.exitCode() != 0) {
        std::fprintf(stderr, "soffice failed: %s\n", office.readAllStandardError().constData());
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The kind of a step, by its text: the forms, the LibreOffice run, the chart, the cover (with its
// own LibreOffice run), the joining, the rest.
std::string KindOf(const std::string& step) {
    for (const char* kind :
         {"making the", "converting", "drawing", "comparing", "joining", "writing", "putting"}) {
        if (step.rfind(kind, 0) == 0) {
            return step.rfind("making the cover", 0) == 0 ? "cover sheet" : kind;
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
        const QString plain = work.path() + QStringLiteral("/plain");
        if (run == 0 && PlainConversion(pack.folder, plain) < 0) { // makes the profile
            return 1;
        }
        timed.plainRun = PlainConversion(pack.folder, plain);
        if (timed.plainRun < 0) {
            return 1;
        }
        runs.push_back(timed);
    }
    std::vector<double> ratios;
    std::vector<double> pdfWork;
    std::vector<double> plain;
    for (const Timed& run : runs) {
        ratios.push_back(run.PdfWork() / run.plainRun);
        pdfWork.push_back(run.PdfWork());
        plain.push_back(run.plainRun);
    }
    for (std::vector<double>* values : {&ratios, &pdfWork, &plain}) {
        std::sort(values->begin(), values->end());
    }
    std::sort(runs.begin(), runs.end(),
              [](const Timed& a, const Timed& b) { return a.total < b.total; });
    std::printf("Visit pack of two months of the demo interlock (%u cores, load %.2f):\n",
                std::thread::hardware_concurrency(), LoadAverage());
    std::printf("  best %.2f s, median %.2f s   goal: under 5 s\n", runs[0].total, runs[1].total);
    std::printf("  PDF work: median %.2f s against %.2f s for one plain LibreOffice run of its "
                "workbooks; ratio (median of the pairs) %.2f   goal: 1.2 or less\n",
                pdfWork[1], plain[1], ratios[1]);
    std::printf("  the median run, by step:\n");
    for (const auto& [kind, seconds] : runs[1].parts) {
        std::printf("    %-40s %.2f s\n", kind.c_str(), seconds);
    }
    return 0;
}
