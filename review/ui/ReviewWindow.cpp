/*
 * Shows one log's review in a window with three chart tabs, an event table that can be filtered, a
 * list of findings and buttons that export each of them. SetTables builds the review from the
 * tables and then refills the filters, the table model, the charts and the findings, in that
 * order. SetUploadComparison puts the comparison's lines at the head of the findings list. The
 * type, month and search widgets feed ApplyFilter, which hands an EventFilter to the table model,
 * and m_filling stops that from happening while the filters are being refilled. Double-clicking a
 * table row or a finding emits lineRequested with a log line, and clicking a month's bar selects
 * that month in the filter.
 */
#include "review/ui/ReviewWindow.h"

#include "review/charts/ChartFiles.h"
#include "review/charts/ChartScales.h"
#include "review/charts/ReviewCharts.h"
#include "review/model/EventTable.h"
#include "review/model/Findings.h"
#include "review/ui/EventTableModel.h"
#include "review/ui/ReviewSettings.h"

#include <QBarSet>
#include <QBoxLayout>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>

namespace pelmar41::review {
namespace {

// Turns each byte into one character, so the string is exactly as long as the text in bytes.
QString FromLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Returns the chosen path, or an empty string when the dialog is cancelled or nothing is selected;
// each caller treats empty as "do nothing".
QString AskForFile(QWidget* parent, const QString& title, const QString& suggestion,
                   const QString& filter) {
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.selectFile(suggestion);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

} // namespace

// m_table is parented to the window, and the other widgets get the window as parent once they are
// placed in its layouts. The charts stay as the views' placeholders until SetTables runs.
ReviewWindow::ReviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_table(new EventTableModel(this)), m_chartTabs(new QTabWidget),
      m_resetZoom(new QPushButton(QStringLiteral("Reset zoom"))), m_group(new QComboBox),
      m_month(new QComboBox), m_search(new QLineEdit), m_count(new QLabel),
      m_tableView(new QTableView), m_findings(new QListWidget) {
    setWindowTitle(QStringLiteral("Review Events"));
    resize(1200, 860);

    const QStringList chartTitles = {QStringLiteral("Month by month"),
                                     QStringLiteral("Readings over time"),
                                     QStringLiteral("When it happens")};
    // Tab i, view i and kChartKinds[i] stay in step, and AskAndExportChart relies on this by using
    // the current tab index as the chart index. Only the readings chart gets rubber-band zoom, so
    // only it is wrapped in a page that carries the reset button.
    for (std::size_t i = 0; i < m_chartViews.size(); ++i) {
        m_chartViews[i] = new QChartView;
        m_chartViews[i]->setRenderHint(QPainter::Antialiasing);
        if (kChartKinds[i] == ChartKind::Readings) {
            m_chartViews[i]->setRubberBand(QChartView::RectangleRubberBand);
            auto* page = new QWidget;
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(m_chartViews[i], 1);
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(QStringLiteral("Drag a box across the chart to zoom in.")));
            row->addStretch(1);
            row->addWidget(m_resetZoom);
            layout->addLayout(row);
            m_chartTabs->addTab(page, chartTitles[static_cast<qsizetype>(i)]);
        } else {
            m_chartTabs->addTab(m_chartViews[i], chartTitles[static_cast<qsizetype>(i)]);
        }
    }
    connect(m_resetZoom, &QPushButton::clicked, this, &ReviewWindow::ResetReadingsZoom);

    auto* exportChart = new QPushButton(QStringLiteral("Export Chart..."));
    auto* exportTable = new QPushButton(QStringLiteral("Export Table (CSV)..."));
    auto* exportFindings = new QPushButton(QStringLiteral("Export Findings..."));
    connect(exportChart, &QPushButton::clicked, this, &ReviewWindow::AskAndExportChart);
    connect(exportTable, &QPushButton::clicked, this, &ReviewWindow::AskAndExportTable);
    connect(exportFindings, &QPushButton::clicked, this, &ReviewWindow::AskAndExportFindings);

    // Combo index n is TypeGroups()[n], and ApplyFilter sends that index as filter.group.
    for (const TypeGroup& group : TypeGroups()) {
        m_group->addItem(QString::fromStdString(group.name));
    }
    m_search->setPlaceholderText(QStringLiteral("Search the table"));
    m_search->setClearButtonEnabled(true);
    // Each change re-runs the whole filter; the calls made while FillFilters works return early
    // because m_filling is set.
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });

    m_tableView->setModel(m_table);
    // Log order (by line) until the user sorts by another column.
    m_tableView->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_tableView->setSortingEnabled(true);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->setVisible(false);
    // Rows of one height: the view need not measure 100,000 of them.
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->verticalHeader()->setDefaultSectionSize(m_tableView->fontMetrics().height() + 6);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    // The row is handed to the table model, which gives the log line that row came from.
    connect(m_tableView, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            emit lineRequested(m_table->LineOf(index.row()));
        }
    });
    connect(m_findings, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        emit lineRequested(item->data(Qt::UserRole).toInt());
    });

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Type:")));
    filterRow->addWidget(m_group);
    filterRow->addWidget(new QLabel(QStringLiteral("Month:")));
    filterRow->addWidget(m_month);
    filterRow->addWidget(m_search, 1);
    filterRow->addWidget(m_count);
    auto* tablePane = new QWidget;
    auto* tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addLayout(filterRow);
    tableLayout->addWidget(m_tableView, 1);
    auto* findingsPane = new QWidget;
    auto* findingsLayout = new QVBoxLayout(findingsPane);
    findingsLayout->setContentsMargins(0, 0, 0, 0);
    findingsLayout->addWidget(new QLabel(QStringLiteral("Integrity findings (double-click to "
                                                        "see the line):")));
    findingsLayout->addWidget(m_findings, 1);

    auto* lower = new QSplitter(Qt::Horizontal);
    lower->addWidget(tablePane);
    lower->addWidget(findingsPane);
    // The findings wrap in a pane as wide as the table's.
    m_findings->setWordWrap(true);
    m_findings->setTextElideMode(Qt::ElideNone);
    lower->setStretchFactor(0, 1);
    lower->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_chartTabs);
    split->addWidget(lower);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportChart);
    buttons->addWidget(exportTable);
    buttons->addWidget(exportFindings);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

ReviewWindow::~ReviewWindow() = default;

// The comparison is cleared because it belonged to the previous log, so the caller sets it again
// afterwards through SetUploadComparison. A null tables pointer gives an identity without monthly
// counts. firstLine 1 gives a line offset of 0.
void ReviewWindow::SetTables(std::shared_ptr<const ReportTables> tables, std::int32_t firstLine,
                             const std::string& serialNo) {
    m_tables = std::move(tables);
    m_review = BuildReview(m_tables, ReviewSettingsForToday(firstLine - 1));
    m_comparison = {};
    m_identity = LogIdentity::Of(serialNo, m_tables ? &m_tables->monthlyCounts : nullptr);
    const std::string identity = m_identity.Text();
    setWindowTitle(
        identity.empty()
            ? QStringLiteral("Review Events")
            : QStringLiteral("Review Events - %1").arg(QString::fromStdString(identity)));
    // FillFilters resets the combos and clears the search, and each of those changes fires
    // ApplyFilter; m_filling makes those calls return early, so no filter reaches the model before
    // it is given the new review.
    m_filling = true;
    FillFilters();
    m_filling = false;
    m_table->SetReview(&m_review);
    UpdateCount();
    BuildCharts();
    FillFindings();
}

// Performs no range check, so chart must be at least 0 and less than the number of views.
QChartView& ReviewWindow::ChartView(int chart) const {
    return *m_chartViews[static_cast<std::size_t>(chart)];
}

// setChart releases the view's hold on its previous chart without deleting it, so the old chart is
// deleted here by hand. That deletion also drops the old bar series' click connections, so a
// rebuild leaves one connection for each click.
void ReviewWindow::BuildCharts() {
    for (std::size_t i = 0; i < m_chartViews.size(); ++i) {
        QChart* const old = m_chartViews[i]->chart();
        m_chartViews[i]->setChart(
            MakeChart(m_review, kChartKinds[i], QString::fromStdString(m_identity.Text()))
                .release());
        delete old; // the view's placeholder or the last review's chart
    }
    // View 0 is taken to hold the month chart; its stacked bars report clicks by the month's
    // index.
    QChart* months = m_chartViews[0]->chart();
    for (QAbstractSeries* series : months->series()) {
        if (auto* bars = qobject_cast<QStackedBarSeries*>(series)) {
            connect(bars, &QStackedBarSeries::clicked, this,
                    [this](int index, QBarSet*) { OnMonthClicked(index); });
        }
    }
}

// Each month item carries its month text as data, and "All months" carries an empty string, which
// ApplyFilter passes on as "no month".
void ReviewWindow::FillFilters() {
    m_group->setCurrentIndex(0);
    m_month->clear();
    m_month->addItem(QStringLiteral("All months"), QString());
    for (const MonthRow& row : m_review.months) {
        const QString month = QString::fromStdString(row.month);
        m_month->addItem(month, month);
    }
    m_search->clear();
}

void ReviewWindow::SetUploadComparison(CatalogueComparison comparison) {
    m_comparison = std::move(comparison);
    FillFindings();
}

// Item i of the list is comparison line i, because FillFindings adds the comparison lines first
// and in order. Only lines marked as records can match; returns false when none has this line.
bool ReviewWindow::ShowComparedRecord(int line) {
    for (std::size_t i = 0; i < m_comparison.lines.size(); ++i) {
        const CatalogueComparisonLine& compared = m_comparison.lines[i];
        if (compared.record && compared.line == line) {
            QListWidgetItem* item = m_findings->item(static_cast<int>(i));
            m_findings->setCurrentItem(item);
            m_findings->scrollToItem(item);
            return true;
        }
    }
    return false;
}

// The "No findings." item depends only on the review's findings, so it appears under the
// comparison items even when those carry warnings.
void ReviewWindow::FillFindings() {
    m_findings->clear();
    // The comparison with the previous upload first: its items are the strongest signs.
    for (const CatalogueComparisonLine& line : m_comparison.lines) {
        const QString text = QString::fromStdString(line.text);
        auto* item = new QListWidgetItem(text);
        item->setToolTip(text);
        item->setData(Qt::UserRole, line.line);
        if (line.finding) {
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        }
        // Only the item's text is indented; the tooltip keeps the text as it was.
        if (line.record) {
            // A record under its item: indented as the text exports show it.
            item->setText(QStringLiteral("    ") + text);
        }
        m_findings->addItem(item);
    }
    if (m_review.findings.empty()) {
        m_findings->addItem(QStringLiteral("No findings."));
        return;
    }
    // One item per run of findings of one kind; double-clicking it shows the run's first line.
    for (const FindingGroup& group : GroupFindings(m_review.findings)) {
        const QString text = FromLatin1(FindingGroupText(group));
        auto* item = new QListWidgetItem(text);
        item->setToolTip(text);
        item->setData(Qt::UserRole, group.firstLine);
        m_findings->addItem(item);
    }
}

// Setting the index fires currentIndexChanged, which re-applies the filter.
void ReviewWindow::SetTypeGroup(std::size_t group) {
    m_group->setCurrentIndex(static_cast<int>(group));
}

// An empty month selects "All months". A month that is not in the list makes findData return -1,
// which is clamped to 0 and so also shows all months.
void ReviewWindow::SetMonth(const QString& month) {
    const int index = month.isEmpty() ? 0 : m_month->findData(month);
    m_month->setCurrentIndex(std::max(index, 0));
}

void ReviewWindow::SetSearchText(const QString& text) {
    m_search->setText(text);
}

// A combo with no items reports index -1, which is clamped to group 0. The search text is
// converted to Latin-1, which replaces any character outside that set with '?'.
void ReviewWindow::ApplyFilter() {
    if (m_filling) {
        return;
    }
    EventFilter filter;
    filter.group = static_cast<std::size_t>(std::max(m_group->currentIndex(), 0));
    filter.month = m_month->currentData().toString().toStdString();
    filter.text = m_search->text().toLatin1().toStdString();
    m_table->SetFilter(filter);
    UpdateCount();
}

// Compares the rows the model shows now with all the log's events, for example "120 of 4000
// events".
void ReviewWindow::UpdateCount() {
    m_count->setText(QStringLiteral("%1 of %2 events")
                         .arg(m_table->rowCount())
                         .arg(m_review.Log().events.size()));
}

// Takes the bar's index as an index into m_review.months and ignores any index outside it.
void ReviewWindow::OnMonthClicked(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < m_review.months.size()) {
        SetMonth(QString::fromStdString(m_review.months[static_cast<std::size_t>(index)].month));
    }
}

// zoomReset undoes the rubber-band zooms. The first horizontal and vertical value axes are then
// set to the review's full time range and to 0 up to the top of the readings scale. Either step is
// skipped when that axis is missing or is not a value axis.
void ReviewWindow::ResetReadingsZoom() {
    QChart* chart = m_chartViews[1]->chart();
    chart->zoomReset();
    const auto [first, last] = ReadingsTimeRange(m_review);
    const QList<QAbstractAxis*> times = chart->axes(Qt::Horizontal);
    if (auto* time = times.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(times.front())) {
        time->setRange(first, last);
    }
    const QList<QAbstractAxis*> readings = chart->axes(Qt::Vertical);
    if (auto* reading =
            readings.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(readings.front())) {
        reading->setRange(0, ScaleForReadings(m_review.readings).top);
    }
}

// A ".pdf" ending in any case writes a PDF, and any other name writes a PNG. Draws the chart
// object the view currently holds and returns the error text, or an empty string on success.
QString ReviewWindow::ExportChart(int chart, const QString& path) const {
    QChart& shown = *m_chartViews[static_cast<std::size_t>(chart)]->chart();
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? WriteChartPdf(shown, path)
                                                                      : WriteChartPng(shown, path);
}

// Writes only the rows the table model gives through Rows(), so what is exported follows the
// current filter.
QString ReviewWindow::ExportTableCsv(const QString& path) const {
    return WriteTextFile(path, QByteArray::fromStdString(EventsCsv(m_review, m_table->Rows())));
}

// Writes the review's findings only; the comparison lines shown above them in the list are not
// written. The heading is added only when the identity has text.
QString ReviewWindow::ExportFindings(const QString& path) const {
    std::string text = FindingsText(m_review.findings);
    if (const std::string identity = m_identity.Text(); !identity.empty()) {
        text = "Integrity findings of " + identity + "\n\n" + text;
    }
    return WriteTextFile(path, QByteArray::fromStdString(text));
}

// Always suggests ".png", and the dialog's PDF filter lets the user pick a PDF name instead.
QString ReviewWindow::SuggestedChartFile(int chart) const {
    return QString::fromStdString(m_identity.FileName(
               ChartFileStem(kChartKinds[static_cast<std::size_t>(chart)]).toStdString())) +
           QStringLiteral(".png");
}

QString ReviewWindow::SuggestedTableFile() const {
    return QString::fromStdString(m_identity.FileName("events")) + QStringLiteral(".csv");
}

QString ReviewWindow::SuggestedFindingsFile() const {
    return QString::fromStdString(m_identity.FileName("findings")) + QStringLiteral(".txt");
}

// The tab index serves as the chart index because the constructor adds the tabs in kChartKinds
// order.
void ReviewWindow::AskAndExportChart() {
    const int chart = m_chartTabs->currentIndex();
    const QString path = AskForFile(this, QStringLiteral("Export Chart"), SuggestedChartFile(chart),
                                    QStringLiteral("PNG image (*.png);;PDF document (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    const QString error = ExportChart(chart, path);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

void ReviewWindow::AskAndExportTable() {
    const QString path = AskForFile(this, QStringLiteral("Export Table"), SuggestedTableFile(),
                                    QStringLiteral("CSV file (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    const QString error = ExportTableCsv(path);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

void ReviewWindow::AskAndExportFindings() {
    const QString path = AskForFile(this, QStringLiteral("Export Findings"),
                                    SuggestedFindingsFile(), QStringLiteral("Text file (*.txt)"));
    if (path.isEmpty()) {
        return;
    }
    const QString error = ExportFindings(path);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

} // namespace pelmar41::review
