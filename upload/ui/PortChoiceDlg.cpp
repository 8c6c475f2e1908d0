/*
 * Lets the user pick the ports to search. The editable list starts with an item that stands for
 * every listed port, followed by the system's serial ports, and the remembered ports are preset as
 * one ':'-separated text. Each edit re-runs ShowNote, which checks every named port and enables OK
 * only when all of them pass; accept remembers the parsed list.
 */
#include "upload/ui/PortChoiceDlg.h"

#include "upload/link/PortNames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelmar41 {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QString DialogTitle(const QString& purpose, const QString& name) {
    // "Service Visit" and "Choose Port" give "Service Visit - Choose Port"; an empty purpose gives
    // the name alone.
    return purpose.isEmpty() ? name : purpose + QStringLiteral(" - ") + name;
}

QString PortChoiceDlg::EveryPortText() {
    return QStringLiteral("Every port the system lists");
}

PortChoiceDlg::PortChoiceDlg(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    auto* intro = new QLabel(
        QStringLiteral("The port the interlock's cable is on: one the system lists, or type its "
                       "device path (several: separate them with ':')."),
        this);
    intro->setWordWrap(true);
    m_ports = new QComboBox(this);
    m_ports->setEditable(true);
    // Typed text is never added to the list as a new item.
    m_ports->setInsertPolicy(QComboBox::NoInsert);
    m_ports->setMinimumContentsLength(32);
    m_ports->addItem(EveryPortText());
    for (const std::string& device : SystemSerialPorts()) {
        m_ports->addItem(Q(device));
    }
    std::string remembered;
    for (const std::string& device : RememberedPorts()) {
        // {"/dev/ttyUSB0", "/dev/ttyS1"} becomes "/dev/ttyUSB0:/dev/ttyS1"; with no remembered
        // port the every-port item is shown instead.
        remembered += (remembered.empty() ? "" : ":") + device;
    }
    m_ports->setEditText(remembered.empty() ? EveryPortText() : Q(remembered));
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("&Use This Port"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PortChoiceDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ports, &QComboBox::editTextChanged, this, &PortChoiceDlg::ShowNote);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_ports);
    layout->addWidget(m_note);
    if (PortsFromEnvironment()) {
        layout->addWidget(new QLabel(
            QStringLiteral("PELMAR41_PORTS is set: its ports are searched until it is unset."),
            this));
    }
    layout->addWidget(buttons);
    // Called once here so that the note and OK already match the preset text before any edit.
    ShowNote();
}

std::vector<std::string> PortChoiceDlg::Chosen() const {
    const QString text = m_ports->currentText().trimmed();
    std::vector<std::string> devices;
    // The every-port text gives an empty list, not a port named by that text.
    if (text == EveryPortText()) {
        return devices;
    }
    // Empty pieces are skipped, so "/dev/ttyS0::/dev/ttyUSB0" gives two ports.
    for (const QString& device : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        devices.push_back(device.trimmed().toStdString());
    }
    return devices;
}

void PortChoiceDlg::ShowNote() {
    QStringList notes;
    bool usable = true;
    // usable stays true only if every port checks usable; an empty list, meaning every port, keeps
    // it true.
    for (const std::string& device : Chosen()) {
        const PortNote note = CheckChosenPort(device);
        usable = usable && note.usable;
        if (!note.text.empty()) {
            notes.append(Q(note.text));
        }
    }
    // Blank text names no port, so OK is disabled and the note for an empty name is shown.
    if (m_ports->currentText().trimmed().isEmpty()) {
        usable = false;
        notes.append(Q(CheckChosenPort({}).text));
    }
    m_note->setText(notes.join(QLatin1Char('\n')));
    m_ok->setEnabled(usable);
}

void PortChoiceDlg::accept() {
    // The ports are checked again so that accepting by any route still needs every port to pass;
    // only then are they remembered.
    ShowNote();
    if (!m_ok->isEnabled()) {
        return;
    }
    RememberPorts(Chosen());
    QDialog::accept();
}

} // namespace pelmar41
