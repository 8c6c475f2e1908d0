// Writing a file whole or not at all: what is at the target before and after each kind of write.
#include "reports/engine/ReplaceFile.h"

#include "tests/TestFiles.h"

#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

using test::FileNames;
using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// The writer of the new contents; fails with reason when it is not empty, after writing part.
FileWriter Writer(std::string contents, std::string reason = {}) {
    // The lambda owns its own copies of both strings, so the writer stays valid after Writer
    // returns. On failure it writes only the first half of the contents: "new report" (10
    // characters) becomes "new r". This leaves a half-written temporary for ReplaceFile to deal
    // with.
    return [contents = std::move(contents), reason = std::move(reason)](const fs::path& temp) {
        WriteFile(temp, reason.empty() ? contents : contents.substr(0, contents.size() / 2));
        // ReplaceFile reads the returned string as the writer's verdict. Empty means success, and
        // any other text comes back unchanged as result.error, which the tests compare with the
        // reason.
        return reason;
    };
}

// Each test gets a fresh temporary directory with two sibling folders: "out" holds the target, and
// "elsewhere" holds the files a link may point at. Listing "out" then shows only what ReplaceFile
// left there.
class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = fs::path(dir.path().toStdString()) / "out";
        outside = fs::path(dir.path().toStdString()) / "elsewhere";
        fs::create_directories(folder);
        fs::create_directories(outside);
        // The target itself is not created here; each test decides whether it is absent, a file, a
        // link or a directory.
        target = folder / "report.xlsx";
    }

    QTemporaryDir dir;
    fs::path folder;
    fs::path outside;
    fs::path target;
};

TEST_F(ReplaceFileTest, ATargetIsReplacedOnlyByACompleteFile) {
    struct Case {
        const char* name;
        bool existed;
        std::string failure; // the writer's, empty when it succeeds
    };
    const Case cases[] = {
        {"new file", false, ""},
        {"replaced", true, ""},
        {"writer fails on a new file", false, "disk full"},
        {"writer fails over an old file", true, "disk full"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // One target serves every case, so each pass first removes what the previous case left;
        // fs::remove does nothing when the path is absent.
        fs::remove(target);
        if (test.existed) {
            WriteFile(target, "old report");
            // The old file gets mode 0640 rather than the usual default, so the final check can
            // tell whether replacing kept the old file's permissions.
            fs::permissions(target,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        const ReplaceResult result = ReplaceFile(target, Writer("new report", test.failure));
        EXPECT_EQ(result.error, test.failure);
        // There are three outcomes: success leaves the new contents, a failure over an old file
        // leaves the old contents, and a failure with nothing there before still leaves nothing.
        if (test.failure.empty()) {
            EXPECT_EQ(ReadFile(target), "new report");
        } else if (test.existed) {
            EXPECT_EQ(ReadFile(target), "old report");
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        // Nothing else is left in the folder.
        EXPECT_EQ(FileNames(folder), test.existed || test.failure.empty()
                                         ? std::vector<std::string>{"report.xlsx"}
                                         : std::vector<std::string>{});
        if (test.existed) { // the permissions of the file it replaces
            EXPECT_EQ(fs::status(target).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
    }
}

// The writer checks the file it is handed: it must already exist and be empty. Otherwise it
// returns "not empty", which makes result.ok() false and is printed by the ASSERT.
TEST_F(ReplaceFileTest, TheWriterFillsAnEmptyFileBesideTheTarget) {
    fs::path seen;
    const ReplaceResult result = ReplaceFile(target, [&seen](const fs::path& temp) {
        seen = temp;
        return fs::file_size(temp) == 0 ? std::string() : std::string("not empty");
    });
    ASSERT_TRUE(result.ok()) << result.error;
    // The temporary is checked against the target's own folder, so a temporary made anywhere else
    // would fail here.
    EXPECT_EQ(seen.parent_path(), folder);
    EXPECT_NE(seen, target);
    // A new file gets the permissions of any new file: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat written {};
    ASSERT_EQ(::stat(target.c_str(), &written), 0);
    // Masking st_mode with 0777 drops the file-type bits, so only the permission bits are
    // compared.
    EXPECT_EQ(written.st_mode & 0777, 0666 & ~mask);
}

// A link at the target is replaced itself; the file it names, in this folder or elsewhere, is
// never touched (nor created, for a dangling link).
TEST_F(ReplaceFileTest, ALinkAtTheTargetIsReplacedNotFollowed) {
    // named is a real file outside the folder; dangling is never created, so a link to it points
    // at nothing.
    const fs::path named = outside / "client.xlsx";
    const fs::path dangling = outside / "missing.xlsx";
    for (const fs::path& pointee : {named, dangling}) {
        SCOPED_TRACE(pointee.string());
        fs::remove(target);
        // named is rewritten on every pass, so the check that it is unchanged means the same thing
        // for both links.
        WriteFile(named, "someone else's file");
        fs::create_symlink(pointee, target);
        // The failure runs first: the link must survive it. The success then replaces the link
        // itself with a regular file, which is why is_symlink is expected only while failure is
        // non-empty.
        for (const std::string failure : {"disk full", ""}) {
            const ReplaceResult result = ReplaceFile(target, Writer("new report", failure));
            EXPECT_EQ(result.error, failure);
            EXPECT_EQ(fs::is_symlink(target), !failure.empty());
            EXPECT_EQ(ReadFile(named), "someone else's file");
            // Writing through the dangling link would have created this file.
            EXPECT_FALSE(fs::exists(dangling));
        }
        // The inner loop ends with the successful write, so target is now a plain file holding the
        // new report.
        EXPECT_EQ(ReadFile(target), "new report");
    }
}

TEST_F(ReplaceFileTest, ATargetThatCannotBeAFileIsAnErrorThatLeavesNothing) {
    // The target becomes a directory with something inside it. Overwriting it would lose content,
    // and the folder listing can show it was left alone.
    fs::create_directories(target / "inside");
    struct Case {
        fs::path target;
        std::string error;
    };
    // Three targets that cannot become a file: an existing directory, a name inside a folder that
    // does not exist, and "..", which names no file.
    const Case cases[] = {
        {target, "Is a directory"},
        {folder / "missing" / "report.xlsx", "No such file or directory"},
        {folder / "..", "not a file name"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.target.string());
        EXPECT_EQ(ReplaceFile(test.target, Writer("new report")).error, test.error);
        // After each case the folder still lists only the directory named report.xlsx, so no
        // temporary is left behind by an early error.
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{"report.xlsx"});
        EXPECT_TRUE(fs::is_directory(target / "inside"));
    }
}

// A process killed while it writes leaves the old file whole.
TEST_F(ReplaceFileTest, AKillWhileWritingLeavesTheOldFile) {
    WriteFile(target, "old report");
    // SIGKILL cannot be caught, so killing a forked child mid-write skips any cleanup; only what
    // was on disk at that moment counts.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child kills itself inside the writer, after the temporary holds partial contents. _exit
    // is reached only if the kill did not happen, and it skips the test framework's exit handlers
    // in the copied process.
    if (child == 0) {
        ReplaceFile(target, [](const fs::path& temp) {
            WriteFile(temp, "half a rep");
            ::raise(SIGKILL);
            return std::string();
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFSIGNALED confirms the child died by the signal rather than by reaching _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Only the target's contents are checked here, not the rest of the folder.
    EXPECT_EQ(ReadFile(target), "old report");
}

TEST(IsSameFileTest, LinksAndSpellingsOfOnePathAreTheSameFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path().toStdString();
    WriteFile(folder / "log.txt", "A\r\n");
    WriteFile(folder / "other.txt", "A\r\n");
    fs::create_symlink(folder / "log.txt", folder / "link.txt");
    fs::create_hard_link(folder / "log.txt", folder / "hard.txt");
    // A "." spelling, a symbolic link and a hard link each reach log.txt.
    EXPECT_TRUE(IsSameFile(folder / "log.txt", folder / "." / "log.txt"));
    EXPECT_TRUE(IsSameFile(folder / "log.txt", folder / "link.txt"));
    EXPECT_TRUE(IsSameFile(folder / "hard.txt", folder / "log.txt"));
    // Neither path exists and neither does the folder x, yet the two spellings still match, so the
    // comparison does not need an existing file.
    EXPECT_TRUE(IsSameFile(folder / "new.xlsx", folder / "x" / ".." / "new.xlsx"));
    // other.txt has the same contents as log.txt but is a different file, so contents play no
    // part.
    EXPECT_FALSE(IsSameFile(folder / "log.txt", folder / "other.txt"));
    EXPECT_FALSE(IsSameFile(folder / "log.txt", folder / "new.xlsx"));
}

} // namespace
} // namespace pelmar41
