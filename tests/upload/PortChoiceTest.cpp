// The port dialog on its own (offscreen): what is typed is checked before it is kept (a device
// path of a port that is there), and the choice is what the next search tries, until "every
// port" is chosen again.
#include "upload/link/PortNames.h"
#include "upload/ui/PortChoiceDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

TEST(PortChoice, ATypedPathIsCheckedAndKeptForTheNextSearches) {
    ::unsetenv("PELMAR41_PORTS");
    // Clears any remembered choice first, so each new dialog below opens on the "every port" entry
    // and the refused cases can check that nothing was kept.
    RememberPorts({});
    // A pseudo-terminal gives a device path that exists and is a character device, without any
    // hardware; the slave can only be used once grantpt and unlockpt have both succeeded.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("ttyUSB0"));
    // A regular file that exists under a port-like name shows that existing is not enough: it is
    // refused as no character device, with its own note, not the missing-device one.
    std::ofstream(file.toStdString()) << "not a port";
    // Each case is what is typed, whether OK is enabled, and the note shown; two paths joined by
    // ':' pass when each passes, and a bare name is refused for not being a whole path.
    const struct {
        QString typed;
        bool usable;
        QString said;
    } cases[] = {
        {terminal, true, QString()},
        {terminal + ":" + terminal, true, QString()},
        {QStringLiteral("/nonexistent/ttyUSB7"), false,
         QStringLiteral("There is no device /nonexistent/ttyUSB7 (is the adapter plugged in?).")},
        {file, false, file + " is no device: a serial port is a character device."},
        {QStringLiteral("ttyUSB0"), false,
         QStringLiteral("Give the port's whole device path, e.g. /dev/ttyUSB0.")},
        {QString(), false, QStringLiteral("Type the port's device path, e.g. /dev/ttyUSB0.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        PortChoiceDlg dialog(QStringLiteral("Choose Port"));
        EXPECT_EQ(dialog.PortCombo()->currentText(), PortChoiceDlg::EveryPortText());
        dialog.PortCombo()->setEditText(c.typed);
        // The check runs as the text changes, so the button and the note are already set before
        // accept is tried.
        EXPECT_EQ(dialog.OkButton()->isEnabled(), c.usable);
        EXPECT_EQ(dialog.NoteLabel()->text(), c.said);
        if (!c.usable) {
            dialog.accept(); // refused: the dialog stays and nothing is kept
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_EQ(RememberedPorts(), std::vector<std::string>{});
        }
    }

    // Accepting a usable path keeps it, and the scan with no command-line ports then tries that
    // path alone.
    PortChoiceDlg dialog(QStringLiteral("Choose Port"));
    dialog.PortCombo()->setEditText(terminal);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(RememberedPorts(), std::vector<std::string>{terminal.toStdString()});
    EXPECT_EQ(ScanPortList({}), std::vector<std::string>{terminal.toStdString()});
    PortChoiceDlg next(QStringLiteral("Choose Port"));
    // The next dialog opens on the kept path.
    EXPECT_EQ(next.PortCombo()->currentText(), terminal);
    // Choosing "every port" again clears what was kept, and the scan falls back to the system's
    // ports.
    next.PortCombo()->setEditText(PortChoiceDlg::EveryPortText());
    next.accept();
    EXPECT_EQ(RememberedPorts(), std::vector<std::string>{});
    EXPECT_EQ(ScanPortList({}), SystemSerialPorts());
    ::close(master);
}

} // namespace
} // namespace pelmar41
