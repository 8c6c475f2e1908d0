// Com > History...: the interlocks in the catalogue and, for the chosen one, its uploads newest
// first with the pack of each service visit. An upload opens in the main view, two uploads are
// compared, an archive is shown in the file manager, a visit's pack is opened. A thin window over
// UploadHistory.
#pragma once

#include "history/catalogue/ServiceDue.h"
#include "history/catalogue/TableText.h"
#include "history/catalogue/UploadHistory.h"
#include "history/ui/ClientDetailsDialog.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace pelmar41 {

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // location: where the catalogue is, or why it cannot be used.
    HistoryWindow(std::variant<HistoryLocation, std::string> location,
                  std::filesystem::path dataFolder, CompareHook compare, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Records the archives the catalogue lacks (with a progress dialog) and lists the interlocks.
    void Reload();

    // How a folder is shown in the file manager (tests hand in their own).
    void SetFolderOpener(std::function<void(const QString& folder)> opener);
    // How a pack's visit.pdf is shown (the program's own viewer, handed in by the main window);
    // without one it goes to the folder opener.
    void SetPackOpener(std::function<void(const QString& pdf)> opener);

    QTableWidget* Interlocks() const { return m_interlocks; }
    QTableWidget* Uploads() const { return m_uploads; }
    // Finds interlocks by the text typed, in the field chosen beside it (any of them at first).
    QLineEdit* Filter() const { return m_filter; }
    QComboBox* FindIn() const { return m_searchField; }
    // The interlocks come a page at a time: "Rows 201-400 of 1,234".
    QString PageText() const;
    void ShowNextPage();
    void ShowPreviousPage();
    void ShowFirstPage();
    void ShowLastPage();
    // The Due view: the interlocks overdue or due within the days chosen, the most overdue first.
    QTabWidget* Views() const { return m_views; }
    QTableWidget* Due() const { return m_due; }
    QSpinBox* DueWithin() const { return m_dueWithin; }
    // The day the Due view is worked out for (today when none is set).
    void SetToday(std::optional<std::chrono::sys_days> today);
    // Writes what the current view shows (the page of interlocks, or the due list) as CSV;
    // returns what went wrong ("" when it is written).
    QString ExportShown(const QString& file);
    QString StatusText() const;
    QString ComparisonText() const;
    // The records the last Compare found missing, changed, inserted or dated back, one an item;
    // double-clicking one asks for its record (recordRequested).
    QListWidget* Differences() const { return m_differences; }

    void OpenChosen();
    void CompareChosen();
    void ShowChosenInFileManager();
    // The chosen interlock's client details in a window-modal dialog: saved or deleted when it
    // ends. ClientDialog() is the open dialog (null when none is).
    void EditClientDetails();
    ClientDetailsDialog* ClientDialog() const { return m_clientDialog; }
    // Opens the visit.pdf of the chosen upload's newest visit pack (its folder when the pack has
    // no PDF) with the folder opener.
    void OpenChosenPack();

signals:
    // The absolute path of an archive to open in the main view, as Ctrl+O opens a log.
    void openRequested(const QString& file);
    // A record a comparison named: the absolute path of its upload's archive and its line there.
    void recordRequested(const QString& file, int line);

private:
    void ShowInterlocks();
    void ShowUploads();
    void ApplyFilter();
    void ShowPage(std::int64_t offset);
    void ShowDue();
    void ChooseExportFile();
    TextRows ShownTable() const;
    std::vector<std::string> ChosenArchives() const; // newest first
    std::string ChosenSerialNo() const;              // "" when no interlock is chosen
    void KeepClientDetails(const std::string& serialNo, int outcome, const ClientDetails& before,
                           const ClientDetails& details);

    std::unique_ptr<UploadHistory> m_history;
    std::optional<HistoryLocation> m_location; // where the client's details are kept
    QPointer<ClientDetailsDialog> m_clientDialog;
    QPushButton* m_client = nullptr;
    std::filesystem::path m_dataFolder;
    std::function<void(const QString&)> m_openFolder;
    std::function<void(const QString&)> m_openPackPdf;
    std::vector<CatalogEntry> m_shown;                       // the uploads in m_uploads, row by row
    std::map<std::string, std::vector<std::string>> m_packs; // archive -> its packs, newest first
    QLineEdit* m_filter = nullptr;
    QComboBox* m_searchField = nullptr;
    QLabel* m_page = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    std::int64_t m_offset = 0;
    std::int64_t m_total = 0;
    QTabWidget* m_views = nullptr;
    QTableWidget* m_due = nullptr;
    QSpinBox* m_dueWithin = nullptr;
    std::optional<std::chrono::sys_days> m_today;
    QTableWidget* m_interlocks = nullptr;
    QTableWidget* m_uploads = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_comparison = nullptr;
    QListWidget* m_differences = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_show = nullptr;
    QPushButton* m_openPack = nullptr;
};

} // namespace pelmar41
