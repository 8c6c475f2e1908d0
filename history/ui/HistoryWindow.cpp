/*
 * Builds the History window. Its Interlocks tab pages through the catalogue by a search and lists
 * the chosen interlock's uploads below. Its Due for Service tab lists interlocks that are overdue
 * or due soon. Buttons open, compare, show, export and edit client details. Every database call
 * goes to the UploadHistory through HistoryThread::Await. The history exists only for a valid
 * location; without it the window shows the location's error, and Reload, ShowPage and ShowDue
 * return at once. Choosing an interlock fills m_shown and m_packs, and the rows of the upload
 * table follow m_shown by index, which ChosenArchives relies on.
 */
#include "history/ui/HistoryWindow.h"

#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/DueTable.h"
#include "history/catalogue/HistoryColumns.h"
#include "history/catalogue/HistoryThread.h"
#include "history/ui/ClientDetailsDialog.h"
#include "history/ui/HistoryProgress.h"
#include "platform/SafeWrite.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

namespace pelmar41 {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Every table is read-only and selects whole rows; each caller then sets its own selection mode.
QTableWidget* MakeTable(const QStringList& titles, QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    table->setHorizontalHeaderLabels(titles);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // A path too long for its column keeps both ends (the interlock and the file or visit); the
    // whole path is in the cell's tooltip.
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
    return table;
}

// The table takes ownership of each new item and deletes the item it replaces. A cell containing a
// slash is taken for a path and gets its full text as a tooltip, since ElideMiddle may cut it.
void SetRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        if (cells[column].contains(QLatin1Char('/'))) {
            item->setToolTip(cells[column]);
        }
        table->setItem(row, column, item);
    }
}

// The upload list shows every column of the list but the serial number (the interlock chosen).
constexpr std::size_t kFirstUploadColumn = 1;

// The search field choices, in the order of the box beside the search text.
constexpr std::array kSearchFields = {
    std::pair{SearchField::Any, "Any field"},   std::pair{SearchField::SerialNo, "Serial number"},
    std::pair{SearchField::Driver, "Driver"},   std::pair{SearchField::Licence, "Licence"},
    std::pair{SearchField::Vehicle, "Vehicle"},
};

QStringList Titles(const std::vector<std::string>& titles) {
    QStringList list;
    for (const std::string& title : titles) {
        list << Q(title);
    }
    return list;
}

// Copies the header and the cells as shown, for the CSV export. A cell never set gives an empty
// string, so every row has as many cells as there are titles.
TextRows TableRows(const QTableWidget& table) {
    TextRows rows;
    for (int column = 0; column < table.columnCount(); ++column) {
        rows.titles.push_back(table.horizontalHeaderItem(column)->text().toStdString());
    }
    for (int row = 0; row < table.rowCount(); ++row) {
        auto& cells = rows.rows.emplace_back();
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            cells.push_back(item ? item->text().toStdString() : std::string());
        }
    }
    return rows;
}

} // namespace

HistoryWindow::HistoryWindow(std::variant<HistoryLocation, std::string> location,
                             std::filesystem::path dataFolder, CompareHook compare, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dataFolder(std::move(dataFolder)),
      m_openFolder([this](const QString& path) {
          // Where the desktop has nothing to show it with, the path is said (to select and copy).
          if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
              // The comparison label can be selected with the mouse, so the path can be copied
              // from it.
              m_comparison->setText(
                  QStringLiteral("Nothing on this desktop can show it; it is %1").arg(path));
          }
      }) {
    setWindowTitle(QStringLiteral("History"));
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(
        QStringLiteral("Find by serial number, driver, licence or vehicle"));
    m_filter->setClearButtonEnabled(true);
    m_searchField = new QComboBox(this);
    // The box's entries follow kSearchFields, so ShowPage maps the current index straight back to
    // a SearchField.
    for (const auto& [field, title] : kSearchFields) {
        m_searchField->addItem(QString::fromLatin1(title));
    }
    m_interlocks = MakeTable({QStringLiteral("Serial number"), QStringLiteral("Uploads"),
                              QStringLiteral("Last upload"), QStringLiteral("Last comparison"),
                              QStringLiteral("Driver")},
                             this);
    m_interlocks->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList uploadTitles;
    // The serial number column is skipped, because the upload list belongs to one chosen
    // interlock.
    for (const HistoryColumn& column : HistoryColumns().subspan(kFirstUploadColumn)) {
        uploadTitles << QString::fromUtf8(column.title.data(),
                                          static_cast<qsizetype>(column.title.size()));
    }
    // This extra column is not one of HistoryColumns; ShowUploads fills it from m_packs.
    uploadTitles << QStringLiteral("Visit pack");
    m_uploads = MakeTable(uploadTitles, this);
    m_uploads->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_comparison = new QLabel(this);
    m_comparison->setWordWrap(true);
    m_comparison->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_differences = new QListWidget(this);
    m_differences->setWordWrap(true);
    m_differences->setVisible(false);
    m_open = new QPushButton(QStringLiteral("&Open in the Main View"), this);
    m_compare = new QPushButton(QStringLiteral("&Compare"), this);
    m_show = new QPushButton(QStringLiteral("Show in &File Manager"), this);
    m_client = new QPushButton(QStringLiteral("Client &Details..."), this);
    m_openPack = new QPushButton(QStringLiteral("Open &Pack"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* exportCsv = new QPushButton(QStringLiteral("E&xport CSV..."), this);
    m_page = new QLabel(this);
    m_previous = new QPushButton(QStringLiteral("P&revious"), this);
    m_next = new QPushButton(QStringLiteral("&Next"), this);
    // An empty due list is enough to get the due table's column titles.
    m_due = MakeTable(Titles(DueTable({}).titles), this);
    m_due->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dueWithin = new QSpinBox(this);
    // With 0, only overdue interlocks are listed.
    m_dueWithin->setRange(0, kMaxServiceDays);
    m_dueWithin->setValue(kDefaultDueWithinDays);
    m_dueWithin->setSuffix(QStringLiteral(" days"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_interlocks);
    splitter->addWidget(m_uploads);
    auto* search = new QHBoxLayout;
    search->addWidget(m_filter, 1);
    search->addWidget(m_searchField);
    auto* paging = new QHBoxLayout;
    paging->addWidget(m_page, 1);
    paging->addWidget(m_previous);
    paging->addWidget(m_next);
    auto* catalogue = new QWidget(this);
    auto* catalogueLayout = new QVBoxLayout(catalogue);
    catalogueLayout->setContentsMargins(0, 0, 0, 0);
    catalogueLayout->addLayout(search);
    catalogueLayout->addWidget(splitter, 1);
    catalogueLayout->addLayout(paging);
    auto* dueView = new QWidget(this);
    auto* dueLayout = new QVBoxLayout(dueView);
    dueLayout->setContentsMargins(0, 0, 0, 0);
    auto* within = new QHBoxLayout;
    within->addWidget(new QLabel(QStringLiteral("Overdue, and due within"), dueView));
    within->addWidget(m_dueWithin);
    within->addStretch();
    dueLayout->addLayout(within);
    dueLayout->addWidget(m_due, 1);
    m_views = new QTabWidget(this);
    // The tab order matters: ShownTable and ChooseExportFile take index 1 to mean the due view.
    m_views->addTab(catalogue, QStringLiteral("&Interlocks"));
    m_views->addTab(dueView, QStringLiteral("D&ue for Service"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(m_compare);
    buttons->addWidget(m_show);
    buttons->addWidget(m_client);
    buttons->addWidget(m_openPack);
    buttons->addWidget(exportCsv);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_views, 1);
    layout->addWidget(m_comparison);
    layout->addWidget(m_differences);
    layout->addLayout(buttons);
    resize(900, 600);

    // Only a valid location gives a history and sets m_location. Otherwise the string explains why
    // there is none and is shown as the status, and m_history stays null.
    if (auto* where = std::get_if<HistoryLocation>(&location)) {
        m_location = *where;
        m_history =
            std::make_unique<UploadHistory>(std::move(*where), m_dataFolder, std::move(compare));
    } else {
        m_status->setText(Q(std::get<std::string>(location)));
    }
    connect(m_filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    // Changing the search field also restarts on the first page.
    connect(m_searchField, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { ShowPreviousPage(); });
    connect(m_next, &QPushButton::clicked, this, [this] { ShowNextPage(); });
    connect(m_dueWithin, &QSpinBox::valueChanged, this, [this] { ShowDue(); });
    connect(exportCsv, &QPushButton::clicked, this, [this] { ChooseExportFile(); });
    connect(m_interlocks, &QTableWidget::itemSelectionChanged, this, [this] { ShowUploads(); });
    connect(m_uploads, &QTableWidget::itemDoubleClicked, this, [this] { OpenChosen(); });
    connect(m_open, &QPushButton::clicked, this, [this] { OpenChosen(); });
    connect(m_compare, &QPushButton::clicked, this, [this] { CompareChosen(); });
    connect(m_show, &QPushButton::clicked, this, [this] { ShowChosenInFileManager(); });
    connect(m_client, &QPushButton::clicked, this, [this] { EditClientDetails(); });
    connect(m_openPack, &QPushButton::clicked, this, [this] { OpenChosenPack(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_differences, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Each difference item carries its archive's full path under UserRole and its line under
        // UserRole + 1, both set in CompareChosen. A line of 0 or less names no record, so nothing
        // is requested.
        const int line = item->data(Qt::UserRole + 1).toInt();
        if (line > 0) {
            emit recordRequested(item->data(Qt::UserRole).toString(), line);
        }
    });
}

HistoryWindow::~HistoryWindow() {
    // Its connection belongs to the history's thread: the history is let go there.
    if (m_history && QCoreApplication::instance() != nullptr) {
        // The lambda owns the history until it resets it; the result of Run is ignored.
        static_cast<void>(HistoryThread::Run([history = std::move(m_history)]() mutable {
            history.reset();
            return true;
        }));
    }
}

void HistoryWindow::SetFolderOpener(std::function<void(const QString&)> opener) {
    m_openFolder = std::move(opener);
}

void HistoryWindow::SetPackOpener(std::function<void(const QString& pdf)> opener) {
    m_openPackPdf = std::move(opener);
}

QString HistoryWindow::StatusText() const {
    return m_status->text();
}

QString HistoryWindow::ComparisonText() const {
    return m_comparison->text();
}

void HistoryWindow::Reload() {
    if (!m_history) {
        return;
    }
    // What the catalogue holds shows at once (a shared one may hold many uploads); the archives
    // of this data folder that it lacks are recorded next, and shown when there were any.
    ShowInterlocks();
    // A progress dialog appears only when recording takes a while (a first start).
    QProgressDialog progress(QStringLiteral("Recording the archives in the history..."), QString(),
                             0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The database work runs on the history's thread; this one shows it.
    const CatchUpResult caught = HistoryThread::Await(
        [this, report = ProgressShownBy(&progress)] { return m_history->CatchUp(false, report); });
    QStringList status;
    if (!m_history->notice().empty()) {
        status << Q(m_history->notice());
    }
    // The status lists the history's notice, then any error, each problem, and finally the number
    // of archives added.
    if (!caught.ok) {
        status << Q(caught.error);
    }
    for (const std::string& problem : caught.problems) {
        status << Q(problem);
    }
    if (caught.added > 0) {
        status << QStringLiteral("%1 archives recorded in the history.").arg(caught.added);
    }
    m_status->setText(status.join(QLatin1Char('\n')));
    // The catalogue is shown again only when the catch-up added archives.
    if (caught.added > 0) {
        ShowInterlocks();
    }
}

void HistoryWindow::ShowInterlocks() {
    // The current offset is asked for again, and the history may return another one.
    ShowPage(m_offset);
    ShowDue();
}

void HistoryWindow::ApplyFilter() {
    // A new search starts on the first page, since the old offset may lie past the end of the new
    // results.
    ShowPage(0);
}

void HistoryWindow::ShowPage(std::int64_t offset) {
    if (!m_history) {
        return;
    }
    InterlockQuery query;
    query.text = m_filter->text().trimmed().toStdString();
    // currentIndex is -1 when the box has no current entry; that is read as the first entry, Any
    // field.
    query.field =
        kSearchFields[static_cast<std::size_t>(std::max(0, m_searchField->currentIndex()))].first;
    query.offset = std::max<std::int64_t>(0, offset);
    const auto page =
        HistoryThread::Await([this, query] { return m_history->FindInterlocks(query); });
    // On failure the history's error is shown and the rows already shown stay.
    if (!page) {
        m_status->setText(Q(m_history->error()));
        return;
    }
    // The page's own offset is kept, as the history returned it, rather than the one asked for.
    m_offset = page->offset;
    m_total = page->total;
    // The selection is cleared before the rows are replaced, so ShowUploads at the end finds no
    // interlock chosen and empties the upload list.
    m_interlocks->clearSelection();
    m_interlocks->setRowCount(static_cast<int>(page->rows.size()));
    for (std::size_t i = 0; i < page->rows.size(); ++i) {
        const InterlockSummary& interlock = page->rows[i].summary;
        SetRow(m_interlocks, static_cast<int>(i),
               {Q(interlock.serialNo), QString::number(interlock.uploads),
                Q(LocalTimeText(interlock.lastUploadUtc, true)), Q(interlock.lastComparison),
                Q(page->rows[i].driver)});
    }
    m_interlocks->resizeColumnsToContents();
    // The English locale groups digits, so 12345 shows as 12,345.
    const QLocale english(QLocale::English);
    const auto number = [&](std::int64_t n) { return english.toString(static_cast<qlonglong>(n)); };
    const auto shown = static_cast<std::int64_t>(page->rows.size());
    // For example, offset 50, 25 rows and 120 in all give "Rows 51-75 of 120". No rows with a
    // nonzero total happens when the offset lies past the end.
    m_page->setText(
        page->rows.empty()
            ? (m_total == 0 ? QStringLiteral("No interlock found")
                            : QStringLiteral("No rows here; %1 in all").arg(number(m_total)))
            : QStringLiteral("Rows %1-%2 of %3")
                  .arg(number(m_offset + 1), number(m_offset + shown), number(m_total)));
    m_previous->setEnabled(m_offset > 0);
    // Next is enabled only while rows remain after this page.
    m_next->setEnabled(m_offset + shown < m_total);
    ShowUploads();
}

QString HistoryWindow::PageText() const {
    return m_page->text();
}

void HistoryWindow::ShowNextPage() {
    // This keeps the same limit as the Next button, so a stale click cannot go past the last row.
    if (m_offset + kInterlockPageSize < m_total) {
        ShowPage(m_offset + kInterlockPageSize);
    }
}

void HistoryWindow::ShowPreviousPage() {
    ShowPage(std::max<std::int64_t>(0, m_offset - kInterlockPageSize));
}

void HistoryWindow::ShowFirstPage() {
    ShowPage(0);
}

void HistoryWindow::ShowLastPage() {
    // This gives the offset of the last full or partial page. With 120 rows and pages of 50, (120
    // - 1) / 50 * 50 = 100, so rows 101-120 show; with 100 rows it gives 50, not 100.
    ShowPage(m_total == 0 ? 0 : (m_total - 1) / kInterlockPageSize * kInterlockPageSize);
}

void HistoryWindow::SetToday(std::optional<std::chrono::sys_days> today) {
    // A set day replaces the local date for the due list, and nullopt goes back to LocalToday.
    m_today = today;
    ShowDue();
}

void HistoryWindow::ShowDue() {
    if (!m_history) {
        return;
    }
    const auto facts = HistoryThread::Await([this] { return m_history->AllServiceFacts(); });
    // On failure the history's error is shown and the due table keeps its rows.
    if (!facts) {
        m_status->setText(Q(m_history->error()));
        return;
    }
    // The list holds the interlocks overdue on that day and those due within the spin box's number
    // of days.
    const TextRows table =
        DueTable(DueList(*facts, m_today.value_or(LocalToday()), m_dueWithin->value()));
    m_due->setRowCount(static_cast<int>(table.rows.size()));
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        QStringList cells;
        for (const std::string& cell : table.rows[row]) {
            cells << Q(cell);
        }
        SetRow(m_due, static_cast<int>(row), cells);
    }
    m_due->resizeColumnsToContents();
}

TextRows HistoryWindow::ShownTable() const {
    // Exports whichever tab is in front: index 1 is the due table, anything else the interlock
    // table.
    return TableRows(m_views->currentIndex() == 1 ? *m_due : *m_interlocks);
}

QString HistoryWindow::ExportShown(const QString& file) {
    // The file is replaced as a whole with the CSV text of the shown table.
    const ReplaceResult written =
        ReplaceFileWithBytes(std::filesystem::path(file.toStdString()), CsvText(ShownTable()));
    const QString said = written.ok()
                             ? QStringLiteral("Written to %1.").arg(file)
                             : QStringLiteral("Cannot write %1: %2").arg(file, Q(written.error));
    m_comparison->setText(said);
    // Returns an empty string on success and the message on failure; the message also goes to the
    // comparison label either way.
    return written.ok() ? QString() : said;
}

void HistoryWindow::ChooseExportFile() {
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export CSV"),
        Q((m_dataFolder / (m_views->currentIndex() == 1 ? "due.csv" : "interlocks.csv")).string()),
        QStringLiteral("CSV files (*.csv)"));
    // An empty name means the dialog was cancelled.
    if (!file.isEmpty()) {
        static_cast<void>(ExportShown(file));
    }
}

void HistoryWindow::ShowUploads() {
    const auto chosen = m_interlocks->selectedItems();
    // Both are cleared first, so no selection or a failed query leaves the upload list empty.
    m_shown.clear();
    m_packs.clear();
    if (!chosen.isEmpty()) {
        // The interlock table allows a single selection; column 0 of the chosen row holds the
        // serial number.
        const std::string serialNo =
            m_interlocks->item(chosen.front()->row(), 0)->text().toStdString();
        // Both queries run in one task on the history thread.
        auto [uploads, packs] = HistoryThread::Await([this, serialNo] {
            auto listed = m_history->Uploads(serialNo);
            return std::make_pair(std::move(listed), m_history->VisitPacks(serialNo));
        });
        if (uploads) {
            m_shown = std::move(*uploads);
        } else {
            m_status->setText(Q(m_history->error()));
        }
        // A failed pack query only leaves the Visit pack column empty; it sets no status.
        if (packs) {
            for (const VisitPackEntry& pack : *packs) {
                // One archive may have several visit packs, so the paths are gathered per archive
                // path.
                m_packs[pack.archivePath].push_back(pack.packPath);
            }
        }
    }
    const auto columns = HistoryColumns().subspan(kFirstUploadColumn);
    // Row i shows m_shown[i], and ChosenArchives maps selected rows back through this.
    m_uploads->setRowCount(static_cast<int>(m_shown.size()));
    for (std::size_t row = 0; row < m_shown.size(); ++row) {
        QStringList cells;
        for (const HistoryColumn& column : columns) {
            cells << Q(column.text(m_shown[row]));
        }
        QStringList packs;
        if (const auto found = m_packs.find(m_shown[row].archivePath); found != m_packs.end()) {
            for (const std::string& pack : found->second) {
                packs << Q(pack);
            }
        }
        cells << packs.join(QStringLiteral(", "));
        SetRow(m_uploads, static_cast<int>(row), cells);
    }
    m_uploads->resizeColumnsToContents();
}

std::vector<std::string> HistoryWindow::ChosenArchives() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_uploads->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The rows are sorted, so the list's order holds whatever order they were selected in.
    // CompareChosen takes the first as the newer.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> archives;
    for (const int row : rows) {
        archives.push_back(m_shown[static_cast<std::size_t>(row)].archivePath);
    }
    return archives;
}

void HistoryWindow::OpenChosen() {
    const auto chosen = ChosenArchives();
    if (chosen.size() != 1) {
        m_comparison->setText(QStringLiteral("Choose one upload to open."));
        return;
    }
    // Archive paths are relative to the data folder.
    emit openRequested(Q((m_dataFolder / chosen.front()).string()));
}

void HistoryWindow::CompareChosen() {
    std::vector<std::string> chosen = ChosenArchives();
    // One upload is compared with the one before it.
    if (chosen.size() == 1) {
        const auto at = std::find_if(m_shown.begin(), m_shown.end(), [&](const CatalogEntry& e) {
            return e.archivePath == chosen.front();
        });
        if (at + 1 < m_shown.end()) {
            chosen.push_back((at + 1)->archivePath);
        }
    }
    if (chosen.size() != 2) {
        m_comparison->setText(QStringLiteral("Choose two uploads of the interlock to compare."));
        return;
    }
    // The list is newest first: the second is the older.
    const PairComparison pair =
        HistoryThread::Await([this, chosen] { return m_history->Compare(chosen[1], chosen[0]); });
    m_differences->clear();
    for (const DifferenceLine& difference : pair.result.differences) {
        auto* item = new QListWidgetItem(Q(difference.text), m_differences);
        item->setToolTip(Q(difference.text));
        // Each difference is tied to the archive its line belongs to, so a double click opens the
        // right file.
        const std::string& archive = difference.inPrevious ? chosen[1] : chosen[0];
        item->setData(Qt::UserRole, Q((m_dataFolder / archive).string()));
        item->setData(Qt::UserRole + 1, difference.line);
        // The icon marks the items that name a line and so can be double-clicked.
        if (difference.line > 0) {
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        }
    }
    // The list is hidden when the comparison gave no differences.
    m_differences->setVisible(m_differences->count() > 0);
    QStringList lines;
    if (!pair.ok) {
        lines << Q(pair.error);
    } else {
        lines << QStringLiteral("%1 against %2: %3")
                     .arg(Q(chosen[0]), Q(chosen[1]), Q(pelmar41::ComparisonText(pair.result)));
    }
    for (const std::string& warning : pair.warnings) {
        lines << Q(warning);
    }
    m_comparison->setText(lines.join(QLatin1Char('\n')));
}

void HistoryWindow::ShowChosenInFileManager() {
    const auto chosen = ChosenArchives();
    if (chosen.empty()) {
        m_comparison->setText(QStringLiteral("Choose an upload to show its archive."));
        return;
    }
    // This opens the folder of the first chosen archive, not the file itself.
    m_openFolder(Q((m_dataFolder / chosen.front()).parent_path().string()));
}

std::string HistoryWindow::ChosenSerialNo() const {
    const auto chosen = m_interlocks->selectedItems();
    return chosen.isEmpty() ? std::string()
                            : m_interlocks->item(chosen.front()->row(), 0)->text().toStdString();
}

void HistoryWindow::EditClientDetails() {
    const std::string serialNo = ChosenSerialNo();
    // m_location is set only when the window got a valid location.
    if (!m_location || serialNo.empty()) {
        m_comparison->setText(QStringLiteral("Choose an interlock to edit its client's details."));
        return;
    }
    // The location and serial number are captured by value, because the task runs on the history
    // thread.
    const ClientDetailsRead read = HistoryThread::Await(
        [location = *m_location, serialNo] { return LoadClientDetails(location, serialNo); });
    if (!read.details) {
        m_status->setText(Q(read.error));
        return;
    }
    auto* dialog = new ClientDetailsDialog(Q(serialNo), *read.details, this);
    // open() returns at once; the outcome arrives through finished, where the dialog's fields are
    // read before the dialog is deleted on close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this,
            [this, dialog, serialNo, before = *read.details](int outcome) {
                KeepClientDetails(serialNo, outcome, before, dialog->Details());
            });
    m_clientDialog = dialog;
    dialog->open();
}

void HistoryWindow::KeepClientDetails(const std::string& serialNo, int outcome,
                                      const ClientDetails& before, const ClientDetails& details) {
    std::string error;
    // An empty error string from the store means success.
    if (outcome == ClientDetailsDialog::Save) {
        error = HistoryThread::Await([location = *m_location, serialNo, before, details] {
            return SaveClientDetails(location, serialNo, before, details);
        });
    } else if (outcome == ClientDetailsDialog::Delete) {
        error = HistoryThread::Await(
            [location = *m_location, serialNo] { return DeleteClientDetails(location, serialNo); });
    } else {
        // Cancel stores nothing and leaves the status as it was.
        return;
    }
    m_status->setText(
        !error.empty() ? Q(error)
        : outcome == ClientDetailsDialog::Save
            ? QStringLiteral("The client's details of %1 are kept.").arg(Q(serialNo))
            : QStringLiteral("The client's details of %1 are deleted; its uploads stay.")
                  .arg(Q(serialNo)));
}

void HistoryWindow::OpenChosenPack() {
    const auto chosen = ChosenArchives();
    // A pack opens only when exactly one upload is chosen and it has a pack; otherwise the search
    // yields end and the prompt appears.
    const auto packs = chosen.size() == 1 ? m_packs.find(chosen.front()) : m_packs.end();
    if (packs == m_packs.end()) {
        m_comparison->setText(QStringLiteral("Choose an upload with a visit pack to open it."));
        return;
    }
    // When an upload has several packs, the first one recorded is opened.
    const std::filesystem::path folder = m_dataFolder / packs->second.front();
    // The error_code overload keeps a failing check from throwing; the path is then treated as not
    // a file.
    std::error_code error;
    const std::filesystem::path pdf = folder / "visit.pdf";
    // visit.pdf goes to the pack opener when one is set. Otherwise the folder opener gets the PDF
    // if it exists, or else the pack's folder.
    if (std::filesystem::is_regular_file(pdf, error) && m_openPackPdf) {
        m_openPackPdf(Q(pdf.string()));
        return;
    }
    m_openFolder(Q((std::filesystem::is_regular_file(pdf, error) ? pdf : folder).string()));
}

} // namespace pelmar41
