// The review against a ten-year log of 100,000 events: the window opened with its charts and
// table drawn, filter changes on the 100,000-row table, `pelmar41 review` with and without
// charts, and the window's memory. Prints each figure (median of several runs) beside its goal.
//   bench_review [--runs N] [--keep-log FILE]
#include "review/model/EventTable.h"
#include "review/charts/ChartFiles.h"
#include "review/charts/ReviewCharts.h"
#include "review/ui/EventTableModel.h"
#include "review/ui/ReviewWindow.h"
#include "tools/SimLog.h"
#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/BufferByteSource.h"
#include "upload/protocol/LogTextReader.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace pelmar41;

namespace {

// The ten-year log as an upload writes it: banner, header, 100,000 rendered event lines.
std::string TenYearLogText() {
    // A fixed seed gives the same log on every run: 120 months from 2015, 28 events a day, 100,000
    // events in all.
    sim::LogPlan plan;
    plan.seed = 13;
    plan.months = 120;
    plan.startYear = 2015;
    plan.eventsPerDay = 28;
    plan.count = 100000;
    BufferByteSource source;
    // All generated blocks are queued in one buffer before framing starts.
    for (const std::string& block : sim::GenerateBlocks(plan)) {
        source.Append(std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
    }
    StringLogSink sink;
    BlockFramer framer(sink, ParseDisplayUnits("mg/L", "C"));
    const std::string banner = sim::Banner(false);
    // The banner goes in first, so the text begins with it as an upload's text does.
    framer.AppendIdentificationBlock(
        std::span(reinterpret_cast<const std::uint8_t*>(banner.data()), banner.size()));
    // The loop ends on the first read that reports PortDead.
    while (framer.ReadNextBlock(source).end != ReadEnd::PortDead) {
    }
    return sink.Text();
}

// Reads the VmRSS line of /proc/self/status in KiB; stol skips the spaces after the label and
// stops at the unit. Returns -1 when no such line is found.
long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Empty input gives 0; otherwise the upper middle, for five runs index 2.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Prints the figure beside its goal, with MISSED when the value is above it.
void Print(const char* what, double value, const char* unit, double goal) {
    std::printf("%-52s %9.1f %-3s (goal %s %.0f %s)\n", what, value, unit,
                value <= goal ? "met, <" : "MISSED, <", goal, unit);
}

// Lets the window lay out and paint everything that shows: the current chart and the table.
void Draw(QWidget& window) {
    // Pending events run first, repaint then paints at once, and the second pass handles anything
    // the painting posted.
    QCoreApplication::processEvents();
    window.repaint();
    QCoreApplication::processEvents();
}

double MsSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// RUSAGE_CHILDREN counts only children that have ended and been waited for, so the difference
// before and after a run gives that run's processor time, here in ms.
double ChildCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Wall time of one run; its processor time (user and system) goes to cpuMs. On a loaded machine
// the wall time includes waiting for a core.
double TimeCli(const QStringList& args, std::vector<double>& cpuMs) {
    const double cpuBefore = ChildCpuMs();
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral(PELMAR41_EXE), args);
    // Waits up to ten minutes; the time is recorded even if the run failed or timed out.
    process.waitForFinished(600000);
    const double ms = MsSince(timer);
    cpuMs.push_back(ChildCpuMs() - cpuBefore);
    // A failed run is only reported on standard error, with its arguments and its error output.
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "pelmar41 %s failed: %s\n", args.join(' ').toUtf8().constData(),
                     process.readAllStandardError().constData());
    }
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    // Uses the offscreen platform unless the environment chooses one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    int runs = 5;
    QString keepLog;
    // Arguments are read in pairs, so a trailing unpaired one is ignored and an unknown flag is
    // skipped with its value. A --runs value that is not a number gives 0, raised to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::string(argv[i]) == "--keep-log") {
            keepLog = QString::fromLocal8Bit(argv[i + 1]);
        }
    }

    // The text is rendered once and parsed once, and the resulting tables are shared by everything
    // timed below.
    const std::string text = TenYearLogText();
    const LogTextContents contents = ReadLogText(text);
    // A shared pointer to a const copy, handed to the review and to every window.
    const auto tables = std::make_shared<const ReportTables>(contents.tables);
    std::printf("ten-year log: %d event records, %zu months, %.1f MB of text\n",
                tables->recordCount, tables->monthlyCounts.size(),
                static_cast<double>(text.size()) / 1e6);

    // The parts: reading the text, building the review, each chart built and drawn.
    {
        QElapsedTimer timer;
        timer.start();
        // Parsed again only to time it; the result is not used.
        const LogTextContents again = ReadLogText(text);
        std::printf("  read the log text:     %8.1f ms\n", MsSince(timer));
        timer.restart();
        const review::ReviewModel model = review::BuildReview(tables, {});
        std::printf("  build the review:      %8.1f ms\n", MsSince(timer));
        for (const review::ChartKind kind : review::kChartKinds) {
            timer.restart();
            const std::unique_ptr<QChart> chart = review::MakeChart(model, kind);
            const double built = MsSince(timer);
            timer.restart();
            QImage image(review::kChartFileSize, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            QGraphicsScene scene;
            // The chart is drawn by adding it to a scene and rendering into an image of the chart
            // file size.
            scene.addItem(chart.get());
            chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(review::kChartFileSize)));
            scene.render(&painter);
            painter.end();
            // Removing the chart keeps the scene from deleting it on destruction, since the
            // unique_ptr owns it.
            scene.removeItem(chart.get());
            std::printf("  chart %-14s built %8.1f ms, drawn %8.1f ms\n",
                        review::ChartFileStem(kind).toUtf8().constData(), built, MsSince(timer));
        }
    }

    // The window: opened, charts and table drawn; then filter changes.
    std::vector<double> open;
    std::vector<double> group;
    std::vector<double> month;
    std::vector<double> search;
    std::vector<double> sort;
    long memoryKiB = 0;
    for (int run = 0; run < runs; ++run) {
        // Freed heap is returned to the system first, so the growth measured after opening belongs
        // to the window.
        malloc_trim(0);
        const long before = RssKiB();
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<review::ReviewWindow>();
        window->SetTables(tables, 1);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        Draw(*window);
        open.push_back(MsSince(timer));
        // The figure kept is the largest growth over all runs.
        memoryKiB = std::max(memoryKiB, RssKiB() - before);

        // Each change is followed by a synchronous repaint of the table's viewport, so the time
        // includes redrawing the visible rows.
        const auto timed = [&](std::vector<double>& into, auto change) {
            QElapsedTimer t;
            t.start();
            change();
            window->TableView().viewport()->repaint();
            into.push_back(MsSince(t));
        };
        // The changes come in pairs that restore the defaults, so every run starts from the same
        // filters; each run adds two samples to group, month and sort and three to search.
        timed(group, [&] { window->SetTypeGroup(1); });
        timed(month, [&] { window->SetMonth(QStringLiteral("2020-06")); });
        timed(group, [&] { window->SetTypeGroup(0); });
        timed(month, [&] { window->SetMonth({}); });
        timed(search, [&] { window->SetSearchText(QStringLiteral("bypass")); });
        timed(search, [&] { window->SetSearchText(QStringLiteral("2019-11-1")); });
        timed(search, [&] { window->SetSearchText({}); });
        timed(sort, [&] { window->TableView().sortByColumn(4, Qt::DescendingOrder); });
        timed(sort, [&] { window->TableView().sortByColumn(0, Qt::AscendingOrder); });
        // Destroying the window and running events lets deferred deletions finish before the next
        // run's baseline is read.
        window.reset();
        QCoreApplication::processEvents();
    }

    // The command line on the same log, as a file.
    QTemporaryDir dir;
    // With --keep-log the file goes to the given path and stays after the run; otherwise it lives
    // in the temporary folder.
    const QString log = keepLog.isEmpty() ? dir.filePath(QStringLiteral("ten-years.txt")) : keepLog;
    QFile file(log);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    std::vector<double> cliText;
    std::vector<double> cliCharts;
    std::vector<double> cliTextCpu;
    std::vector<double> cliChartsCpu;
    for (int run = 0; run < runs; ++run) {
        // Each run times the text review and then the review with charts, so both see the same
        // machine load; charts are written under the temporary folder.
        cliText.push_back(TimeCli({"review", "--log", log}, cliTextCpu));
        cliCharts.push_back(
            TimeCli({"review", "--log", log, "--charts", dir.filePath("charts")}, cliChartsCpu));
    }

    // Goals are in ms; the memory figure is converted from KiB to MB by dividing by 1024.
    Print("window open, charts and table drawn", Median(open), "ms", 300);
    Print("filter change: type group (100,000 rows)", Median(group), "ms", 50);
    Print("filter change: month", Median(month), "ms", 50);
    Print("filter change: free text", Median(search), "ms", 50);
    Print("sort by a column", Median(sort), "ms", 50);
    Print("window memory beyond the main window's", static_cast<double>(memoryKiB) / 1024.0, "MB",
          100);
    Print("pelmar41 review (text), wall", Median(cliText), "ms", 200);
    Print("pelmar41 review (text), processor time", Median(cliTextCpu), "ms", 200);
    Print("pelmar41 review --charts (PNG and PDF), wall", Median(cliCharts), "ms", 1000);
    Print("pelmar41 review --charts, processor time", Median(cliChartsCpu), "ms", 1000);
    return 0;
}
