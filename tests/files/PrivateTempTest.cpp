// Private temporary files: what an interruption leaves (nothing, and no helper program running),
// and which left-overs of a killed program a later start removes.
#include "platform/PrivateTemp.h"

#include "tests/TestFiles.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::FileNames;
using test::WriteFile;

// Reads one number the child wrote to the pipe (blocks until it is there).
pid_t ReadPid(int fd) {
    pid_t pid = -1;
    return ::read(fd, &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid) ? pid : -1;
}

// A process that holds a private folder with files in it, a named temporary file and a helper
// program in its own process group; it tells the test the helper's id once all of them exist.
[[noreturn]] void HoldTemporaries(const fs::path& folder, int report) {
    CleanUpOnInterruption();
    const PrivateFolder work(TempUse::Report, folder);
    fs::create_directories(work.path() / "profile" / "user");
    WriteFile(work.path() / "profile" / "user" / "settings.xcu", "<items/>");
    WriteFile(work.path() / "report.xlsx", "workbook");
    WriteFile(folder / ".report.xlsx-abcdef", "half a report");
    const RemovedOnInterruption named(folder / ".report.xlsx-abcdef");
    const pid_t helper = ::fork();
    if (helper == 0) {
        ::setpgid(0, 0);
        for (;;) {
            ::pause();
        }
    }
    ::setpgid(helper, helper);
    const ProcessGroupEnder ender(helper);
    ::write(report, &helper, sizeof helper);
    for (;;) {
        ::pause();
    }
}

TEST(PrivateTemp, AnInterruptionRemovesTheTemporariesAndEndsTheHelpers) {
    // The helper is orphaned when its parent dies: it is reparented to this test, which can then
    // see how it ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            ::close(pipe[0]);
            HoldTemporaries(folder, pipe[1]);
        }
        ::close(pipe[1]);
        const pid_t helper = ReadPid(pipe[0]);
        ::close(pipe[0]);
        ASSERT_GT(helper, 0);
        EXPECT_EQ(FileNames(folder).size(), 2U); // the private folder and the named file

        ASSERT_EQ(::kill(holder, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal); // ended by the signal
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{});
        // A helper left running is a failure (ended here after a minute, not waited on for good).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (::waitpid(helper, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(helper, SIGKILL);
                ::waitpid(helper, &status, 0);
                ADD_FAILURE() << "the helper program outlived the interruption";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
}

TEST(PrivateTemp, AFolderGoesWithEverythingInItWhenItsOwnerGoes) {
    QTemporaryDir dir;
    const fs::path parent = dir.path().toStdString();
    fs::path made;
    {
        const PrivateFolder work(TempUse::Report, parent);
        ASSERT_TRUE(work.ok()) << work.error();
        made = work.path();
        EXPECT_EQ(made.parent_path(), parent);
        EXPECT_TRUE(made.filename().string().starts_with("pelmar41-report-"));
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
        fs::create_directories(made / "a" / "b");
        WriteFile(made / "a" / "b" / "c.txt", "c");
        fs::create_symlink(parent, made / "a" / "link-out");
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_directory(parent)); // a link inside was removed, not followed
}

// Only this program's left-overs a day old go; a running program's fresh ones and other programs'
// files stay, and a link is not followed.
TEST(PrivateTemp, TheNextStartRemovesLeftOversADayOld) {
    QTemporaryDir dir;
    const fs::path tmp = dir.path().toStdString();
    const fs::path victim = tmp / "victim";
    fs::create_directories(victim);
    WriteFile(victim / "keep.txt", "keep");
    struct Entry {
        std::string name;
        bool folder;
        bool old;
        bool removed;
    };
    const Entry entries[] = {
        {"pelmar41-report-OLD123", true, true, true}, {"pelmar41-xlsx-NEW123", true, false, false},
        {"pelmar41-xlsx-OLDabc", false, true, true},  {"other-program-OLD123", true, true, false},
        {"pelmar41-notes-OLD123", true, true, false}, // not a name the program gives
    };
    const time_t twoDaysAgo = ::time(nullptr) - 2 * 24 * 3600;
    for (const Entry& entry : entries) {
        const fs::path path = tmp / entry.name;
        if (entry.folder) {
            fs::create_directories(path / "user");
            WriteFile(path / "user" / "x", "x");
        } else {
            WriteFile(path, "x");
        }
        if (entry.old) {
            const utimbuf times{twoDaysAgo, twoDaysAgo};
            ASSERT_EQ(::utime(path.c_str(), &times), 0);
        }
    }
    fs::create_symlink(victim, tmp / "pelmar41-report-LINKED");
    const timespec old[2] = {{twoDaysAgo, 0}, {twoDaysAgo, 0}};
    ::utimensat(AT_FDCWD, (tmp / "pelmar41-report-LINKED").c_str(), old, AT_SYMLINK_NOFOLLOW);

    ::setenv("TMPDIR", tmp.c_str(), 1);
    RemoveStaleTemporaries();
    ::unsetenv("TMPDIR");
    for (const Entry& entry : entries) {
        EXPECT_EQ(fs::exists(tmp / entry.name), !entry.removed) << entry.name;
    }
    EXPECT_EQ(test::ReadFile(victim / "keep.txt"), "keep");
}

} // namespace
} // namespace pelmar41
