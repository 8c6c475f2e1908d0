// "Month select": asks which month a one-month report covers.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QComboBox;

class CMonthSelectDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 131;
    static constexpr int IDC_MONTH = 1000;

    explicit CMonthSelectDlg(QWidget* parent = nullptr);

    // Fills the list (last month first, preselected) before the dialog shows.
    void OnInitDialog();
    int exec() override;

    QComboBox* m_cbMonth = nullptr; // not editable: a listed month is chosen
    const std::vector<std::string>* m_pMonthList = nullptr; // set by the caller; not owned
    std::string m_strMonth;                                 // set by OK

public slots:
    void OnBnClickedOk();
};

// Runs the dialog on the list; the chosen month, or nothing on Cancel.
std::optional<std::string> ChooseMonthInDialog(const std::vector<std::string>& monthList,
                                               QWidget* parent = nullptr);
