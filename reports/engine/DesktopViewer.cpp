/*
 * Exports a workbook under a reserved temporary name, records it for removal at exit, and hands it
 * to a ViewerLaunch that works through the viewer list until one shows the file or all fail. A
 * launch still unsettled when ShowWorkbookOnDesktop returns goes to a LaunchWatch parented to the
 * application. Its socket notifier calls ViewerEnded whenever the running viewer's end descriptor
 * becomes readable, and it re-arms for each next viewer. RememberShown and RemoveShownWorkbooks
 * share one list under one mutex, while RemoveStaleWorkbooks finds leftovers on disk by the name
 * pattern QTemporaryFile made.
 */
#include "reports/engine/DesktopViewer.h"

#include "platform/FileSystemCalls.h"
#include "platform/SessionProcess.h"
#include "reports/engine/XlsxExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace pelmar41 {
namespace {

struct Viewer {
    std::string_view program;
    bool asNewDocument; // "-n": LibreOffice opens the file as a template, a new untitled document
};
constexpr std::array kViewers = {
    Viewer{"soffice", true},
    Viewer{"libreoffice", true},
    Viewer{"xdg-open", false},
};

// The most of a viewer's standard error that is read for the message.
constexpr std::size_t kErrorTailBytes = 4096;
// The longest last line kept in a message; a longer one is cut and "..." is appended.
constexpr std::size_t kErrorLineLength = 200;

// The last line a viewer wrote, printable, cut to a message's length.
std::string LastLine(std::string text) {
    // Trailing line ends and spaces go first, so "oops\n\n" yields "oops" rather than an empty
    // last line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    // The text after the last CR or LF, or all of it when there is none.
    const std::size_t start = text.find_last_of("\r\n");
    std::string line = start == std::string::npos ? text : text.substr(start + 1);
    // Control characters and DEL become '?', so the quoted line stays one printable line inside
    // the message.
    std::replace_if(
        line.begin(), line.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    // A line of 250 characters becomes its first 200 plus "...", 203 in all.
    if (line.size() > kErrorLineLength) {
        line.resize(kErrorLineLength);
        line += "...";
    }
    return line;
}

std::mutex g_shownLock;

std::vector<std::string>& ShownFiles() {
    static std::vector<std::string> files;
    return files;
}

void RememberShown(const std::string& path) {
    const std::lock_guard guard(g_shownLock);
    ShownFiles().push_back(path);
}

// "<baseName>-XXXXXX.xlsx", X a letter or digit, as QTemporaryFile makes it.
bool IsShownWorkbookName(std::string_view name, std::string_view baseName) {
    constexpr std::string_view kExtension = ".xlsx";
    constexpr std::size_t kRandom = 6;
    // Length first: for baseName "report" only a name of 6 + 1 + 6 + 5 = 18 characters can match,
    // such as "report-a1B2c3.xlsx".
    if (name.size() != baseName.size() + 1 + kRandom + kExtension.size() ||
        !name.starts_with(baseName) || name[baseName.size()] != '-' ||
        !name.ends_with(kExtension)) {
        return false;
    }
    const std::string_view random = name.substr(baseName.size() + 1, kRandom);
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

} // namespace

ShowResult ShowWorkbookOnDesktop(const WorkbookModel& workbook, const std::string& workFolder,
                                 std::string_view baseName, ViewerEnded whenNotShown) {
    ShowResult result;
    const QDir folder(QString::fromStdString(workFolder));
    QTemporaryFile reserved(folder.filePath(
        QString::fromUtf8(baseName.data(), static_cast<qsizetype>(baseName.size())) +
        QStringLiteral("-XXXXXX.xlsx")));
    // Without this, closing or destroying `reserved` would delete the very name the workbook is
    // written to.
    reserved.setAutoRemove(false);
    if (!reserved.open()) {
        result.error = "cannot create a file in \"" + workFolder +
                       "\": " + reserved.errorString().toStdString();
        return result;
    }
    const QString path = reserved.fileName();
    reserved.close();
    // The reserved name is not opened again: the workbook replaces it whole (WriteWorkbookFile).
    if (const ExportResult exported = WriteWorkbookFile(workbook, path.toStdString());
        !exported.ok()) {
        // A failed export leaves no file behind, and its path is not remembered.
        QFile::remove(path);
        result.error = exported.error;
        return result;
    }
    result.path = path.toStdString();
    // Remembered before any viewer starts, so the file is removed at exit whether or not it is
    // shown.
    RememberShown(result.path);
    auto launch = std::make_unique<ViewerLaunch>(result.path);
    // Settled and not shown at once means no viewer could be started; result.path still names the
    // exported file.
    if (launch->Settled() && !launch->Outcome().shown) {
        result.error = launch->Outcome().problem;
        return result;
    }
    // Counts as shown while a viewer still runs; a later failure reaches the caller only through
    // whenNotShown.
    result.shown = true;
    if (!launch->Settled()) {
        WatchViewerLaunch(std::move(launch), std::move(whenNotShown));
    }
    return result;
}

ViewerLaunch::ViewerLaunch(std::string path) : m_path(std::move(path)) {
    // Set before any viewer starts, so every outcome, success or failure, names the file.
    m_outcome.path = m_path;
    StartNext();
}

ViewerLaunch::~ViewerLaunch() = default;

int ViewerLaunch::EndDescriptor() const {
    return m_settled || !m_process ? -1 : m_process->EndDescriptor();
}

void ViewerLaunch::StartNext() {
    // A viewer not installed is skipped without a problem; one that fails to start adds a problem
    // and the loop goes on. m_next is advanced before Start, which reads that viewer back through
    // m_next - 1.
    while (m_next < kViewers.size()) {
        const Viewer& viewer = kViewers[m_next++];
        const std::string program(viewer.program);
        const QString executable = QStandardPaths::findExecutable(QString::fromStdString(program));
        if (executable.isEmpty()) {
            continue;
        }
        m_anyInstalled = true;
        if (Start(program, executable.toStdString())) {
            return;
        }
    }
    m_settled = true;
    m_outcome.shown = false;
    // With nothing installed there is one message; otherwise the problems are joined with "; ",
    // such as "cannot start soffice: ...; xdg-open ended with exit status 4".
    if (!m_anyInstalled) {
        m_outcome.problem = "no spreadsheet application was found to show \"" + m_path + "\"";
        return;
    }
    for (const std::string& problem : m_problems) {
        m_outcome.problem += (m_outcome.problem.empty() ? "" : "; ") + problem;
    }
}

bool ViewerLaunch::Start(const std::string& program, const std::string& executable) {
    // Relies on StartNext having already advanced m_next past this viewer.
    const bool newDocument = kViewers[m_next - 1].asNewDocument;
    std::vector<std::string> arguments = {program};
    if (newDocument) {
        arguments.emplace_back("-n");
    }
    arguments.push_back(m_path);
    // A session of its own: the viewer stays when the program (or its terminal) goes.
    auto process = std::make_unique<SessionProcess>(executable, arguments,
                                                    std::filesystem::path(m_path).parent_path());
    // A nonzero startError is an errno value, turned into words by strerror.
    if (const int error = process->startError(); error != 0) {
        m_problems.push_back("cannot start " + program + ": " + std::strerror(error));
        return false;
    }
    m_process = std::move(process);
    m_running = program;
    if (m_process->EndDescriptor() < 0) {
        // Nothing to watch its end with: take it as shown, as a started viewer is.
        m_settled = true;
        m_outcome.shown = true;
    }
    return true;
}

void ViewerLaunch::ViewerEnded() {
    if (m_settled) {
        return;
    }
    // The descriptor may be readable before the end can be taken; the launch then stays unsettled
    // and LaunchWatch re-arms.
    const std::optional<ProcessEnd> end = m_process->TakeEnd();
    if (!end) {
        return; // not yet
    }
    // Only a normal exit with status 0 settles the launch as shown.
    if (end->how == ProcessEnd::How::Exited && end->code == 0) {
        m_settled = true;
        m_outcome.shown = true;
        return;
    }
    std::string problem = m_running;
    if (end->how == ProcessEnd::How::Unknown) {
        problem += " ended, and its exit status is unknown";
    } else if (end->how == ProcessEnd::How::Signalled) {
        problem += " was ended by signal " + std::to_string(end->code);
    } else {
        problem += " ended with exit status " + std::to_string(end->code);
    }
    // Read before m_process is reset below, since the tail comes from that process.
    if (const std::string said = ErrorTail(); !said.empty()) {
        problem += " (\"" + said + "\")";
    }
    m_problems.push_back(std::move(problem));
    m_process.reset();
    // Tries the remaining viewers; when none is left, the launch settles as not shown with all
    // problems.
    StartNext();
}

std::string ViewerLaunch::ErrorTail() const {
    const std::string said = m_process ? m_process->ErrorTail(kErrorTailBytes) : std::string();
    return said.empty() ? said : LastLine(said);
}

namespace {

// Keeps a launch with the application until it settles; gone with the application otherwise
// (the viewer itself runs on).
class LaunchWatch final : public QObject {
public:
    // Parented to the application, so an unsettled watch and its launch are deleted when the
    // application goes.
    LaunchWatch(std::unique_ptr<ViewerLaunch> launch, ViewerEnded whenEnded)
        : QObject(QCoreApplication::instance()), m_launch(std::move(launch)),
          m_whenEnded(std::move(whenEnded)) {
        ++Count();
        Arm();
    }
    ~LaunchWatch() override { --Count(); }
    LaunchWatch(const LaunchWatch&) = delete;
    LaunchWatch& operator=(const LaunchWatch&) = delete;

    static std::size_t& Count() {
        static std::size_t count = 0;
        return count;
    }

private:
    // A notifier for the viewer running now (the one before goes once its signal is handled).
    void Arm() {
        // The old notifier is disabled and deleted later, not at once, because Arm runs inside
        // that notifier's own activated handler.
        if (m_notifier != nullptr) {
            m_notifier->setEnabled(false);
            m_notifier->deleteLater();
        }
        m_notifier = new QSocketNotifier(m_launch->EndDescriptor(), QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            m_launch->ViewerEnded();
            // Still unsettled: either the end was not yet taken or the next viewer started, so a
            // notifier goes on the current descriptor.
            if (!m_launch->Settled()) {
                Arm();
                return;
            }
            // Settled: whenEnded runs only for a failure, then deleteLater removes the watch and
            // with it the launch.
            m_notifier->setEnabled(false);
            if (!m_launch->Outcome().shown && m_whenEnded) {
                m_whenEnded(m_launch->Outcome());
            }
            deleteLater();
        });
    }

    std::unique_ptr<ViewerLaunch> m_launch;
    ViewerEnded m_whenEnded;
    QSocketNotifier* m_notifier = nullptr; // a child of this watch
};

} // namespace

void WatchViewerLaunch(std::unique_ptr<ViewerLaunch> launch, ViewerEnded whenEnded) {
    // In both cases the launch is destroyed here as the unique_ptr goes out of scope.
    if (QCoreApplication::instance() == nullptr || launch->Settled()) {
        return;
    }
    // Owned by the application from here on (its child), and deleted when the launch settles.
    static_cast<void>(new LaunchWatch(std::move(launch), std::move(whenEnded)));
}

std::size_t WatchedViewerLaunches() {
    return LaunchWatch::Count();
}

void RemoveShownWorkbooks() {
    const std::lock_guard guard(g_shownLock);
    for (const std::string& path : ShownFiles()) {
        // A file that cannot be removed is passed over; the list is cleared in any case.
        std::error_code error;
        std::filesystem::remove(path, error);
    }
    ShownFiles().clear();
}

int RemoveStaleWorkbooks(const std::string& workFolder, std::span<const std::string_view> baseNames,
                         std::chrono::system_clock::time_point before) {
    std::error_code error;
    int removed = 0;
    // With the error_code overload, a folder that cannot be read yields no entries, and 0 is
    // returned.
    for (const auto& entry : std::filesystem::directory_iterator(workFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::none_of(baseNames.begin(), baseNames.end(), [&name](std::string_view base) {
                return IsShownWorkbookName(name, base);
            })) {
            continue;
        }
        // Only names of the pattern get here; RemoveOwnFileChangedBefore decides on owner, file
        // type and age.
        if (RemoveOwnFileChangedBefore(entry.path(), before)) {
            ++removed;
        }
    }
    return removed;
}

} // namespace pelmar41
