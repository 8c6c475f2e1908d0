#include "history/ui/ClientDetailsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelmar41 {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ClientDetailsDialog::ClientDetailsDialog(const QString& serialNo, const ClientDetails& details,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Client's Details"));
    auto* form = new QFormLayout;
    for (const ClientFieldInfo& info : kClientFields) {
        auto* editor = new QLineEdit(Q(details[info.field]), this);
        editor->setMaxLength(static_cast<int>(kClientValueMaxBytes));
        m_editors[static_cast<std::size_t>(info.field)] = editor;
        form->addRow(Q(info.title) + QLatin1Char(':'), editor);
    }
    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    m_delete =
        buttons->addButton(QStringLiteral("&Delete Details"), QDialogButtonBox::DestructiveRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, [this] { done(Delete); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Interlock %1: the details are written into its forms.").arg(serialNo),
        this));
    layout->addLayout(form);
    layout->addWidget(buttons);
}

ClientDetails ClientDetailsDialog::Details() const {
    ClientDetails details;
    for (const ClientFieldInfo& info : kClientFields) {
        details[info.field] = Editor(info.field)->text().trimmed().toStdString();
    }
    return details;
}

QLineEdit* ClientDetailsDialog::Editor(ClientField field) const {
    return m_editors[static_cast<std::size_t>(field)];
}

} // namespace pelmar41
