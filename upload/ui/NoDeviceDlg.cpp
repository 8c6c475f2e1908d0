/*
 * Shows why a device search found nothing. It has a heading chosen by whether any port was
 * scanned, a read-only table with one row per port tried and its reason, and three buttons. Search
 * Again and an accepted port choice both end the dialog as Accepted; Close rejects it.
 */
#include "upload/ui/NoDeviceDlg.h"

#include "upload/ui/PortChoiceDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pelmar41 {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString Heading(const UploadOutcome& outcome) {
    // Zero ports scanned means the system listed none, so the user is pointed to choosing a port
    // instead of being shown an empty table.
    if (outcome.portsScanned == 0) {
        return QStringLiteral("The system lists no serial port to search. Choose the port the "
                              "interlock's cable is on (a USB adapter: /dev/ttyUSB0).");
    }
    return QStringLiteral("No device answered. Check that the cable is in and the interlock is "
                          "on; the ports tried:");
}

} // namespace

NoDeviceDlg::NoDeviceDlg(const UploadOutcome& outcome, const QString& purpose, QWidget* parent)
    : QDialog(parent), m_purpose(purpose) {
    setWindowTitle(DialogTitle(purpose, QStringLiteral("No Device Found")));
    m_text = new QLabel(Heading(outcome), this);
    m_text->setWordWrap(true);
    // One row for each entry of portResults, in the same order, with two columns.
    m_table = new QTableWidget(static_cast<int>(outcome.portResults.size()), 2, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("Why not")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const PortTried& port = outcome.portResults[static_cast<std::size_t>(row)];
        m_table->setItem(row, 0, new QTableWidgetItem(Q(port.label)));
        auto* why = new QTableWidgetItem(Q(port.result));
        // The tooltip repeats the full reason in case the column is narrower than the text.
        why->setToolTip(Q(port.result));
        m_table->setItem(row, 1, why);
    }
    m_table->resizeRowsToContents();
    // When no port was tried the table is hidden, leaving only the heading.
    m_table->setVisible(m_table->rowCount() > 0);

    m_choose = new QPushButton(QStringLiteral("&Choose Port..."), this);
    m_again = new QPushButton(QStringLiteral("&Search Again"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    // Search Again is the default button, so Enter starts another search.
    m_again->setDefault(true);
    connect(m_again, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_choose, &QPushButton::clicked, this, [this] {
        // The port choice is modal. PortChoiceDlg remembers the ports itself when it is accepted;
        // cancelling it leaves this dialog open.
        PortChoiceDlg choice(DialogTitle(m_purpose, QStringLiteral("Choose Port")), this);
        if (choice.exec() == QDialog::Accepted) {
            accept(); // the chosen port is searched at once
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_choose);
    buttons->addStretch();
    buttons->addWidget(m_again);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(640, 300);
}

} // namespace pelmar41
