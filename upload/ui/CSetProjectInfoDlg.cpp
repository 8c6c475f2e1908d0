/*
 * Builds the units dialog and fills its two drop-downs from kReadingUnits and kTemperatureScales
 * in table order, so a row's index is its enum value. Preselect restores earlier choices by their
 * exact text. accept turns the chosen rows into DisplayUnits and keeps their names; on Cancel
 * these fields keep their earlier values.
 */
#include "upload/ui/CSetProjectInfoDlg.h"

#include "widgets/DialogUnits.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Template 133: 391 x 176.
constexpr int kWidth = 391;
constexpr int kHeight = 176;
constexpr int kComboWidth = 92;
constexpr int kComboHeight = 12;
constexpr int kLabelWidth = 50;
constexpr int kLabelHeight = 8;

QString ToQString(std::string_view text) {
    // fromUtf8 with an explicit length reads just the view's bytes and needs no terminator.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CSetProjectInfoDlg::CSetProjectInfoDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Pelmar41"));
    setFont(pelmar41::DialogFont(8));
    const pelmar41::DialogUnits units(font());

    auto* showLabel = new QLabel(QStringLiteral("Show Unit\uFF1A"), this);
    auto* tempLabel = new QLabel(QStringLiteral("Temp Unit\uFF1A"), this);
    m_cbShowUnit = new QComboBox(this);
    m_cbTempUnit = new QComboBox(this);
    // The object names are the numbers of IDC_SHOW_UNIT and IDC_TEMP_UNIT.
    m_cbShowUnit->setObjectName(QStringLiteral("1004"));
    m_cbTempUnit->setObjectName(QStringLiteral("1001"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    // OK is the default button, so Enter accepts the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    units.Place(*showLabel, 121, 55, kLabelWidth, kLabelHeight);
    units.Place(*tempLabel, 122, 78, kLabelWidth, kLabelHeight);
    units.Place(*m_cbShowUnit, 173, 54, kComboWidth, kComboHeight);
    units.Place(*m_cbTempUnit, 173, 75, kComboWidth, kComboHeight);
    units.Place(*ok, 245, 155, pelmar41::kButtonWidth, pelmar41::kButtonHeight);
    units.Place(*cancel, 333, 155, pelmar41::kButtonWidth, pelmar41::kButtonHeight);
    setFixedSize(units.Size(kWidth, kHeight));
    // Runs after both combos exist; they stay empty until it fills them.
    OnInitDialog();
}

void CSetProjectInfoDlg::OnInitDialog() {
    for (const auto& unit : pelmar41::kReadingUnits) {
        m_cbShowUnit->addItem(ToQString(unit.name));
    }
    // Row 0 is "%" here and "C" in the temperature list.
    m_cbShowUnit->setCurrentIndex(0);
    for (const auto& scale : pelmar41::kTemperatureScales) {
        m_cbTempUnit->addItem(ToQString(scale.name));
    }
    m_cbTempUnit->setCurrentIndex(0);
}

void CSetProjectInfoDlg::Preselect(const QString& showUnit, const QString& tempUnit) {
    const auto select = [](QComboBox& combo, const QString& unit) {
        // The match is exact and case-sensitive, so "g/l" does not select "g/L"; an unknown name
        // leaves the current row selected.
        const int index = combo.findText(unit, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
            combo.setCurrentIndex(index);
        }
    };
    select(*m_cbShowUnit, showUnit);
    select(*m_cbTempUnit, tempUnit);
}

void CSetProjectInfoDlg::accept() {
    // The lists are the tables in order, so the chosen row is the chosen unit.
    const auto show = static_cast<std::size_t>(m_cbShowUnit->currentIndex());
    const auto temp = static_cast<std::size_t>(m_cbTempUnit->currentIndex());
    m_units = {pelmar41::kReadingUnits.at(show).unit, pelmar41::kTemperatureScales.at(temp).unit};
    // The texts are the rows' names, so passing them to Preselect later selects the same rows
    // again.
    m_strShowUnit = m_cbShowUnit->currentText();
    m_strTempUnit = m_cbTempUnit->currentText();
    QDialog::accept();
}
