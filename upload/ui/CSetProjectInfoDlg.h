// The settings dialog of the Upload command (template 133): the unit of the breath-alcohol
// readings and the temperature scale. Both lists are fixed drop-downs, so the result is always
// one of the listed units.
#pragma once

#include "upload/protocol/Units.h"

#include <QDialog>
#include <QString>

class QComboBox;

class CSetProjectInfoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_SHOW_UNIT = 1004;
    static constexpr int IDC_TEMP_UNIT = 1001;

    explicit CSetProjectInfoDlg(QWidget* parent = nullptr);

    // Filled when OK is pressed: the names as listed, and the units they name.
    QString m_strShowUnit;
    QString m_strTempUnit;
    pelmar41::DisplayUnits m_units;

    QComboBox& ShowUnitCombo() const { return *m_cbShowUnit; }
    QComboBox& TempUnitCombo() const { return *m_cbTempUnit; }

    // Selects the units chosen last time, each only if its list holds it (else the first item
    // stays selected). The lists themselves never change.
    void Preselect(const QString& showUnit, const QString& tempUnit);

    void accept() override; // the OK handler

private:
    void OnInitDialog();

    QComboBox* m_cbShowUnit = nullptr;
    QComboBox* m_cbTempUnit = nullptr;
};
