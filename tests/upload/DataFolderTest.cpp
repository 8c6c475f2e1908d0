// Which data folder the program uses: PELMAR41_DATA_DIR, else its own folder when it may write
// there, else the user's application data folder. Run in a real program (a small probe that
// prints DataFolder()) copied into a folder of the test's own.
#include "tests/upload/SimProcess.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs the probe with exactly these environment entries; what it printed (without the line end).
// As root, the probe runs as nobody, so that a folder without write permission is one for it.
std::string RunProbe(const fs::path& probe, const std::vector<std::string>& environment) {
    std::vector<char*> envp;
    std::vector<std::string> entries = environment;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string path = probe.string();
    std::array<char*, 2> argv{path.data(), nullptr};
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string printed;
    char c = 0;
    while (::read(out[0], &c, 1) == 1) {
        printed += c;
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
    if (!printed.empty() && printed.back() == '\n') {
        printed.pop_back();
    }
    return printed;
}

TEST(DataFolder, VariableThenWritableProgramFolderThenUserDataFolder) {
    const test::TempFolder root;
    const fs::path top = root.Path();
    const fs::path program = top / "program";
    const fs::path chosen = top / "chosen";
    const fs::path userData = top / "user-data";
    fs::create_directories(program);
    const fs::path probe = program / "data-folder-probe";
    fs::copy_file(PELMAR41_DATA_FOLDER_PROBE, probe);
    // Everybody may look into the folders: the probe may run as nobody.
    ::chmod(top.c_str(), 0755);
    const std::string variable = "PELMAR41_DATA_DIR=" + chosen.string();
    const std::string xdg = "XDG_DATA_HOME=" + userData.string();
    const fs::path appData = userData / "应用程序向导生成的本地应用程序" / "Tavrin";

    struct Case {
        const char* what;
        bool programFolderWritable;
        bool variableSet;
        fs::path expected;
    };
    const Case cases[] = {
        {"the variable before a writable program folder", true, true, chosen},
        {"a writable program folder", true, false, program},
        {"the variable before the user's folder", false, true, chosen},
        {"the user's application data folder", false, false, appData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writable for whoever runs the probe, or for nobody but root.
        ::chmod(program.c_str(), c.programFolderWritable ? 0777 : 0555);
        std::vector<std::string> environment{xdg, "HOME=" + top.string()};
        if (c.variableSet) {
            environment.push_back(variable);
        }
        const std::string printed = RunProbe(probe, environment);
        EXPECT_EQ(printed, c.expected.string());
        ::chmod(program.c_str(), 0755);
    }
}

} // namespace
} // namespace pelmar41
