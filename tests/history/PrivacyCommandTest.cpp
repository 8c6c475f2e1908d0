// The client's details and the history as programs under hostile use: saves of one interlock's
// details by several programs at once (on both databases), details given in a file or on standard
// input, terminal escapes in what is shown, the output path rule of --csv, every message line with
// the program's prefix, and no core file.
#include "tests/TestFiles.h"
#include "tests/history/HistoryBackends.h"
#include "tests/history/HistoryFixture.h"
#include "tests/history/ProgramRun.h"

#include <QProcess>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::Backend;
using test::DataFolderFixture;
using test::Finished;
using test::Has;
using test::LogText;
using test::Pelmar41;
using test::ProgramRun;
using test::StartPelmar41;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// These interlocks have no upload: their details are kept with --new, as an agent keeps those of
// an interlock fitted before its first upload.
QStringList NewInterlock(const QStringList& args) {
    return args.contains(QStringLiteral("--set")) || args.contains(QStringLiteral("--set-from"))
               ? QStringList{QStringLiteral("--new")}
               : QStringList{};
}

class ClientAtOnce : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            const HistoryLocation location = test::FreshLocation(GetParam(), m_folder.Path());
            m_database = {QStringLiteral("--database"), Q(Describe(location))};
        }
    }
    QStringList Client(const QStringList& args) {
        return QStringList{QStringLiteral("client"), QStringLiteral("--serial"),
                           QStringLiteral("RACE1")} +
               args + NewInterlock(args) + m_database;
    }
    std::string Show() {
        const ProgramRun shown = Pelmar41(m_folder.Path(), Client({QStringLiteral("--show")}));
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        return shown.out;
    }
    DataFolderFixture m_folder;
    QStringList m_database;
};

// Each program sets a field of its own, all at once, round after round: every one says "kept"
// and every field stays (a save that read, then deleted and wrote all fields lost some).
TEST_P(ClientAtOnce, SavesOfDifferentFieldsAllStay) {
    constexpr const char* kFields[] = {"driver", "licence", "vehicle", "address", "agent"};
    for (int round = 0; round < 4; ++round) {
        std::vector<std::unique_ptr<QProcess>> programs;
        for (const char* field : kFields) {
            programs.push_back(StartPelmar41(
                m_folder.Path(),
                Client({QStringLiteral("--set"),
                        Q(std::string(field) + "=" + field + "-" + std::to_string(round))})));
        }
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const ProgramRun run = Finished(*programs[i]);
            EXPECT_EQ(run.exitCode, 0) << kFields[i] << ": " << run.err;
            EXPECT_TRUE(Has(run.err, "are kept")) << run.err;
        }
        const std::string shown = Show();
        for (const char* field : kFields) {
            const std::string line =
                std::string(field) + "=" + field + "-" + std::to_string(round) + "\n";
            EXPECT_TRUE(Has(shown, line)) << "round " << round << ":\n" << shown;
        }
    }
}

// Programs that all set the same field at once: the field ends with the value of one that said
// "kept"; every other one either was kept before it or says that its save was not kept.
TEST_P(ClientAtOnce, SavesOfOneFieldNeverLoseSilently) {
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < 4; ++i) {
            programs.push_back(StartPelmar41(
                m_folder.Path(),
                Client({QStringLiteral("--set"),
                        Q("driver=D" + std::to_string(round) + "-" + std::to_string(i))})));
        }
        std::vector<std::string> kept;
        for (auto& program : programs) {
            const ProgramRun run = Finished(*program);
            if (run.exitCode == 0) {
                kept.push_back(run.err);
            } else {
                EXPECT_EQ(run.exitCode, 1) << run.err;
                EXPECT_TRUE(Has(run.err, "another program changed the driver")) << run.err;
            }
        }
        EXPECT_FALSE(kept.empty());
        const std::string shown = Show();
        EXPECT_TRUE(Has(shown, "driver=D" + std::to_string(round) + "-")) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(History, ClientAtOnce,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), test::BackendName);

class ClientPrivacyCommand : public ::testing::Test {
protected:
    ProgramRun Client(const QStringList& args) {
        return Pelmar41(m_folder.Path(),
                        QStringList{QStringLiteral("client"), QStringLiteral("--serial"),
                                    QStringLiteral("F1")} +
                            args + NewInterlock(args));
    }
    std::string Show() { return Client({QStringLiteral("--show")}).out; }
    DataFolderFixture m_folder;
};

// The details in a file, or on standard input: nothing of them on the command line, where every
// user of the machine could read them in the process list.
TEST_F(ClientPrivacyCommand, DetailsAreReadFromAFileOrStandardInput) {
    const fs::path file = m_folder.Path() / "details.txt";
    test::WriteFile(file, "# the client of F1\r\ndriver=Ann = Other\r\n\nvehicle=AB-12\n"
                          "address=1 Long Road, Town\n");
    const ProgramRun fromFile = Client({QStringLiteral("--set-from"), Q(file.string())});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(Show(), "driver=Ann = Other\nlicence=\nvehicle=AB-12\nborn=\nfitted=\n"
                      "address=1 Long Road, Town\nagent=\n");

    const auto program =
        StartPelmar41(m_folder.Path(),
                      {QStringLiteral("client"), QStringLiteral("--serial"), QStringLiteral("F1"),
                       QStringLiteral("--set-from"), QStringLiteral("-"), QStringLiteral("--new")});
    program->write("vehicle=\nagent=Pat\n");
    program->closeWriteChannel();
    const ProgramRun fromInput = Finished(*program);
    ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err;
    EXPECT_EQ(Show(), "driver=Ann = Other\nlicence=\nvehicle=\nborn=\nfitted=\n"
                      "address=1 Long Road, Town\nagent=Pat\n");
}

TEST_F(ClientPrivacyCommand, ABadDetailsFileChangesNothingAndIsNotRepeated) {
    ASSERT_EQ(Client({QStringLiteral("--set"), QStringLiteral("driver=Kept")}).exitCode, 0);
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"unknown field", "driver=Zyxw\nname=Zyxw Secret\n", "line 2: unknown field"},
        {"no equals sign", "Zyxw Secret\n", "line 1: --set wants FIELD=VALUE"},
        {"not UTF-8", "driver=Zyxw\xFF\n", "line 1: the driver given is not valid UTF-8"},
        {"too long", "address=Zyxw" + std::string(600, 'y') + "\n", "at most 500"},
        {"far too large", std::string(70 * 1024, '#'), "is no client's details"},
    };
    for (const auto& c : cases) {
        const fs::path file = m_folder.Path() / "bad.txt";
        test::WriteFile(file, c.text);
        const ProgramRun run = Client({QStringLiteral("--set-from"), Q(file.string())});
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_TRUE(Has(run.err, c.says)) << c.name << ": " << run.err;
        EXPECT_FALSE(Has(run.err, "Zyxw")) << c.name << ": " << run.err;
    }
    const ProgramRun missing =
        Client({QStringLiteral("--set-from"), Q((m_folder.Path() / "none.txt").string())});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Has(missing.err, "cannot read")) << missing.err;
    EXPECT_TRUE(Has(Show(), "driver=Kept\n"));
}

// What is shown on a terminal never acts on it: an escape sequence in a detail (set the window's
// title, clear the screen), a C1 control and bytes that are not UTF-8 are shown escaped.
TEST_F(ClientPrivacyCommand, ShownDetailsCannotActOnTheTerminal) {
    const fs::path file = m_folder.Path() / "details.txt";
    test::WriteFile(file, "driver=\x1b]0;owned\x07\x1b[2JName\n"
                          "vehicle=CSI \xC2\x9B"
                          "31m \xC3\xA9t\xC3\xA9\n");
    ASSERT_EQ(Client({QStringLiteral("--set-from"), Q(file.string())}).exitCode, 0);
    const std::string shown = Show();
    EXPECT_TRUE(Has(shown, "driver=\\x1b]0;owned\\x07\\x1b[2JName\n")) << shown;
    EXPECT_TRUE(Has(shown, "vehicle=CSI \\x9b31m \xC3\xA9t\xC3\xA9\n")) << shown;
    EXPECT_FALSE(Has(shown, "\x1b"));
}

class HistoryHostile : public ::testing::Test {
protected:
    DataFolderFixture m_folder;
};

TEST_F(HistoryHostile, TheListShowsEscapesEscaped) {
    m_folder.Archive("E\x1b[2J", 0, LogText("E\x1b]0;t\x07", {"2025-01-01 08:00:00"}));
    const ProgramRun listed = Pelmar41(m_folder.Path(), {QStringLiteral("history")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_FALSE(Has(listed.out + listed.err, "\x1b")) << listed.out;
    EXPECT_FALSE(Has(listed.out + listed.err, "\x07")) << listed.out;
    EXPECT_TRUE(Has(listed.out, "E\\x1b]0;t\\x07")) << listed.out;
}

// One rule for every output: never over an input, a saved log or an archive of the data folder
// (also through a link from elsewhere); "-" is standard output.
TEST_F(HistoryHostile, TheCsvGoesNeitherOverTheProgramsFilesNorToAFileNamedDash) {
    const std::string archive = m_folder.Archive("C1", 0, LogText("C1", {"2025-01-01 08:00:00"}));
    const fs::path savedLog = m_folder.Path() / "C1.txt";
    const std::string logText = LogText("C1", {"2025-01-01 08:00:00"});
    test::WriteFile(savedLog, logText);
    DataFolderFixture elsewhere;
    const fs::path link = elsewhere.Path() / "list.csv";
    fs::create_symlink(savedLog, link);
    const struct {
        fs::path csv;
        const char* says;
    } cases[] = {
        {savedLog, "it is a saved log in the data folder"},
        {link, "it is a saved log in the data folder"},
        {m_folder.Path() / archive, "it is an upload's archive"},
        {m_folder.Path() / "history.sqlite-wal", "it is the history's catalogue"},
    };
    for (const auto& c : cases) {
        const ProgramRun run =
            Pelmar41(m_folder.Path(),
                     {QStringLiteral("history"), QStringLiteral("--csv"), Q(c.csv.string())});
        EXPECT_EQ(run.exitCode, 2) << c.csv;
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
    }
    EXPECT_EQ(test::ReadFile(savedLog), logText);

    const fs::path cwd = fs::current_path();
    fs::current_path(elsewhere.Path());
    const ProgramRun toOutput = Pelmar41(
        m_folder.Path(), {QStringLiteral("history"), QStringLiteral("--csv"), QStringLiteral("-")});
    fs::current_path(cwd);
    ASSERT_EQ(toOutput.exitCode, 0) << toOutput.err;
    EXPECT_EQ(toOutput.out.rfind("Serial number,Uploaded,", 0), 0u) << toOutput.out;
    EXPECT_FALSE(fs::exists(elsewhere.Path() / "-"));
}

// Every line on standard error starts with the program's name: the database driver's own words
// and the comparison's too.
TEST_F(HistoryHostile, EveryMessageLineHasThePrefix) {
    const ProgramRun unreachable = Pelmar41(
        m_folder.Path(), {QStringLiteral("history"), QStringLiteral("--database"),
                          Q("postgresql://nobody@localhost:1/none?host=" +
                            (m_folder.Path() / "nosocket").string() + "&connect_timeout=2")});
    EXPECT_EQ(unreachable.exitCode, 1) << unreachable.err;
    const fs::path fifo = m_folder.Path() / "fifo1";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ProgramRun compared =
        Pelmar41(m_folder.Path(), {QStringLiteral("history"), QStringLiteral("compare"),
                                   Q(fifo.string()), Q(fifo.string())});
    EXPECT_EQ(compared.exitCode, 1) << compared.err;
    for (const ProgramRun* run : {&unreachable, &compared}) {
        ASSERT_FALSE(run->err.empty());
        std::size_t at = 0;
        while (at < run->err.size()) {
            EXPECT_EQ(run->err.compare(at, 10, "pelmar41: "), 0) << run->err;
            at = run->err.find('\n', at);
            at = at == std::string::npos ? run->err.size() : at + 1;
        }
        EXPECT_FALSE(Has(run->err, "QPSQL")) << run->err;
        EXPECT_FALSE(Has(run->err, "QSqlQuery")) << run->err;
    }
}

// A crash writes no core file: the program holds a client's details in its memory. The program is
// started with the core size limit raised as far as allowed; it lowers it itself.
TEST(CoreDumps, ACrashWritesNoCoreFile) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
    if (limit.rlim_max == 0) {
        GTEST_SKIP() << "no core file can be written here whatever the program does";
    }
    DataFolderFixture folder;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELMAR41_DATA_DIR"), Q(folder.Path().string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q((folder.Path() / ".config").string()));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(Q(folder.Path().string()));
    program.setChildProcessModifier([max = limit.rlim_max] {
        const rlimit raised{max, max};
        ::setrlimit(RLIMIT_CORE, &raised);
    });
    // It waits for its details on standard input.
    program.start(QStringLiteral(PELMAR41_EXE),
                  {QStringLiteral("client"), QStringLiteral("--serial"), QStringLiteral("K1"),
                   QStringLiteral("--set-from"), QStringLiteral("-"), QStringLiteral("--new")});
    ASSERT_TRUE(program.waitForStarted());
    program.write("driver=Core Dump Name\n");
    const auto pid = static_cast<pid_t>(program.processId());
    // Its limits as the system shows them, once main has run (the limit is set first thing).
    std::string limits;
    for (int tries = 0; tries < 1000 && !Has(limits, "Max core file size        0"); ++tries) {
        limits = test::ReadFile("/proc/" + std::to_string(pid) + "/limits");
        program.waitForReadyRead(10);
    }
    EXPECT_TRUE(Has(limits, "Max core file size        0                    0")) << limits;
    ::kill(pid, SIGSEGV);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("core", 0), std::string::npos)
            << entry.path();
    }
}

} // namespace
} // namespace pelmar41
