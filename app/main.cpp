// pelmar41: the window without arguments; subcommands and --help / --version headless.
#include "app/shell/AppIdentity.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CommandLine.h"
#include "platform/CoreDumps.h"
#include "platform/FileModes.h"
#include "platform/PrivateTemp.h"
#include "reports/engine/ProcessMemory.h"
#include "upload/protocol/ShownText.h"

#include <QApplication>
#include <QSettings>
#include <iostream>

namespace {

// Before any command or the window: the permissions of the files the program makes, the clean-up
// of its private temporary files on an interruption, and the left-overs of a program that was
// killed or lost its power.
void PrepareFiles() {
    pelmar41::SetApplicationIdentity();
    pelmar41::SetShareWithGroup(
        QSettings().value(QLatin1String(pelmar41::kShareWithGroupKey), false).toBool());
    pelmar41::CleanUpOnInterruption();
    pelmar41::RemoveStaleTemporaries();
}

// What Qt itself says (a database driver's, a plugin's warnings) is a message of this program like
// any other: every line starts with "pelmar41: ".
void SayQtMessage(QtMsgType /*type*/, const QMessageLogContext& /*context*/,
                  const QString& message) {
    std::cerr << pelmar41::MessageLines(pelmar41::TerminalUtf8(message.toStdString()))
              << std::flush;
}

} // namespace

int main(int argc, char* argv[]) {
    pelmar41::TurnOffCoreDumps();
    qInstallMessageHandler(SayQtMessage);
    pelmar41::KeepFreedMemoryForReuse();
    PrepareFiles();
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
