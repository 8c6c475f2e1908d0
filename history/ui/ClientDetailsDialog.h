// The client's details of one interlock, to edit in the History window: one line per field,
// Save, Delete Details (the uploads stay) and Cancel. Only asks and shows; the window keeps them.
#pragma once

#include "reports/engine/ClientDetails.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace pelmar41 {

class ClientDetailsDialog : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended besides Rejected: the details are to be kept, or forgotten.
    enum Outcome { Save = QDialog::Accepted, Delete = 2 };

    ClientDetailsDialog(const QString& serialNo, const ClientDetails& details,
                        QWidget* parent = nullptr);

    // The details as the lines hold them.
    ClientDetails Details() const;
    QLineEdit* Editor(ClientField field) const;
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* DeleteButton() const { return m_delete; }

private:
    std::array<QLineEdit*, kClientFields.size()> m_editors{};
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace pelmar41
