// The README's picture of a visit pack in the program's own viewer, grabbed on the offscreen
// platform with a plain title bar drawn above it (there is no window manager to draw one).
//   pack_viewer_screenshot VISIT_PDF OUT_PNG
#include "bench/WindowPicture.h"
#include "visit/ui/PackViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_viewer_screenshot VISIT_PDF OUT_PNG\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    pelmar41::PackViewer viewer(QString::fromLocal8Bit(argv[1]));
    if (!viewer.Problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", viewer.Problem().toLocal8Bit().constData());
        return 1;
    }
    viewer.resize(980, 720);
    viewer.show();
    if (!QTest::qWaitForWindowExposed(&viewer)) {
        return 1;
    }
    // The print list set to one document (the second one), shown at its first page.
    viewer.ChooseDocument(1);
    viewer.ZoomBy(0.6);
    QTest::qWait(3000); // the view renders its pages on a worker thread
    if (!pelmar41::bench::WindowPicture(viewer).save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", argv[2]);
    return 0;
}
