/*
 * A modal dialog that lists months from a caller's vector in a non-editable combo box and returns
 * the chosen month. The constructor lays the widgets out in dialog units from the dialog's font.
 * The overridden exec refills the list through OnInitDialog each time before showing. OK stores
 * the selected text in m_strMonth and accepts. ChooseMonthInDialog points the dialog at the list,
 * runs it, and returns the month or nothing.
 */
#include "reports/ui/CMonthSelectDlg.h"

#include "reports/engine/MonthList.h"
#include "widgets/DialogUnits.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

CMonthSelectDlg::CMonthSelectDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Month select"));
    setFont(pelmar41::DialogFont(8));
    // The object names carry the numeric IDs, so they read IDD_131 and IDC_1000.
    setObjectName(QStringLiteral("IDD_%1").arg(IDD));
    auto* label = new QLabel(QStringLiteral("select month:"), this);
    m_cbMonth = new QComboBox(this);
    m_cbMonth->setObjectName(QStringLiteral("IDC_%1").arg(IDC_MONTH));
    m_cbMonth->setEditable(false);
    m_cbMonth->setInsertPolicy(QComboBox::NoInsert);
    m_cbMonth->setMinimumContentsLength(8);
    label->setBuddy(m_cbMonth);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));

    // Template 131: 167 x 71 dialog units.
    const pelmar41::DialogUnits units(font());
    units.Place(*label, 27, 22, 44, 8);
    units.Place(*m_cbMonth, 75, 20, 60, 12); // the closed height; the list drops below it
    units.Place(*ok, 23, 50, pelmar41::kButtonWidth, pelmar41::kButtonHeight);
    units.Place(*cancel, 95, 50, pelmar41::kButtonWidth, pelmar41::kButtonHeight);
    // The fixed size stops resizing, which would spoil the placement in dialog units.
    setFixedSize(units.Size(167, 71));

    connect(ok, &QPushButton::clicked, this, &CMonthSelectDlg::OnBnClickedOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CMonthSelectDlg::OnInitDialog() {
    m_cbMonth->clear();
    if (m_pMonthList != nullptr) {
        for (const std::string& month : pelmar41::MonthChoicesNewestFirst(*m_pMonthList)) {
            m_cbMonth->addItem(QString::fromStdString(month));
        }
    }
    // The first entry is preselected. An empty list leaves no selection (-1).
    m_cbMonth->setCurrentIndex(m_cbMonth->count() > 0 ? 0 : -1);
}

int CMonthSelectDlg::exec() {
    // Filling the list here means a list pointer set after construction is still shown, and every
    // exec starts from a fresh list.
    OnInitDialog();
    return QDialog::exec();
}

void CMonthSelectDlg::OnBnClickedOk() {
    const int selected = m_cbMonth->currentIndex();
    if (selected < 0) {
        return; // nothing listed: only Cancel ends the dialog
    }
    m_strMonth = m_cbMonth->itemText(selected).toStdString();
    accept();
}

std::optional<std::string> ChooseMonthInDialog(const std::vector<std::string>& monthList,
                                               QWidget* parent) {
    CMonthSelectDlg dialog(parent);
    // The pointer stays valid because the dialog lives only inside this call.
    dialog.m_pMonthList = &monthList;
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.m_strMonth;
}
