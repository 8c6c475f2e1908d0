// A workbook file is never written through a link that someone who may write to the output folder
// swaps in while it is made: a watcher (inotify) replaces every new name that appears in the
// folder by a link to a victim file the moment it appears, as a hostile user of a shared folder
// would; the victim stays as it was.
#include "reports/engine/XlsxExport.h"
#include "tests/TestFiles.h"

#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

// Replaces each name created in the folder (but the target's) by a link to victim, until it goes.
class LinkSwapper {
public:
    LinkSwapper(const fs::path& folder, std::string targetName, const fs::path& victim)
        : m_notify(::inotify_init1(IN_CLOEXEC)) {
        ::inotify_add_watch(m_notify, folder.c_str(), IN_CREATE | IN_MOVED_TO);
        if (::pipe(m_stop) != 0) {
            m_stop[0] = m_stop[1] = -1;
        }
        m_thread = std::thread([this, folder, targetName = std::move(targetName), victim] {
            alignas(inotify_event) char buffer[4096];
            int swap = 0;
            for (;;) {
                pollfd waits[2] = {{m_notify, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
                if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) {
                    return;
                }
                const ssize_t got = ::read(m_notify, buffer, sizeof buffer);
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    const std::string name = event->len > 0 ? event->name : "";
                    if (name.empty() || name == targetName || name.starts_with("swap-") ||
                        (event->mask & IN_CREATE) == 0) {
                        continue;
                    }
                    const fs::path link = folder / ("swap-" + std::to_string(swap++));
                    std::error_code ignored;
                    fs::create_symlink(victim, link, ignored);
                    if (::rename(link.c_str(), (folder / name).c_str()) == 0) {
                        m_swapped.fetch_add(1);
                    } else {
                        fs::remove(link, ignored);
                    }
                }
            }
        });
    }
    ~LinkSwapper() {
        if (m_stop[1] >= 0) {
            ::write(m_stop[1], "x", 1);
        }
        m_thread.join();
        ::close(m_notify);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

    int Swapped() const { return m_swapped.load(); }

private:
    int m_notify;
    int m_stop[2] = {-1, -1};
    std::atomic<int> m_swapped{0};
    std::thread m_thread;
};

TEST(WorkbookFileRaceTest, ALinkSwappedInWhileTheWorkbookIsMadeIsNeverWrittenThrough) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = fs::path(dir.path().toStdString()) / "shared";
    const fs::path victim = fs::path(dir.path().toStdString()) / "victim.txt";
    fs::create_directories(folder);
    test::WriteFile(victim, "the victim's own data");
    WorkbookModel workbook({{"Sheet1", SheetLayout{}}});
    workbook.Sheet(1)->SetText({1, 1}, "report");
    const fs::path target = folder / "report.xlsx";
    {
        const LinkSwapper swapper(folder, target.filename().string(), victim);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const ExportResult result = WriteWorkbookFile(workbook, target.string());
            // The swap may come after the file was written, and the target is then the link.
            if (result.ok() && !fs::is_symlink(target)) {
                EXPECT_EQ(test::ReadFile(target).substr(0, 2), "PK");
            }
        }
    }
    EXPECT_EQ(test::ReadFile(victim), "the victim's own data");
}

} // namespace
} // namespace pelmar41
