// The README's pictures of the windows over a log opened as Ctrl+O opens it: the main window
// with its title, the review window, and the months and readings charts. On a display with a
// window manager (tools/readme_pictures.sh runs one under Xvfb) the pictures show the windows'
// title bars; elsewhere the windows alone.
//   review_screenshots LOG OUTDIR
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "reports/reviewui/ReviewWindow.h"
#include "upload/link/UploadGlobals.h"
#include "upload/protocol/LogTextReader.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

namespace {

// The window as the screen shows it, with the window manager's frame; without one, itself.
QPixmap Picture(QWidget& window) {
    QCoreApplication::processEvents();
    const QRect frame = window.frameGeometry();
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || frame == window.geometry()) {
        return window.grab();
    }
    return window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

bool Save(QWidget& window, const QString& folder, const char* name) {
    const QString path = folder + "/" + name;
    if (!Picture(window).save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

// Shown, and framed by the window manager if there is one (it reparents the window a moment
// after it is shown).
void ShowFramed(QWidget& window, QPoint at) {
    window.move(at);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        (void)QTest::qWaitFor([&window] { return window.frameGeometry() != window.geometry(); },
                              3000);
        (void)QTest::qWaitFor([] { return false; }, 300); // the frame's first paint
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: review_screenshots LOG OUTDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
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
    frame.hide();
    frame.resize(820, 420);
    ShowFramed(frame, {10, 10});
    if (!Save(frame, folder, "window-title.png")) {
        return 1;
    }

    view.OnReviewEvents();
    pelmar41::review::ReviewWindow& window = *view.ReviewWindow();
    window.hide();
    window.resize(1280, 900);
    ShowFramed(window, {10, 10});
    const char* names[] = {"review-months.png", "review-readings.png", "review-weekday-hour.png"};
    for (int tab = 0; tab < 3; ++tab) {
        window.ChartTabs().setCurrentIndex(tab);
        if (!Save(window, folder, names[tab])) {
            return 1;
        }
    }
    return 0;
}
