// The README's pictures of the review window: the window over a log, one picture per chart tab,
// grabbed on the offscreen platform.
//   review_screenshots LOG OUTDIR
#include "reports/reviewui/ReviewWindow.h"
#include "upload/protocol/LogTextReader.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: review_screenshots LOG OUTDIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray text = file.readAll();
    pelmar41::LogTextContents contents = pelmar41::ReadLogText(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    pelmar41::review::ReviewWindow window;
    window.SetTables(std::make_shared<const pelmar41::ReportTables>(std::move(contents.tables)),
                     contents.uploadFirstLine);
    window.resize(1280, 900);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    const char* names[] = {"review-months.png", "review-readings.png", "review-weekday-hour.png"};
    for (int tab = 0; tab < 3; ++tab) {
        window.ChartTabs().setCurrentIndex(tab);
        QCoreApplication::processEvents();
        const QString path = QString::fromLocal8Bit(argv[2]) + "/" + names[tab];
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
