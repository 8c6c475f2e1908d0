// upload-gui-bench PORT SERIES_FILE DATA_DIR: the window on the offscreen platform uploads from
// PORT (settings dialog answered with OK) and records every change of the view's line count with
// its CLOCK_MONOTONIC time in SERIES_FILE ("ns lines"). Prints the process's CPU seconds when the
// first and the last event line were shown. Driven by bench/upload_bench.sh.
#include "app/shell/AppIdentity.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ViewPresenter.h"
#include "upload/link/LogFiles.h"
#include "upload/ui/CSetProjectInfoDlg.h"

#include <QApplication>
#include <QTextDocument>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: upload-gui-bench PORT SERIES_FILE DATA_DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::setenv("PELMAR41_PORTS", argv[1], 1);
    QApplication app(argc, argv);
    pelmar41::SetApplicationIdentity();
    pelmar41::SetDataFolder(argv[3]);
    CTavrinApp theApp;
    if (!theApp.InitInstance()) {
        return 1;
    }
    CTavrinView& view = theApp.MainFrame()->View();

    std::vector<std::pair<long long, int>> series;
    series.reserve(1 << 18);
    double cpuFirst = -1;
    double cpuLast = 0;
    QObject::connect(view.document(), &QTextDocument::blockCountChanged, [&](int lines) {
        series.emplace_back(NowNs(), lines);
        const double cpu = CpuSeconds();
        if (cpuFirst < 0 && lines >= 4) { // banner, header, one event line, the empty last line
            cpuFirst = cpu;
        }
        cpuLast = cpu;
    });
    // The window's messages go to standard error; the end of the upload ends the run.
    class Presenter final : public pelmar41::IViewPresenter {
    public:
        explicit Presenter(QApplication& application) : m_application(application) {}
        void ShowMessage(QWidget* /*parent*/, const QString& message) override {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            if (message.startsWith(QStringLiteral("Upload finished"))) {
                QTimer::singleShot(0, &m_application, &QApplication::quit);
            }
        }
        pelmar41::ShowResult ShowReport(const pelmar41::WorkbookModel& /*workbook*/,
                                        const pelmar41::ReportInfo& /*report*/,
                                        const std::string& /*workFolder*/,
                                        pelmar41::ViewerEnded /*whenNotShown*/) override {
            return {{}, false, "no reports in this benchmark"};
        }

    private:
        QApplication& m_application;
    } presenter(app);
    view.SetPresenter(presenter);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(QApplication::activeModalWidget())) {
            answer.stop(); // the benchmark's own polling must not count in the figures
            settings->accept();
        }
    });
    answer.start(5);
    QTimer::singleShot(0, [&] { theApp.MainFrame()->OnCommand(pelmar41::ID_UPLOAD); });
    QApplication::exec();

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        return 1;
    }
    for (const auto& [ns, lines] : series) {
        std::fprintf(out, "%lld %d\n", ns, lines);
    }
    std::fclose(out);
    std::printf("cpu_first %.6f\ncpu_last %.6f\n", cpuFirst, cpuLast);
    return 0;
}
