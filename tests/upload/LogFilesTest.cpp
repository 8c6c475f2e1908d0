// The files of an upload: the log text named by the serial number, the archive, saving while an
// upload runs, hostile serial numbers, unwritable folders, and reading a saved log back.
#include "upload/link/LogFiles.h"

#include "platform/FileModes.h"
#include "tests/TestFiles.h"
#include "tests/upload/UploadFixture.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

using test::ReadFile;

namespace fs = std::filesystem;
using test::RecordingObserver;
using test::SimProcess;
using test::TempFolder;

// Letters, digits, '_' and '-' stay. Every other byte, including the space, '.', '/', '\', NUL and
// bytes above 0x7F, becomes '%' and two upper-case hex digits. '%' is encoded too, so serial "%25"
// gives "%2525" and cannot meet serial "%", which gives "%25". An empty serial gives "unknown".
TEST(SafeFileStem, PlainNamesStayAndEveryOtherByteIsEncoded) {
    const std::pair<std::string, const char*> cases[] = {
        {"P41A00000012345", "P41A00000012345"},
        {"ab_CD-09", "ab_CD-09"},
        {"AB CD", "AB%20CD"},
        {"AB_CD", "AB_CD"},
        {"../../tmp/x1234", "%2E%2E%2F%2E%2E%2Ftmp%2Fx1234"},
        {"100%", "100%25"},
        {"%25", "%2525"},
        {std::string("A\0\xff\x80\\", 5), "A%00%FF%80%5C"},
        {"", "unknown"},
    };
    // Each expected stem must be new to the set, so no two serials of the table share a file name.
    std::set<std::string> stems;
    for (const auto& [serial, stem] : cases) {
        EXPECT_EQ(SafeFileStem(serial), stem) << serial;
        EXPECT_TRUE(stems.insert(stem).second) << "two serial numbers share " << stem;
    }
}

TEST(LogFiles, NothingToSaveBeforeAnUpload) {
    TempFolder folder;
    LogSnapshot::Replace("", "");
    const FileResult saved = SaveTxtFile(folder.Path());
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.message, "Nothing to save: no log has been uploaded yet.");
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(LogFiles, SaveWritesTheLogBytesUnderTheSerialNumberAndOverwrites) {
    TempFolder folder;
    LogSnapshot::Replace("ABANNER\r\nC INTERLOCK S/N: 123456789012345\r\n", "123456789012345");
    // The file is named <serial>.txt in the folder, and the message names its full path.
    FileResult saved = SaveTxtFile(folder.Path());
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.path, fs::path(folder.Path()) / "123456789012345.txt");
    EXPECT_NE(saved.message.find(saved.path.string()), std::string::npos);
    g_strLogText.Append("Z2025-01-01 00:00:01 PT 0.000% +20.0C\r\n");
    // The second save, after a line is appended, replaces the first file with the current bytes;
    // the folder still holds one entry.
    saved = SaveTxtFile(folder.Path());
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(ReadFile(saved.path), g_strLogText.Copy());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

// A save that fails half-way (the file-size limit refuses the write) or dies half-way (the same
// limit's signal kills the process mid-write) leaves the previous file whole and no other file.
TEST(LogFiles, ASaveThatFailsOrDiesKeepsThePreviousFileWhole) {
    // killed picks whether SIGXFSZ keeps its default action, killing the child, or is ignored so
    // that the write returns an error instead.
    struct Case {
        const char* what;
        bool killed;
    };
    const Case cases[] = {{"the write fails", false}, {"the process dies", true}};
    const std::string serial = "123456789012345";
    const std::string previous = "ABANNER\r\nC INTERLOCK S/N: " + serial + "\r\n";
    // 64 KiB more than previous, far past the 4 KiB limit the child sets.
    const std::string longer = previous + std::string(64 * 1024, 'Z');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        LogSnapshot::Replace(previous, serial);
        ASSERT_TRUE(SaveTxtFile(folder.Path()).ok);
        const fs::path file = fs::path(folder.Path()) / (serial + ".txt");
        ASSERT_EQ(ReadFile(file), previous);

        LogSnapshot::Replace(longer, serial);
        // The save runs in a child with its own limits, so the test process keeps writing
        // normally. The child inherits the longer log set just before the fork.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Files of this process may not grow beyond 4 KiB: the write of the longer log stops
            // there, with SIGXFSZ (which kills) or, when that is ignored, with an error.
            const rlimit limit{4096, 4096};
            // A SIGXFSZ kill would otherwise dump core; with a core limit of 0 no core file is
            // written.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(SIGXFSZ, c.killed ? SIG_DFL : SIG_IGN);
            // The child exits 1 when the save reports failure and 0 otherwise; the ignored-signal
            // case expects 1.
            const FileResult saved = SaveTxtFile(folder.Path());
            ::_exit(saved.ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (c.killed) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        }
        // The old file still holds the previous log and the folder holds nothing else, so no
        // partly written temporary file is left.
        EXPECT_EQ(ReadFile(file), previous);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{serial + ".txt"});
    }
}

TEST(LogFiles, UnwritableFolderGivesAMessageAndKeepsTheLog) {
    TempFolder folder;
    const fs::path blocker = fs::path(folder.Path()) / "a-file";
    std::ofstream(blocker) << "x";
    const std::string log = "ABANNER\r\nC INTERLOCK S/N: 123456789012345\r\n";
    LogSnapshot::Replace(log, "123456789012345");
    // A folder below a plain file can be created by nobody, root included.
    const fs::path folderBelowFile = blocker / "data";
    const FileResult saved = SaveTxtFile(folderBelowFile);
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.message.find((folderBelowFile / "123456789012345.txt").string()),
              std::string::npos)
        << saved.message;
    // The message carries the system's error text for ENOTDIR as well as the path.
    EXPECT_NE(saved.message.find("Not a directory"), std::string::npos) << saved.message;
    // The failure leaves the log text in memory as it was.
    EXPECT_EQ(g_strLogText.Copy(), log);
    const FileResult archived =
        WriteArchive(folderBelowFile, "123456789012345", log, std::chrono::system_clock::now());
    EXPECT_FALSE(archived.ok);
    EXPECT_NE(archived.message.find("Cannot write the archive"), std::string::npos);
}

TEST(LogFiles, ArchivesAreReadOnlyAndNeverOverwritten) {
    TempFolder folder;
    const auto when = std::chrono::system_clock::now();
    const FileResult first = WriteArchive(folder.Path(), "P41A00000012345", "first", when);
    // Both archives use the same time, so the second name gets "-2" after the first's stem. Both
    // live in a folder named by the serial, begin with the serial and a '-', and end in .ch.
    const FileResult second = WriteArchive(folder.Path(), "P41A00000012345", "second", when);
    ASSERT_TRUE(first.ok) << first.message;
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_NE(first.path, second.path);
    EXPECT_EQ(first.path.parent_path(), fs::path(folder.Path()) / "P41A00000012345");
    EXPECT_EQ(first.path.extension(), ".ch");
    EXPECT_EQ(first.path.filename().string().rfind("P41A00000012345-", 0), 0u);
    EXPECT_EQ(second.path.stem().string(), first.path.stem().string() + "-2");
    EXPECT_EQ(ReadFile(first.path), "first");
    EXPECT_EQ(ReadFile(second.path), "second");
    // No one has write permission, the owner included.
    const auto perms = fs::status(first.path).permissions();
    EXPECT_EQ(perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
}

// An archive holds a client's data: its owner's alone to read (0400, in a 0700 folder) whatever
// the umask, or its group's too when the setting shares files; never anyone else's.
TEST(LogFiles, ArchivesAndTheirFolderAreTheOwnersUnlessShared) {
    struct Case {
        bool share;
        mode_t umask;
        fs::perms file;
        fs::perms folder;
    };
    using P = fs::perms;
    // Umask 0 does not widen the modes beyond 0400 and 0700. Sharing with umask 022 gives 0440 and
    // 0750. Sharing with umask 077 still gives owner-only modes, so the umask can narrow group
    // sharing but never widen it.
    const Case cases[] = {
        {false, 022, P::owner_read, P::owner_all},
        {false, 0, P::owner_read, P::owner_all},
        {true, 022, P::owner_read | P::group_read, P::owner_all | P::group_read | P::group_exec},
        {true, 077, P::owner_read, P::owner_all},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "share " << test.share << " umask " << test.umask);
        TempFolder folder;
        SetShareWithGroup(test.share);
        // The umask is put back and sharing turned off before any assertion, so a failure leaves
        // neither changed for later tests.
        const mode_t old = ::umask(test.umask);
        const FileResult archive =
            WriteArchive(folder.Path(), "P41A00000012345", "log", std::chrono::system_clock::now());
        ::umask(old);
        SetShareWithGroup(false);
        ASSERT_TRUE(archive.ok) << archive.message;
        EXPECT_EQ(fs::status(archive.path).permissions(), test.file);
        EXPECT_EQ(fs::status(archive.path.parent_path()).permissions(), test.folder);
    }
}

// A link in the data folder, to a file or folder elsewhere or to nothing: the save and the archive
// leave it and whatever it names as they were, and say so.
TEST(LogFiles, LinksInTheDataFolderAreNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* link; // its name in the data folder
        bool toFolder;    // where the archive folder goes (else where the log text goes)
        bool targetExists;
    };
    const Case cases[] = {
        {"log text linked to a file elsewhere", "P41A00000012345.txt", false, true},
        {"log text linked to nothing", "P41A00000012345.txt", false, false},
        {"archive folder linked to a folder elsewhere", "P41A00000012345", true, true},
        {"archive folder linked to nothing", "P41A00000012345", true, false},
    };
    const std::string log = "ABANNER\r\nC INTERLOCK S/N: P41A00000012345\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        const fs::path data = fs::path(root.Path()) / "data";
        const fs::path outside = fs::path(root.Path()) / "outside";
        fs::create_directory(data);
        // outside lies beside data: a folder, a file or nothing, depending on the case.
        if (c.targetExists && c.toFolder) {
            fs::create_directory(outside);
        } else if (c.targetExists) {
            std::ofstream(outside) << "another file";
        }
        fs::create_symlink(outside, data / c.link);
        LogSnapshot::Replace(log, "P41A00000012345");

        const FileResult saved = SaveTxtFile(data);
        const FileResult archived =
            WriteArchive(data, "P41A00000012345", log, std::chrono::system_clock::now());
        // Only the write whose name in data is the link is refused, and its message names the
        // link. The other write must succeed and land below data.
        const FileResult& refused = c.toFolder ? archived : saved;
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.message.find((data / c.link).string() + ": it is a symbolic link"),
                  std::string::npos)
            << refused.message;
        const FileResult& written = c.toFolder ? saved : archived;
        EXPECT_TRUE(written.ok) << written.message;
        EXPECT_EQ(written.path.string().rfind(data.string() + "/", 0), 0u) << written.path;
        // The link, whatever it names, and the log text in memory must be unchanged: a dangling
        // link still names nothing, an outside folder stays empty, and an outside file keeps its
        // bytes.
        EXPECT_TRUE(fs::is_symlink(data / c.link));
        if (!c.targetExists) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
        } else if (c.toFolder) {
            EXPECT_TRUE(fs::is_empty(outside));
        } else {
            EXPECT_EQ(ReadFile(outside), "another file");
        }
        EXPECT_EQ(g_strLogText.Copy(), log);
    }
}

TEST(LogFiles, ChosenFileThatIsALinkIsReplacedNotFollowed) {
    TempFolder folder;
    const fs::path target = fs::path(folder.Path()) / "elsewhere.txt";
    const fs::path chosen = fs::path(folder.Path()) / "chosen.txt";
    std::ofstream(target) << "another file";
    fs::create_symlink(target, chosen);
    LogSnapshot::Replace("ABANNER\r\n", "");
    // Save As to a path that is a link puts a regular file in the link's place and leaves the file
    // it named alone.
    const FileResult saved = SaveLogTextAs(chosen);
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_FALSE(fs::is_symlink(chosen));
    EXPECT_EQ(ReadFile(chosen), "ABANNER\r\n");
    EXPECT_EQ(ReadFile(target), "another file");
}

// A temporary file that an interrupted archive write left behind goes at the next archive write
// in that folder, unless a writer may still be at it (it is new, or a writer holds it).
TEST(LogFiles, LeftoversOfInterruptedArchiveWritesAreRemoved) {
    TempFolder folder;
    const fs::path dir = fs::path(folder.Path()) / "P41A00000012345";
    fs::create_directory(dir);
    // Each leftover holds some bytes; old ones get a modification time 25 hours back.
    const auto make = [&](const char* name, bool old) {
        const fs::path file = dir / name;
        std::ofstream(file) << "part of a log";
        if (old) {
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(25));
        }
        return file;
    };
    const fs::path stale = make(".archive-Ab3dE9", true);
    const fs::path fresh = make(".archive-Xy7zQ2", false);
    const fs::path held = make(".archive-Hh1Hh1", true);
    // Old and unheld like stale, but with a name of another form. It must stay, so removal depends
    // on the name as well as on age and lock.
    const fs::path notOurs = make(".archive-kept-by-user", true);
    // An exclusive flock stands for a writer still at work; it is held until WriteArchive returns.
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const FileResult archived =
        WriteArchive(folder.Path(), "P41A00000012345", "log", std::chrono::system_clock::now());
    ::close(holder);
    ASSERT_TRUE(archived.ok) << archived.message;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(notOurs));
}

// Runs the simulator with --fast unless paced, archives into the test's temporary folder, and
// records in m_observer what the upload reports.
class UploadFiles : public testing::Test {
protected:
    UploadOutcome Upload(std::vector<std::string> simArgs, bool paced = false) {
        if (!paced) {
            simArgs.push_back("--fast");
        }
        SimProcess sim(test::SimArgs(simArgs));
        UploadOptions options = test::QuickOptions({sim.Port()});
        options.archiveFolder = m_folder.Path();
        return test::RunUpload(options, m_observer);
    }
    TempFolder m_folder;
    RecordingObserver m_observer;
};

TEST_F(UploadFiles, HostileSerialNumberStaysInTheDataFolder) {
    const UploadOutcome outcome = Upload({"--serial", "../../tmp/x1234", "--count", "3"});
    ASSERT_EQ(outcome.records, 3);
    // The serial is kept as sent; only the file names built from it are encoded.
    EXPECT_EQ(g_strSerialNo.Copy(), "../../tmp/x1234");
    const FileResult saved = SaveTxtFile(m_folder.Path());
    ASSERT_TRUE(saved.ok) << saved.message;
    const std::string stem = "%2E%2E%2F%2E%2E%2Ftmp%2Fx1234";
    EXPECT_EQ(saved.path, fs::path(m_folder.Path()) / (stem + ".txt"));
    ASSERT_TRUE(outcome.archive.ok) << outcome.archive.message;
    EXPECT_EQ(outcome.archive.path.parent_path(), fs::path(m_folder.Path()) / stem);
    // Nothing is written two levels above the folder, where the unencoded serial would point, and
    // no path below the folder contains "..".
    EXPECT_FALSE(
        fs::exists(fs::path(m_folder.Path()).parent_path().parent_path() / "tmp" / "x1234.txt"));
    for (const auto& entry : fs::recursive_directory_iterator(m_folder.Path())) {
        const auto relative = fs::relative(entry.path(), m_folder.Path()).string();
        EXPECT_EQ(relative.find(".."), std::string::npos) << relative;
    }
}

TEST_F(UploadFiles, SavedLogAndArchiveGiveTheUploadsTables) {
    LogSnapshot::Replace("", "");
    const UploadOutcome outcome = Upload({"--seed", "11", "--months", "3"});
    ASSERT_EQ(outcome.end, UploadEnd::Silence);
    ASSERT_GT(outcome.records, 100);
    ASSERT_FALSE(outcome.tables->exceptionalEvents.empty());
    const FileResult saved = SaveTxtFile(m_folder.Path());
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(ReadFile(saved.path), g_strLogText.Copy());
    // The saved text is the log text in memory; the archive holds the text the observer recorded.
    EXPECT_EQ(ReadFile(outcome.archive.path), m_observer.Text());
    // Both files, opened again, give the upload's serial number and tables equal to those the
    // upload built.
    for (const fs::path& file : {saved.path, outcome.archive.path}) {
        const OpenedLog opened = OpenLogFile(file);
        ASSERT_TRUE(opened.ok) << opened.message;
        EXPECT_EQ(opened.contents.serialNo, outcome.serialNo);
        EXPECT_TRUE(opened.contents.tables == *outcome.tables) << file;
    }
    EXPECT_FALSE(OpenLogFile(fs::path(m_folder.Path()) / "missing.txt").ok);
    // Only regular files are read (Ctrl+O): a FIFO would wait forever, /dev/zero never ends.
    const fs::path fifo = fs::path(m_folder.Path()) / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& file : {fifo, fs::path("/dev/zero")}) {
        const OpenedLog opened = OpenLogFile(file);
        EXPECT_FALSE(opened.ok) << file;
        EXPECT_NE(opened.message.find("not a regular file"), std::string::npos) << opened.message;
    }
}

TEST_F(UploadFiles, SavesDuringAnUploadAreConsistent) {
    LogSnapshot::Replace("", "");
    constexpr int kRecords = 400;
    constexpr int kSaveEvery = 50;
    // Without --fast the simulator sends at its paced rate, so the saves below fall while records
    // are still arriving.
    SimProcess sim(test::SimArgs({"--count", std::to_string(kRecords)})); // paced
    UploadOptions options = test::QuickOptions({sim.Port()});
    UploadSession session(SerialPortOpener(), SteadyClock());
    ASSERT_TRUE(session.Start(options, m_observer));
    // A save each time the upload has counted another kSaveEvery records, while it goes on.
    std::vector<std::pair<int, std::string>> saves; // records counted before the save, the file
    // Saves after 50, 100, up to 350 records: seven saves. Each wait also ends once the upload has
    // an outcome, so a finished or failed upload cannot stall the loop, and a wait that times out
    // fails the test.
    for (int counted = kSaveEvery; counted < kRecords; counted += kSaveEvery) {
        ASSERT_TRUE(test::WaitFor(
            [&] { return m_observer.LastRecords() >= counted || m_observer.Outcome(); }, 60));
        const FileResult saved = SaveTxtFile(m_folder.Path());
        ASSERT_TRUE(saved.ok) << saved.message;
        saves.emplace_back(counted, ReadFile(saved.path));
    }
    // The session is waited for only after the observer reports an outcome.
    ASSERT_TRUE(test::WaitFor([&] { return m_observer.Outcome().has_value(); }, 60));
    session.Wait();
    ASSERT_EQ(m_observer.Outcome()->records, kRecords);
    const std::string final = g_strLogText.Copy();
    for (const auto& [counted, save] : saves) {
        SCOPED_TRACE(counted);
        // Every save is the log as it stood at one moment: a prefix ending at a whole line, that
        // holds every record counted before it.
        ASSERT_EQ(final.compare(0, save.size(), save), 0);
        EXPECT_TRUE(save.ends_with("\r\n")) << save.size();
        // Counts each 'Z' that begins a line after a CRLF; the search restarts one byte past each
        // find.
        std::size_t eventLines = 0;
        for (std::size_t at = save.find("\r\nZ"); at != std::string::npos;
             at = save.find("\r\nZ", at + 1)) {
            ++eventLines;
        }
        // At least counted event lines, so a save never lacks a record the observer had already
        // counted.
        EXPECT_GE(eventLines, static_cast<std::size_t>(counted));
    }
}

} // namespace
} // namespace pelmar41
