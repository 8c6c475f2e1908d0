// The "Review Events..." window: the three charts, the event table with its filters, the
// integrity findings and the exports, over the tables of the current upload (or opened log).
// Non-modal; it follows the main window's tables when a new upload ends.
#pragma once

#include "history/catalogue/CatalogueComparison.h"
#include "review/model/ReviewModel.h"
#include "review/ui/LogIdentity.h"

#include <QWidget>
#include <memory>

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace pelmar41::review {

class EventTableModel;

class ReviewWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ReviewWindow(QWidget* parent = nullptr);
    ~ReviewWindow() override;

    // Builds the review of these tables; firstLine: the line of the log text on which the
    // upload begins; serialNo: the interlock's, for the title, the charts and the exports.
    void SetTables(std::shared_ptr<const ReportTables> tables, std::int32_t firstLine,
                   const std::string& serialNo = {});
    // The comparison of the log with the previous upload of its interlock, shown with the
    // findings (SetTables clears it: it belongs to one log).
    void SetUploadComparison(CatalogueComparison comparison);
    // Chooses the comparison's item that names the record on this line of the log (and shows the
    // findings list); false when no item names it.
    bool ShowComparedRecord(int line);
    // "P41A00000012345 (2025-01 to 2026-02)": whose log the window shows.
    const LogIdentity& Identity() const { return m_identity; }
    // The file names the exports suggest.
    QString SuggestedChartFile(int chart) const;
    QString SuggestedTableFile() const;
    QString SuggestedFindingsFile() const;

    // The filters, as the controls set them.
    void SetTypeGroup(std::size_t group);
    void SetMonth(const QString& month); // empty: every month
    void SetSearchText(const QString& text);

    const ReviewModel& Review() const { return m_review; }
    EventTableModel& Table() const { return *m_table; }
    QTableView& TableView() const { return *m_tableView; }
    QListWidget& FindingsList() const { return *m_findings; }
    QChartView& ChartView(int chart) const; // in kChartKinds order
    QTabWidget& ChartTabs() const { return *m_chartTabs; }

    // The exports (also reached by the window's buttons, which ask for the file first).
    QString ExportChart(int chart, const QString& path) const; // .png or .pdf; "" when written
    QString ExportTableCsv(const QString& path) const;
    QString ExportFindings(const QString& path) const;

    void ResetReadingsZoom();

signals:
    // The user asked to see this line of the log in the main window.
    void lineRequested(int line);

private:
    void BuildCharts();
    void FillFilters();
    void FillFindings();
    void ApplyFilter();
    void UpdateCount();
    void OnMonthClicked(int index);
    void AskAndExportChart();
    void AskAndExportTable();
    void AskAndExportFindings();

    std::shared_ptr<const ReportTables> m_tables;
    ReviewModel m_review;
    CatalogueComparison m_comparison;
    LogIdentity m_identity;
    EventTableModel* m_table;
    QTabWidget* m_chartTabs;
    std::array<QChartView*, 3> m_chartViews{};
    QPushButton* m_resetZoom;
    QComboBox* m_group;
    QComboBox* m_month;
    QLineEdit* m_search;
    QLabel* m_count;
    QTableView* m_tableView;
    QListWidget* m_findings;
    bool m_filling = false;
};

} // namespace pelmar41::review
