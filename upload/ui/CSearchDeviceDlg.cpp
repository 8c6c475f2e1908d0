/*
 * A frameless wait dialog whose closing can be requested from any thread. RequestClose sets an
 * atomic flag and queues CloseIfRequested on the dialog's own thread. showEvent queues it again,
 * so a request made before the dialog shows still closes it once it appears.
 */
#include "upload/ui/CSearchDeviceDlg.h"

#include "widgets/DialogUnits.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

CSearchDeviceDlg::CSearchDeviceDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setFont(pelmar41::DialogFont(8));
    const pelmar41::DialogUnits units(font());
    auto* text = new QLabel(QStringLiteral("Searching device, Please wait......"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    units.Place(*text, 17, 26, 130, 8);
    units.Place(*cancel, 95, 49, pelmar41::kButtonWidth, pelmar41::kButtonHeight);
    setFixedSize(units.Size(152, 70));
}

void CSearchDeviceDlg::SetPurpose(const QString& purpose) {
    setWindowTitle(purpose.isEmpty() ? QString() : purpose + QStringLiteral(" - Searching Device"));
    // With an empty purpose the dialog goes back to having no title bar.
    setWindowFlags(purpose.isEmpty() ? Qt::Dialog | Qt::FramelessWindowHint : Qt::Dialog);
}

void CSearchDeviceDlg::RequestClose() {
    m_closeRequested = true;
    // The queued call runs later in the event loop of the dialog's thread; if the dialog is still
    // hidden then, the call does nothing and showEvent takes over.
    QMetaObject::invokeMethod(this, &CSearchDeviceDlg::CloseIfRequested, Qt::QueuedConnection);
}

void CSearchDeviceDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_closeRequested) {
        QMetaObject::invokeMethod(this, &CSearchDeviceDlg::CloseIfRequested, Qt::QueuedConnection);
    }
}

void CSearchDeviceDlg::CloseIfRequested() {
    // The visibility check stops a request that arrives early from ending a dialog that has not
    // shown yet.
    if (m_closeRequested && isVisible()) {
        done(QDialog::Accepted);
    }
}
