/*
 * Builds the dialog from kClientFields: a line edit for each text field and, for each date field,
 * a QDateEdit whose least date stands for "not known", with a Not known button beside it. Arrays
 * indexed by the field's enum value hold the editors and two flags per field, m_unshown and
 * m_touched, which Details uses to return a kept value the date field cannot show unchanged.
 * SetDate puts any date outside the range on the blank least date. The constructor sets each date
 * before connecting dateChanged, so only the agent's own edits count as touched. Save ends the
 * dialog with Accepted, Delete Details with Delete, and Cancel rejects it.
 */
#include "history/ui/ClientDetailsDialog.h"

#include "reports/engine/ClientDates.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelmar41 {
namespace {

// The length is passed explicitly, so the view needs no terminating null.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The enum's value is the index into the dialog's per-field arrays of kClientFields.size()
// entries.
std::size_t At(ClientField field) {
    return static_cast<std::size_t>(field);
}

// A date field from the field's earliest to its latest day, with a calendar; the day before the
// earliest shows blank and stands for "not known".
QDateEdit* MakeDateEdit(ClientField field, QWidget* parent) {
    const QDate today = QDate::currentDate();
    auto* edit = new QDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    // The range starts one day below the earliest allowed date, so the blank value can never be a
    // real answer.
    edit->setDateRange(EarliestClientDate(field, today).addDays(-1),
                       LatestClientDate(field, today));
    // An empty special value text turns the feature off in Qt's spin boxes, so a single space is
    // what makes the least date show blank.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setToolTip(field == ClientField::Born
                         ? QStringLiteral("YYYY-MM-DD; a driver %1 to %2 years old")
                               .arg(kYoungestDriverYears)
                               .arg(kOldestDriverYears)
                         : QStringLiteral("YYYY-MM-DD; today at the latest"));
    return edit;
}

} // namespace

ClientDetailsDialog::ClientDetailsDialog(const QString& serialNo, const ClientDetails& details,
                                         QWidget* parent)
    : QDialog(parent), m_kept(details) {
    setWindowTitle(QStringLiteral("Client's Details"));
    auto* form = new QFormLayout;
    QStringList notes;
    for (const ClientFieldInfo& info : kClientFields) {
        const QString label = Q(info.title) + QLatin1Char(':');
        if (!IsClientDateField(info.field)) {
            auto* editor = new QLineEdit(Q(details[info.field]), this);
            // The line edit limits the length of the text the agent can type.
            editor->setMaxLength(static_cast<int>(kClientValueMaxBytes));
            m_editors[At(info.field)] = editor;
            form->addRow(label, editor);
            continue;
        }
        QDateEdit* date = MakeDateEdit(info.field, this);
        m_dates[At(info.field)] = date;
        auto* forget = new QToolButton(this);
        forget->setText(QStringLiteral("Not known"));
        forget->setToolTip(QStringLiteral("Leave the date blank"));
        // When the field already shows blank (as an implausible kept value does), setting it blank
        // emits no dateChanged. The button therefore marks the field touched itself, which is how
        // the agent drops such a value.
        connect(forget, &QToolButton::clicked, this, [this, field = info.field] {
            SetDate(field, {});
            m_touched[At(field)] = true;
        });
        auto* row = new QHBoxLayout;
        row->addWidget(date, 1);
        row->addWidget(forget);
        form->addRow(label, row);
        // The kept date is set before dateChanged is connected, so showing it does not count as
        // the agent's edit.
        const QDate kept = ClientDateOf(details[info.field]);
        SetDate(info.field, kept);
        connect(date, &QDateEdit::dateChanged, this,
                [this, field = info.field] { m_touched[At(field)] = true; });
        // A kept value that does not parse, or that lies outside the range and so was set to
        // blank, is flagged. For example, a stored born date of tomorrow shows blank, and Details
        // returns the stored text until the field is set.
        if (!details[info.field].empty() && (!kept.isValid() || date->date() != kept)) {
            m_unshown[At(info.field)] = true;
            notes << QStringLiteral("The %1 kept is no plausible date: it stays as it is unless "
                                    "a date is given.")
                         .arg(Q(info.title).toLower());
        }
    }
    m_note = new QLabel(notes.join(QLatin1Char('\n')), this);
    m_note->setWordWrap(true);
    // The note appears only when at least one date field holds such a kept value.
    m_note->setVisible(!notes.isEmpty());
    auto* buttons = new QDialogButtonBox(this);
    // The AcceptRole button triggers accepted and then accept(), so Save ends the dialog with
    // QDialog::Accepted.
    m_save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    m_delete =
        buttons->addButton(QStringLiteral("&Delete Details"), QDialogButtonBox::DestructiveRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Delete has no standard role of its own, so it ends the dialog with its own result code, 2.
    connect(m_delete, &QPushButton::clicked, this, [this] { done(Delete); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Interlock %1: the details are written into its forms.").arg(serialNo),
        this));
    layout->addLayout(form);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
}

void ClientDetailsDialog::SetDate(ClientField field, const QDate& date) {
    QDateEdit* edit = DateEditor(field);
    // Text fields have no date editor, so a date for them is ignored.
    if (edit == nullptr) {
        return;
    }
    // The date must lie strictly after the minimum, because the minimum is the blank value. An
    // invalid date, or one outside the range, shows as blank.
    const bool inRange =
        date.isValid() && date > edit->minimumDate() && date <= edit->maximumDate();
    edit->setDate(inRange ? date : edit->minimumDate());
}

ClientDetails ClientDetailsDialog::Details() const {
    ClientDetails details;
    for (const ClientFieldInfo& info : kClientFields) {
        if (const QDateEdit* date = DateEditor(info.field)) {
            // A kept value the field cannot show is not lost by opening and saving the dialog.
            const std::size_t at = At(info.field);
            // The order of the choices matters. An unshown kept value that the agent has not
            // touched wins, then blank gives an empty string, and anything else gives an ISO date
            // such as 1980-05-17.
            const bool blank = date->date() == date->minimumDate();
            details[info.field] = m_unshown[at] && !m_touched[at] ? m_kept[info.field]
                                  : blank                         ? std::string()
                                          : date->date().toString(Qt::ISODate).toStdString();
            continue;
        }
        // The constructor gave every non-date field a line edit, so Editor is never null here.
        details[info.field] = Editor(info.field)->text().trimmed().toStdString();
    }
    return details;
}

QLineEdit* ClientDetailsDialog::Editor(ClientField field) const {
    // Both arrays start as nulls and only the fields of their kind are filled, so the other kind's
    // slot is null.
    return m_editors[At(field)];
}

QDateEdit* ClientDetailsDialog::DateEditor(ClientField field) const {
    return m_dates[At(field)];
}

} // namespace pelmar41
