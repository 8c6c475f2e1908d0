// The README's pictures of the windows over a log opened as Ctrl+O opens it: the main window and
// the review window (months, readings and weekday charts), grabbed on the offscreen platform. The
// offscreen platform has no window manager, so each picture gets a plain title bar drawn above the
// window with the title the program set, where a desktop would draw its own.
//   review_screenshots LOG OUTDIR
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "bench/WindowPicture.h"
#include "review/ui/ReviewWindow.h"
#include "upload/link/UploadGlobals.h"
#include "upload/protocol/LogTextReader.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

namespace {

bool Save(QWidget& window, const QString& folder, const char* name) {
    const QString path = folder + "/" + name;
    if (!pelmar41::bench::WindowPicture(window).save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: review_screenshots LOG OUTDIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString logPath = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray text = file.readAll();
    pelmar41::LogTextContents contents = pelmar41::ReadLogText(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));

    CTavrinApp app;
    if (!app.InitInstance()) {
        return 1;
    }
    CMainFrame& frame = *app.MainFrame();
    CTavrinView& view = frame.View();
    view.setPlainText(QString::fromLatin1(text).remove(QLatin1Char('\r')));
    pelmar41::LogSnapshot::Replace(text.toStdString(), contents.serialNo);
    view.SetReportTables(std::make_shared<const pelmar41::ReportTables>(std::move(contents.tables)),
                         contents.uploadFirstLine, contents.serialNo,
                         QFileInfo(logPath).fileName());
    frame.resize(640, 240);
    (void)QTest::qWaitForWindowExposed(&frame);
    if (!Save(frame, folder, "window-title.png")) {
        return 1;
    }

    view.OnReviewEvents();
    pelmar41::review::ReviewWindow& window = *view.ReviewWindow();
    window.resize(1280, 900);
    (void)QTest::qWaitForWindowExposed(&window);
    const char* names[] = {"review-months.png", "review-readings.png", "review-weekday-hour.png"};
    for (int tab = 0; tab < 3; ++tab) {
        window.ChartTabs().setCurrentIndex(tab);
        if (!Save(window, folder, names[tab])) {
            return 1;
        }
    }
    return 0;
}
