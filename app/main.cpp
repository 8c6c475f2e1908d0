// pelmar41: the window without arguments; subcommands and --help / --version headless.
#include "app/shell/AppIdentity.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CommandLine.h"
#include "reports/engine/ProcessMemory.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    pelmar41::KeepFreedMemoryForReuse();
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
