// The client's details of one interlock, to edit in the History window: one line per field (a
// date field, with a calendar, for the dates), Save, Delete Details (the uploads stay) and Cancel.
// Only asks and shows; the window keeps them.
#pragma once

#include "reports/engine/ClientDetails.h"

#include <QDialog>
#include <array>

class QDateEdit;
class QLabel;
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

    // The details as the fields hold them (a date field left blank: the date is not known; a kept
    // value that was no date stays as it was while its field is left blank).
    ClientDetails Details() const;
    // The line of a text field; null for a date field.
    QLineEdit* Editor(ClientField field) const;
    // The date field of born and fitted; null for the others. Its least date shows blank: unknown.
    QDateEdit* DateEditor(ClientField field) const;
    // Sets a date field (an invalid date: unknown).
    void SetDate(ClientField field, const QDate& date);
    QLabel* NoteLabel() const { return m_note; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* DeleteButton() const { return m_delete; }

private:
    std::array<QLineEdit*, kClientFields.size()> m_editors{};
    std::array<QDateEdit*, kClientFields.size()> m_dates{};
    ClientDetails m_kept; // as handed in
    // A kept date its field cannot show (no date, or not plausible), and whether the agent has
    // set the field since: until then the kept value stays.
    std::array<bool, kClientFields.size()> m_unshown{};
    std::array<bool, kClientFields.size()> m_touched{};
    QLabel* m_note = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace pelmar41
