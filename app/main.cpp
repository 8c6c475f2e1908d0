// pelmar41: the window without arguments; subcommands and --help / --version headless.
#include "app/AppIdentity.h"
#include "app/CTavrinApp.h"
#include "app/CommandLine.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Subcommands and options run before any QApplication exists: no display is needed.
    if (!pelmar41::WantsGui(argc, argv)) {
        return pelmar41::RunHeadless(argc, argv);
    }
    QApplication app(argc, argv);
    pelmar41::SetApplicationIdentity();
    QGuiApplication::setDesktopFileName(QStringLiteral("pelmar41"));
    CTavrinApp theApp;
    if (!theApp.InitInstance()) {
        return 1;
    }
    return QApplication::exec();
}
