// `pelmar41 review --csv` without charts reads the log in passes, holding nothing per event: its
// text and CSV are those of the review with charts (which holds the log's tables), on a file and
// on standard output; a log that changes between the passes is refused, the earlier CSV kept.
#include "ReviewLog.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::EventLine;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder of the test's own, gone with it.
struct TempFolder {
    TempFolder() {
        std::string name = (fs::temp_directory_path() / "pelmar41-passes-XXXXXX").string();
        path = ::mkdtemp(name.data()) != nullptr ? fs::path(name) : fs::path();
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// `pelmar41 review` running with its standard output and error on pipes of the test, and a data
// folder of its own (no history is known).
class ReviewProcess {
public:
    ReviewProcess(const std::vector<std::string>& args, const fs::path& dataFolder) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        // A small pipe: the review's text fills it and waits for the test to read.
        ::fcntl(out[0], F_SETPIPE_SZ, 4096);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<std::string> words = {PELMAR41_EXE, "review"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> settings = {"PELMAR41_DATA_DIR=" + dataFolder.string()};
        std::vector<char*> envp;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!std::string_view(*entry).starts_with("PELMAR41_DATA_DIR=")) {
                envp.push_back(*entry);
            }
        }
        envp.push_back(settings.front().data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, PELMAR41_EXE, &actions, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~ReviewProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
        ::close(m_err);
    }

    bool Started() const { return m_pid > 0; }
    // Waits until the review has written to its standard output.
    bool OutputBegun() const {
        pollfd ready{m_out, POLLIN, 0};
        return ::poll(&ready, 1, 120000) == 1 && (ready.revents & POLLIN) != 0;
    }
    // Reads both outputs to their ends (as they come, so that neither pipe fills) and waits for
    // the exit: its code, or -1.
    int Finish(std::string& out, std::string& err) {
        std::array<pollfd, 2> open = {pollfd{m_out, POLLIN, 0}, pollfd{m_err, POLLIN, 0}};
        std::array<std::string*, 2> texts = {&out, &err};
        std::array<char, 65536> buffer{};
        while (open[0].fd >= 0 || open[1].fd >= 0) {
            if (::poll(open.data(), open.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            for (std::size_t i = 0; i < open.size(); ++i) {
                if (open[i].fd < 0 || open[i].revents == 0) {
                    continue;
                }
                const ssize_t n = ::read(open[i].fd, buffer.data(), buffer.size());
                if (n > 0) {
                    texts[i]->append(buffer.data(), static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    open[i].fd = -1; // at its end
                }
            }
        }
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Outcome Review(const std::vector<std::string>& args, const fs::path& dataFolder) {
    ReviewProcess process(args, dataFolder);
    Outcome run;
    if (process.Started()) {
        run.exitCode = process.Finish(run.out, run.err);
    }
    return run;
}

// A log whose review text is long (a thousand findings, far more than a pipe holds): the clock
// set back every other record, records twice, a gap, a damaged line, a second upload.
std::string LongLog() {
    std::vector<std::string> lines = {EventLine("2024-06-01 10:00:00", "PT")};
    std::string text = test::LogText(lines);
    lines.clear();
    for (int i = 0; i < 1200; ++i) {
        lines.push_back(EventLine(i % 2 == 0 ? "2025-01-06 22:10:00" : "2025-01-06 22:00:00",
                                  i % 3 == 0 ? "TF" : "PT",
                                  i % 5 == 0 ? "0.120% +070.0F" : "0.000mg/L +21.0C"));
    }
    lines.push_back(EventLine("2025-03-01 07:00:00", "NP"));
    lines.push_back("Z2025-03-01 07:0?:00 PT 0.000mg/L +21.0C");
    lines.push_back("not a record");
    return text + test::LogText(lines);
}

TEST(ReviewPasses, TheTextAndCsvAreThoseOfTheReviewThatHoldsTheLog) {
    const TempFolder folder;
    const fs::path log = folder.path / "log.txt";
    WriteFile(log, LongLog());
    const std::string logArg = log.string();
    const Outcome held = Review({"--log", logArg, "--csv", (folder.path / "held.csv").string(),
                                 "--charts", (folder.path / "charts").string()},
                                folder.path);
    ASSERT_EQ(held.exitCode, 0) << held.err;
    const std::string heldCsv = ReadFile(folder.path / "held.csv");
    ASSERT_NE(held.out.find("Clock set back"), std::string::npos);
    ASSERT_NE(held.out.find("Duplicate record"), std::string::npos);

    const Outcome toFile =
        Review({"--log", logArg, "--csv", (folder.path / "e.csv").string()}, folder.path);
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(toFile.out, held.out);
    EXPECT_EQ(ReadFile(folder.path / "e.csv"), heldCsv);
    EXPECT_EQ(toFile.err, "pelmar41: wrote " + (folder.path / "e.csv").string() + "\n");

    // On standard output the CSV alone; the text goes to standard error.
    const Outcome toOutput = Review({"--log", logArg, "--csv", "-"}, folder.path);
    ASSERT_EQ(toOutput.exitCode, 0) << toOutput.err;
    EXPECT_EQ(toOutput.out, heldCsv);
    EXPECT_EQ(toOutput.err, held.out);
}

TEST(ReviewPasses, ALogChangedBetweenThePassesIsRefusedAndTheEarlierCsvKept) {
    const TempFolder folder;
    const fs::path log = folder.path / "log.txt";
    const fs::path csv = folder.path / "events.csv";
    const std::string text = LongLog();
    WriteFile(log, text);
    WriteFile(csv, "the earlier table\r\n");
    ReviewProcess process({"--log", log.string(), "--csv", csv.string()}, folder.path);
    ASSERT_TRUE(process.Started());
    // The text comes once the summary and findings are made, before the CSV's pass; it is longer
    // than the pipe holds, so the review waits on it while the log changes.
    ASSERT_TRUE(process.OutputBegun());
    std::string changed = text;
    changed[changed.find("PT 0.000mg/L")] = 'R';
    WriteFile(log, changed);
    std::string out;
    std::string err;
    EXPECT_EQ(process.Finish(out, err), 1) << err;
    EXPECT_NE(err.find("it changed while it was read"), std::string::npos) << err;
    EXPECT_EQ(err.find("wrote"), std::string::npos) << err;
    EXPECT_NE(out.find("Integrity findings"), std::string::npos);
    EXPECT_EQ(ReadFile(csv), "the earlier table\r\n");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"events.csv", "log.txt"}));
}

} // namespace
} // namespace pelmar41
