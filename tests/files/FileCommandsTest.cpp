// What `pelmar41 review` and `pelmar41 report` do with the paths they are given: file names that
// are bytes (not UTF-8), outputs that are devices, FIFOs, standard output or the command's own
// input, logs that are not regular files, the modes of the files they make, and what is left
// after an interruption.
#include "tests/TestFiles.h"
#include "tools/SimLog.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::FileNames;
using test::ReadFile;
using test::WriteFile;

constexpr char kSerial[] = "P41A00000012345";

struct Ran {
    int exitCode = -1; // -1: ended by a signal (signal says which)
    int signal = 0;
    std::string out;
    std::string err;
};

// pelmar41 started with the arguments as bytes, its standard output and error going to files in
// folder, with the extra environment.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const fs::path& folder,
            const std::vector<std::pair<std::string, std::string>>& environment = {},
            mode_t umask = 022)
        : m_out(folder / "stdout"), m_err(folder / "stderr") {
        m_pid = ::fork();
        if (m_pid == 0) {
            const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::umask(umask);
            for (const auto& [name, value] : environment) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            std::vector<char*> argv{const_cast<char*>(PELMAR41_EXE)};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(PELMAR41_EXE, argv.data());
            ::_exit(127);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t Pid() const { return m_pid; }

    // Waits for the end (a program that hangs is killed after two minutes: a failure, not a
    // measure of speed).
    Ran Wait() {
        Ran run;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.out = ReadFile(m_out);
        run.err = ReadFile(m_err);
        return run;
    }

private:
    pid_t m_pid = -1;
    fs::path m_out;
    fs::path m_err;
};

Ran RunPelmar41(const std::vector<std::string>& arguments, const fs::path& folder,
                const std::vector<std::pair<std::string, std::string>>& environment = {},
                mode_t umask = 022) {
    return Program(arguments, folder, environment, umask).Wait();
}

// A saved log of two months, as the upload writes it.
std::string LogText() {
    sim::LogPlan plan;
    plan.months = 2;
    plan.serial = kSerial;
    std::string text = sim::Banner(false);
    for (const std::string& block : sim::GenerateBlocks(plan)) {
        text += block.front() == 'C' ? block : block.substr(0, 24) + "0.023mg/L +23.5C\r\n";
    }
    return text;
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        log = folder / "log.txt";
        WriteFile(log, LogText());
        // The program's settings and temporary files stay in the test's folder.
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "tmp");
        environment = {{"XDG_CONFIG_HOME", (folder / "config").string()},
                       {"TMPDIR", (folder / "tmp").string()}};
    }

    // QTemporaryDir cannot remove names that are not UTF-8.
    void TearDown() override { fs::remove_all(folder); }

    Ran Pelmar41(const std::vector<std::string>& arguments, mode_t umask = 022) {
        return RunPelmar41(arguments, folder, environment, umask);
    }

    QTemporaryDir dir;
    fs::path folder;
    fs::path log;
    std::vector<std::pair<std::string, std::string>> environment;
};

// Names are bytes: a Latin-1 name is read and written as it is, never as a UTF-8 spelling of it.
TEST_F(FileCommandsTest, FileNamesThatAreNotUtf8AreUsedAsTheyAre) {
    const fs::path latinLog = folder / "lat\xe9.txt";
    fs::copy_file(log, latinLog);
    const Ran review =
        Pelmar41({"review", "--log", latinLog.native(), "--csv", (folder / "c\xe9.csv").native()});
    EXPECT_EQ(review.exitCode, 0) << review.err;
    EXPECT_TRUE(fs::is_regular_file(folder / "c\xe9.csv"));
    const Ran all = Pelmar41(
        {"report", "all", "--log", latinLog.native(), "--out", (folder / "o\xe9").native()});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    ASSERT_TRUE(fs::is_directory(folder / "o\xe9"));
    EXPECT_EQ(FileNames(folder / "o\xe9").size(), 4U);
    for (const std::string& name : FileNames(folder)) {
        EXPECT_EQ(name.find("\xef\xbf\xbd"), std::string::npos) << name; // no replacement char
    }
}

// A log is read only from a regular file: a FIFO is refused at once, not waited on.
TEST_F(FileCommandsTest, ALogThatIsNotARegularFileIsRefused) {
    const fs::path fifo = folder / "ff";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& notALog : {fifo, fs::path("/dev/null"), folder}) {
        SCOPED_TRACE(notALog.string());
        const Ran review = Pelmar41({"review", "--log", notALog.native()});
        EXPECT_EQ(review.exitCode, 1);
        EXPECT_NE(review.err.find("cannot read the log"), std::string::npos) << review.err;
        EXPECT_EQ(review.err.find("holds no event record"), std::string::npos) << review.err;
    }
}

// A device, a FIFO or a link to a device at an output is refused (exit 1) and left as it is.
TEST_F(FileCommandsTest, AnOutputThatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    const fs::path fifoCsv = folder / "f.csv";
    const fs::path fifoPdf = folder / "f.pdf";
    const fs::path fifoXlsx = folder / "f.xlsx";
    for (const fs::path& fifo : {fifoCsv, fifoPdf, fifoXlsx}) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    const fs::path nullLink = folder / "null.xlsx";
    fs::create_symlink("/dev/null", nullLink);
    const std::string logPath = log.native();
    const std::vector<std::pair<std::vector<std::string>, fs::path>> cases = {
        {{"review", "--log", logPath, "--csv", fifoCsv.native()}, fifoCsv},
        {{"report", "monthly", "--log", logPath, "--out", fifoPdf.native()}, fifoPdf},
        {{"report", "exceptional", "--log", logPath, "--out", fifoXlsx.native()}, fifoXlsx},
        {{"report", "exceptional", "--log", logPath, "--out", nullLink.native()}, nullLink},
    };
    for (const auto& [arguments, target] : cases) {
        SCOPED_TRACE(target.string());
        const mode_t before = ModeOf(target);
        const Ran run = Pelmar41(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
        EXPECT_EQ(ModeOf(target), before);
    }
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
}

// The CSV goes to standard output for "-" and /dev/stdout (any link to the process's standard
// output), the review's text then to standard error; the bytes are those of the CSV file.
TEST_F(FileCommandsTest, TheCsvGoesToStandardOutputWhenAskedTo) {
    const Ran toFile =
        Pelmar41({"review", "--log", log.native(), "--csv", (folder / "events.csv").native()});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const std::string csv = ReadFile(folder / "events.csv");
    ASSERT_FALSE(csv.empty());
    // A link to /proc/self/fd/1 is what /dev/stdout is; the test does not name the system's own,
    // which a faulty program would replace.
    const fs::path standardOutput = folder / "stdout-link";
    fs::create_symlink("/proc/self/fd/1", standardOutput);
    for (const std::string& target : {std::string("-"), standardOutput.native()}) {
        SCOPED_TRACE(target);
        const Ran run = Pelmar41({"review", "--log", log.native(), "--csv", target});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, csv);
        EXPECT_NE(run.err.find(kSerial), std::string::npos); // the review's text
    }
}

// An output that is the command's input, by any path to it, is refused with exit 2 and the log
// stays as it was.
TEST_F(FileCommandsTest, AnOutputThatIsTheInputIsRefused) {
    const std::string text = ReadFile(log);
    fs::create_symlink(log, folder / "link.csv");
    fs::create_hard_link(log, folder / "hard.csv");
    for (const char* name : {"log.txt", "link.csv", "hard.csv"}) {
        SCOPED_TRACE(name);
        const Ran run =
            Pelmar41({"review", "--log", log.native(), "--csv", (folder / name).native()});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(ReadFile(log), text);
    }
    // A log that bears the name of a report `report all` writes.
    const fs::path names = folder / "names";
    ASSERT_EQ(Pelmar41({"report", "all", "--log", log.native(), "--out", names.native()}).exitCode,
              0);
    const fs::path out = folder / "out";
    fs::create_directories(out);
    for (const std::string& name : FileNames(names)) {
        for (const bool pdf : {false, true}) {
            const fs::path namedLog =
                out / (pdf ? fs::path(name).replace_extension(".pdf") : fs::path(name));
            SCOPED_TRACE(namedLog.string());
            WriteFile(namedLog, text);
            std::vector<std::string> arguments = {"report",          "all",   "--log",
                                                  namedLog.native(), "--out", out.native()};
            if (pdf) {
                arguments.push_back("--pdf");
            }
            const Ran run = Pelmar41(arguments);
            EXPECT_EQ(run.exitCode, 2) << run.err;
            EXPECT_EQ(ReadFile(namedLog), text);
            fs::remove(namedLog);
        }
    }
}

// Files holding a client's data are the owner's alone whatever the umask, or readable by the
// group too when the setting asks; a file that is replaced keeps its mode.
TEST_F(FileCommandsTest, OutputsAreOwnerOnlyUnlessSharedAndReplacedFilesKeepTheirMode) {
    const fs::path csv = folder / "events.csv";
    const fs::path xlsx = folder / "exceptional.xlsx";
    const fs::path all = folder / "all";
    const auto runAll = [&] {
        EXPECT_EQ(Pelmar41({"review", "--log", log.native(), "--csv", csv.native()}).exitCode, 0);
        EXPECT_EQ(Pelmar41({"report", "exceptional", "--log", log.native(), "--out", xlsx.native()})
                      .exitCode,
                  0);
        EXPECT_EQ(
            Pelmar41({"report", "all", "--log", log.native(), "--out", all.native()}).exitCode, 0);
    };
    runAll();
    EXPECT_EQ(ModeOf(csv) & 07777, 0600U);
    EXPECT_EQ(ModeOf(xlsx) & 07777, 0600U);
    EXPECT_EQ(ModeOf(all) & 07777, 0700U);
    for (const std::string& name : FileNames(all)) {
        EXPECT_EQ(ModeOf(all / name) & 07777, 0600U) << name;
    }

    fs::permissions(csv, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    fs::remove(xlsx);
    fs::remove_all(all);
    const fs::path settings = folder / "config" / "应用程序向导生成的本地应用程序" / "Tavrin.conf";
    fs::create_directories(settings.parent_path());
    WriteFile(settings, "[Files]\nShareWithGroup=true\n");
    runAll();
    EXPECT_EQ(ModeOf(csv) & 07777, 0644U); // kept
    EXPECT_EQ(ModeOf(xlsx) & 07777, 0640U);
    EXPECT_EQ(ModeOf(all) & 07777, 0750U);
}

// What an interrupted `report all --pdf` leaves: nothing in the temporary folder or beside the
// reports, no folder of LibreOffice's own in the temporary folder, and no LibreOffice running. The
// stand-in for LibreOffice says it has started and waits with a child in its process group; the
// signal is sent once it has said so.
TEST_F(FileCommandsTest, AnInterruptedPdfConversionLeavesNothingBehind) {
    // Orphans of the program are reparented to this test, which sees how they ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    const fs::path started = folder / "started";
    // Like LibreOffice, it keeps a folder of its own in $TMPDIR with a partial PDF in it.
    WriteFile(bin / "soffice", "#!/bin/sh\nmkdir \"${TMPDIR:-/tmp}/lu$$.tmp\"\n"
                               "echo %PDF- > \"${TMPDIR:-/tmp}/lu$$.tmp/part.pdf\"\n"
                               "sleep 600 &\necho $$ $! > \"" +
                                   started.string() + ".part\"\nmv \"" + started.string() +
                                   ".part\" \"" + started.string() + "\"\nwait\n");
    fs::permissions(bin / "soffice", fs::perms::owner_all);
    auto env = environment;
    env.emplace_back("PATH", bin.string() + ":/usr/bin:/bin");
    const fs::path out = folder / "out";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(started);
        Program program({"report", "all", "--pdf", "--log", log.native(), "--out", out.native()},
                        folder, env);
        // Waits until the stand-in has started (or the program ended without it).
        int status = 0;
        pid_t ended = 0;
        while (!fs::exists(started) && (ended = ::waitpid(program.Pid(), &status, WNOHANG)) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(ended, 0) << "the program ended before LibreOffice started";
        ASSERT_FALSE(FileNames(folder / "tmp").empty());
        pid_t shell = 0;
        pid_t child = 0;
        std::istringstream(ReadFile(started)) >> shell >> child;
        ASSERT_GT(child, 0);

        ASSERT_EQ(::kill(program.Pid(), signal), 0);
        const Ran run = program.Wait();
        EXPECT_EQ(run.signal, signal) << run.err;
        EXPECT_EQ(FileNames(folder / "tmp"), std::vector<std::string>{});
        EXPECT_EQ(FileNames(out), std::vector<std::string>{});
        // The stand-in's child, in its process group, is reparented here: the program ended it.
        // (The stand-in's shell may reap it first, as it dies too: then it is simply gone.)
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        pid_t reaped = 0;
        while ((reaped = ::waitpid(child, &status, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                ADD_FAILURE() << "LibreOffice's stand-in outlived the program";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (reaped == child) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            EXPECT_NE(::kill(child, 0), 0);
        }
        ::waitpid(shell, &status, WNOHANG); // ended with its child, if the program did not reap it
    }
}

// Any command's start removes the day-old private folders a killed program left.
TEST_F(FileCommandsTest, AnyStartRemovesDayOldLeftOvers) {
    const fs::path old = folder / "tmp" / "pelmar41-report-Ab12Cd";
    const fs::path fresh = folder / "tmp" / "pelmar41-report-Ef34Gh";
    for (const fs::path& leftOver : {old, fresh}) {
        fs::create_directories(leftOver / "user");
        WriteFile(leftOver / "monthly.xlsx", "PK");
    }
    const time_t twoDaysAgo = ::time(nullptr) - 2 * 24 * 3600;
    const utimbuf times{twoDaysAgo, twoDaysAgo};
    ASSERT_EQ(::utime(old.c_str(), &times), 0);
    EXPECT_EQ(Pelmar41({"--version"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh / "monthly.xlsx"));
}

} // namespace
} // namespace pelmar41
