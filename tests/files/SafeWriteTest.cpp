// Writing a file whole or not at all: what is at the target before and after each kind of write,
// the kinds of target that are refused, and the modes of new files.
#include "platform/SafeWrite.h"

#include "platform/FileCalls.h"
#include "platform/FileModes.h"
#include "platform/OutputTarget.h"
#include "platform/PosixFiles.h"
#include "tests/TestFiles.h"

#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

using test::FileNames;
using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// The writer of the new contents; fails with the errno when it is not 0, after writing part.
FileFiller Writer(std::string contents, int failure = 0) {
    return [contents = std::move(contents), failure](int fd) {
        const int error =
            WriteAll(fd, failure == 0 ? contents : contents.substr(0, contents.size() / 2));
        return failure == 0 ? error : failure;
    };
}

std::string Failure(int error) {
    return error == 0 ? std::string() : SystemError(error);
}

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = fs::path(dir.path().toStdString()) / "out";
        outside = fs::path(dir.path().toStdString()) / "elsewhere";
        fs::create_directories(folder);
        fs::create_directories(outside);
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
        int failure; // the writer's errno, 0 when it succeeds
    };
    const Case cases[] = {
        {"new file", false, 0},
        {"replaced", true, 0},
        {"writer fails on a new file", false, ENOSPC},
        {"writer fails over an old file", true, ENOSPC},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove(target);
        if (test.existed) {
            WriteFile(target, "old report");
            fs::permissions(target,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        const ReplaceResult result = ReplaceFile(target, Writer("new report", test.failure));
        EXPECT_EQ(result.error, Failure(test.failure));
        if (test.failure == 0) {
            EXPECT_EQ(ReadFile(target), "new report");
        } else if (test.existed) {
            EXPECT_EQ(ReadFile(target), "old report");
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        // Nothing else is left in the folder.
        EXPECT_EQ(FileNames(folder), test.existed || test.failure == 0
                                         ? std::vector<std::string>{"report.xlsx"}
                                         : std::vector<std::string>{});
        if (test.existed) { // the permissions of the file it replaces
            EXPECT_EQ(fs::status(target).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
    }
}

// The writer fills an empty file in the target's folder, through the descriptor that made it; a new
// file holds a client's data: its owner's alone, or its group's too to read when the setting asks,
// whatever the umask allows more.
TEST_F(ReplaceFileTest, TheWriterFillsAnEmptyFileBesideTheTargetWithTheProgramsMode) {
    struct Case {
        bool share;
        mode_t umask;
        mode_t mode;
    };
    const Case cases[] = {
        {false, 022, 0600}, {false, 0, 0600}, {true, 022, 0640}, {true, 077, 0600}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "share " << test.share << " umask " << test.umask);
        fs::remove(target);
        SetShareWithGroup(test.share);
        const mode_t old = ::umask(test.umask);
        struct stat filled {};
        const ReplaceResult result = ReplaceFile(target, [&filled](int fd) {
            ::fstat(fd, &filled);
            return WriteAll(fd, "new report");
        });
        ::umask(old);
        SetShareWithGroup(false);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(filled.st_size, 0);
        struct stat written {};
        ASSERT_EQ(::stat(target.c_str(), &written), 0);
        EXPECT_EQ(written.st_ino, filled.st_ino);
        EXPECT_EQ(written.st_mode & 07777, test.mode);
        EXPECT_EQ(ReadFile(target), "new report");
    }
}

// A device, a FIFO, a socket or a folder at the target (or a link to one) is refused and left as
// it is: the program never replaces /dev/null, nor a reader's pipe, by a regular file.
TEST_F(ReplaceFileTest, ATargetThatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    const fs::path fifo = folder / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path device = folder / "null.csv";
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    const fs::path socketPath = folder / "socket.csv";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const fs::path linkToDevice = folder / "stdout.csv";
    fs::create_symlink("/dev/null", linkToDevice);
    const fs::path subfolder = folder / "sub.csv";
    fs::create_directory(subfolder);

    std::vector<fs::path> targets = {fifo, socketPath, linkToDevice, subfolder};
    if (haveDevice) {
        targets.push_back(device);
    }
    for (const fs::path& refused : targets) {
        SCOPED_TRACE(refused.string());
        struct stat before {};
        ASSERT_EQ(::lstat(refused.c_str(), &before), 0);
        const ReplaceResult result = ReplaceFile(refused, Writer("a,b\n"));
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error, OutputTargetProblem(refused));
        struct stat after {};
        ASSERT_EQ(::lstat(refused.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    ::close(listener);
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// A link at the target is replaced itself; the file it names, in this folder or elsewhere, is
// never touched (nor created, for a dangling link).
TEST_F(ReplaceFileTest, ALinkAtTheTargetIsReplacedNotFollowed) {
    const fs::path named = outside / "client.xlsx";
    const fs::path dangling = outside / "missing.xlsx";
    for (const fs::path& pointee : {named, dangling}) {
        SCOPED_TRACE(pointee.string());
        fs::remove(target);
        WriteFile(named, "someone else's file");
        fs::create_symlink(pointee, target);
        for (const int failure : {ENOSPC, 0}) {
            const ReplaceResult result = ReplaceFile(target, Writer("new report", failure));
            EXPECT_EQ(result.error, Failure(failure));
            EXPECT_EQ(fs::is_symlink(target), failure != 0);
            EXPECT_EQ(ReadFile(named), "someone else's file");
            EXPECT_FALSE(fs::exists(dangling));
        }
        EXPECT_EQ(ReadFile(target), "new report");
    }
}

TEST_F(ReplaceFileTest, ATargetThatCannotBeAFileIsAnErrorThatLeavesNothing) {
    fs::create_directories(target / "inside");
    struct Case {
        fs::path target;
        std::string error;
    };
    const Case cases[] = {
        {target, "it is a folder"},
        {folder / "missing" / "report.xlsx", "No such file or directory"},
        {folder / "..", "not a file name"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.target.string());
        EXPECT_EQ(ReplaceFile(test.target, Writer("new report")).error, test.error);
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{"report.xlsx"});
        EXPECT_TRUE(fs::is_directory(target / "inside"));
    }
}

// A process killed while it writes leaves the old file whole.
TEST_F(ReplaceFileTest, AKillWhileWritingLeavesTheOldFile) {
    WriteFile(target, "old report");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplaceFile(target, [](int fd) {
            WriteAll(fd, "half a rep");
            ::raise(SIGKILL);
            return 0;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(target), "old report");
}

std::string Octal(mode_t mode) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%o", static_cast<unsigned>(mode & 07777));
    return text.data();
}

// The writer's calls on the real file system, each noted in order with what it was made on. With
// `unnamed` false, unnamed files are refused as a file system without O_TMPFILE refuses them.
class WatchedCalls final : public FileCalls {
public:
    explicit WatchedCalls(bool unnamed) : m_unnamed(unnamed) {}

    int OpenAt(int folder, const char* name, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            if (!m_unnamed) {
                seen.emplace_back("open unnamed: not supported");
                errno = EOPNOTSUPP;
                return -1;
            }
            seen.push_back("open unnamed " + Octal(mode));
        } else {
            seen.push_back("open named " + Octal(mode) +
                           ((flags & O_EXCL) != 0 ? " exclusive" : " not exclusive"));
        }
        return FileCalls::OpenAt(folder, name, flags, mode);
    }
    int Fsync(int fd) override {
        struct stat info {};
        ::fstat(fd, &info);
        seen.emplace_back(S_ISDIR(info.st_mode) ? "fsync folder" : "fsync file");
        return FileCalls::Fsync(fd);
    }
    int Fchmod(int fd, mode_t mode) override {
        seen.push_back("chmod " + Octal(mode));
        return FileCalls::Fchmod(fd, mode);
    }
    int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) override {
        seen.emplace_back("link");
        return FileCalls::LinkAt(fromFolder, from, toFolder, to, flags);
    }
    int RenameAt(int folder, const char* from, const char* to) override {
        seen.emplace_back("rename");
        return FileCalls::RenameAt(folder, from, to);
    }
    int UnlinkAt(int folder, const char* name) override {
        seen.emplace_back("unlink");
        return FileCalls::UnlinkAt(folder, name);
    }

    std::vector<std::string> seen;

private:
    bool m_unnamed;
};

// What reaches the disk and when: the temporary file is its owner's alone from the moment it is
// made (named or not), filled, flushed to the disk, given its mode, then put in place, and the
// folder flushed so that the new name is on the disk too. An archive is linked, never renamed.
TEST_F(ReplaceFileTest, TheCallsOfAWriteComeInTheirOrderWithOwnerOnlyTemporaryFiles) {
    // A new file, one over a file of mode 0640 (which it keeps), or an archive (CreateReadOnly).
    enum class Write { NewFile, OverAFile, Archive };
    struct Case {
        const char* name;
        bool unnamed; // the file system has O_TMPFILE
        Write write;
        std::vector<std::string> seen;
    };
    const std::string refused = "open unnamed: not supported";
    const std::string named = "open named 600 exclusive";
    const std::vector<Case> cases = {
        {"unnamed, a new file",
         true,
         Write::NewFile,
         {"open unnamed 600", "fill, mode 600", "fsync file", "chmod 600", "link", "rename",
          "fsync folder"}},
        {"named, a new file",
         false,
         Write::NewFile,
         {refused, named, "fill, mode 600", "fsync file", "chmod 600", "rename", "fsync folder"}},
        {"named, over a file",
         false,
         Write::OverAFile,
         {refused, named, "fill, mode 600", "fsync file", "chmod 640", "rename", "fsync folder"}},
        {"unnamed, an archive",
         true,
         Write::Archive,
         {"open unnamed 600", "fsync file", "chmod 400", "link", "fsync folder"}},
        {"named, an archive",
         false,
         Write::Archive,
         {refused, named, "fsync file", "chmod 400", "link", "fsync folder", "unlink"}},
    };
    // No umask hides a mode the writer asks for.
    const mode_t oldMask = ::umask(0);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove(target);
        if (test.write == Write::OverAFile) {
            WriteFile(target, "old report");
            fs::permissions(target,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        WatchedCalls calls(test.unnamed);
        {
            const FileCallsWatched watched(calls);
            if (test.write == Write::Archive) {
                const OpenFolder opened(folder, OpenFolder::Link::Refuse, OpenFolder::Create::No);
                const std::array<std::string_view, 1> pieces = {"an archive"};
                EXPECT_EQ(opened.CreateReadOnly("report.xlsx", pieces, ".report.xlsx-"), 0);
            } else {
                const ReplaceResult result = ReplaceFile(target, [&calls](int fd) {
                    struct stat info {};
                    ::fstat(fd, &info);
                    calls.seen.push_back("fill, mode " + Octal(info.st_mode));
                    return WriteAll(fd, "new report");
                });
                EXPECT_TRUE(result.ok()) << result.error;
            }
        }
        EXPECT_EQ(calls.seen, test.seen);
        EXPECT_EQ(ReadFile(target), test.write == Write::Archive ? "an archive" : "new report");
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{"report.xlsx"});
    }
    ::umask(oldMask);
}

TEST(IsSameFileTest, LinksAndSpellingsOfOnePathAreTheSameFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path().toStdString();
    WriteFile(folder / "log.txt", "A\r\n");
    WriteFile(folder / "other.txt", "A\r\n");
    fs::create_symlink(folder / "log.txt", folder / "link.txt");
    fs::create_hard_link(folder / "log.txt", folder / "hard.txt");
    EXPECT_TRUE(IsSameFile(folder / "log.txt", folder / "." / "log.txt"));
    EXPECT_TRUE(IsSameFile(folder / "log.txt", folder / "link.txt"));
    EXPECT_TRUE(IsSameFile(folder / "hard.txt", folder / "log.txt"));
    EXPECT_TRUE(IsSameFile(folder / "new.xlsx", folder / "x" / ".." / "new.xlsx"));
    EXPECT_FALSE(IsSameFile(folder / "log.txt", folder / "other.txt"));
    EXPECT_FALSE(IsSameFile(folder / "log.txt", folder / "new.xlsx"));
}

} // namespace
} // namespace pelmar41
