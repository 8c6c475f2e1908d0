#include "reports/engine/DesktopViewer.h"

#include "reports/engine/XlsxExport.h"
#include "platform/PosixFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
constexpr off_t kErrorTailBytes = 4096;
constexpr std::size_t kErrorLineLength = 200;

// An unnamed file beside the report for a viewer's standard error, else /dev/null.
int OpenErrorFile(const std::string& reportPath) {
    const std::string folder = std::filesystem::path(reportPath).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    return fd >= 0 ? fd : ::open("/dev/null", O_RDWR | O_CLOEXEC);
}

// The last line a viewer wrote, printable, cut to a message's length.
std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    const std::size_t start = text.find_last_of("\r\n");
    std::string line = start == std::string::npos ? text : text.substr(start + 1);
    std::replace_if(
        line.begin(), line.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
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
        QFile::remove(path);
        result.error = exported.error;
        return result;
    }
    result.path = path.toStdString();
    RememberShown(result.path);
    auto launch = std::make_unique<ViewerLaunch>(result.path);
    if (launch->Settled() && !launch->Outcome().shown) {
        result.error = launch->Outcome().problem;
        return result;
    }
    result.shown = true;
    if (!launch->Settled()) {
        WatchViewerLaunch(std::move(launch), std::move(whenNotShown));
    }
    return result;
}

ViewerLaunch::ViewerLaunch(std::string path) : m_path(std::move(path)) {
    m_outcome.path = m_path;
    StartNext();
}

ViewerLaunch::~ViewerLaunch() = default;

int ViewerLaunch::EndDescriptor() const {
    return m_settled || !m_pidDescriptor ? -1 : m_pidDescriptor->Get();
}

void ViewerLaunch::StartNext() {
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
    if (!m_anyInstalled) {
        m_outcome.problem = "no spreadsheet application was found to show \"" + m_path + "\"";
        return;
    }
    for (const std::string& problem : m_problems) {
        m_outcome.problem += (m_outcome.problem.empty() ? "" : "; ") + problem;
    }
}

bool ViewerLaunch::Start(const std::string& program, const std::string& executable) {
    const bool newDocument = kViewers[m_next - 1].asNewDocument;
    std::vector<std::string> arguments = {program};
    if (newDocument) {
        arguments.emplace_back("-n");
    }
    arguments.push_back(m_path);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    m_errors = std::make_unique<FileDescriptor>(OpenErrorFile(m_path));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (m_errors->Get() >= 0) {
        posix_spawn_file_actions_adddup2(&actions, m_errors->Get(), STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the viewer stays when the program (or its terminal) goes.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int error =
        posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        m_problems.push_back("cannot start " + program + ": " + std::strerror(error));
        return false;
    }
    m_pid = pid;
    m_running = program;
    m_pidDescriptor =
        std::make_unique<FileDescriptor>(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (m_pidDescriptor->Get() < 0) {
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
    int status = 0;
    const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR)) {
        return; // not yet
    }
    m_pidDescriptor.reset();
    if (ended == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        m_settled = true;
        m_outcome.shown = true;
        return;
    }
    std::string problem = m_running;
    if (ended != m_pid) {
        problem += " ended, and its exit status is unknown";
    } else if (WIFSIGNALED(status)) {
        problem += " was ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        problem += " ended with exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (const std::string said = ErrorTail(); !said.empty()) {
        problem += " (\"" + said + "\")";
    }
    m_problems.push_back(std::move(problem));
    m_errors.reset();
    StartNext();
}

std::string ViewerLaunch::ErrorTail() const {
    if (!m_errors || m_errors->Get() < 0) {
        return {};
    }
    struct stat info {};
    if (::fstat(m_errors->Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        return {};
    }
    const off_t start = std::max<off_t>(0, info.st_size - kErrorTailBytes);
    std::string text(static_cast<std::size_t>(info.st_size - start), '\0');
    const ssize_t got = ::pread(m_errors->Get(), text.data(), text.size(), start);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return LastLine(std::move(text));
}

namespace {

// Keeps a launch with the application until it settles; gone with the application otherwise
// (the viewer itself runs on).
class LaunchWatch final : public QObject {
public:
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
        if (m_notifier != nullptr) {
            m_notifier->setEnabled(false);
            m_notifier->deleteLater();
        }
        m_notifier = new QSocketNotifier(m_launch->EndDescriptor(), QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            m_launch->ViewerEnded();
            if (!m_launch->Settled()) {
                Arm();
                return;
            }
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
        ::unlink(path.c_str());
    }
    ShownFiles().clear();
}

int RemoveStaleWorkbooks(const std::string& workFolder, std::span<const std::string_view> baseNames,
                         std::chrono::system_clock::time_point before) {
    const auto limit = std::chrono::system_clock::to_time_t(before);
    std::error_code error;
    int removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(workFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::none_of(baseNames.begin(), baseNames.end(), [&name](std::string_view base) {
                return IsShownWorkbookName(name, base);
            })) {
            continue;
        }
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::getuid() && info.st_mtime < limit &&
            ::unlink(entry.path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace pelmar41
