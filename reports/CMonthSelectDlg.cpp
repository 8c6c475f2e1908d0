/*
 * A modal Qt dialog that lists months newest first in a non-editable combo box and returns the one
 * picked. ChooseMonthInDialog sets m_pMonthList before exec. exec fills the box through
 * OnInitDialog. OK copies the chosen text to m_strMonth and accepts; Cancel or closing yields
 * nothing.
 */
#include "CMonthSelectDlg.h"

#include "MonthList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CMonthSelectDlg::CMonthSelectDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Month select"));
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

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_cbMonth, 0, 1);
    layout->addWidget(ok, 1, 0);
    layout->addWidget(cancel, 1, 1);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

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
    // Preselects the first entry, the newest month; -1 leaves nothing selected when the list is
    // empty or absent.
    m_cbMonth->setCurrentIndex(m_cbMonth->count() > 0 ? 0 : -1);
}

int CMonthSelectDlg::exec() {
    // Filling the box here rather than in the constructor lets m_pMonthList be set after
    // construction, and refills it on every exec.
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
    // The pointer refers to the caller's vector, which outlives its use because exec runs within
    // this call.
    dialog.m_pMonthList = &monthList;
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.m_strMonth;
}
