// `pelmar41 upload` as a program: exit codes, the log on standard output, the files of --out.
#include "tests/upload/SimProcess.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

// Runs pelmar41 with the arguments (quoted for the shell by the caller); standard error is kept in
// errFile.
ProgramRun RunPelmar41(const std::string& args, const std::string& errFile) {
    const std::string command =
        std::string("'") + PELMAR41_EXE + "' " + args + " 2>'" + errFile + "'";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        run.out.append(buf.data(), n);
    }
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(UploadCommand, UsageErrorsExitTwo) {
    test::TempFolder folder;
    const std::string err = folder.Path() + "/err";
    for (const char* args :
         {"--unit kg", "--temp K", "--passes 0", "--silence x", "--bogus", "--port"}) {
        const ProgramRun run = RunPelmar41(std::string("upload ") + args, err);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_NE(ReadFile(err).find("usage: pelmar41 upload"), std::string::npos) << args;
    }
}

TEST(UploadCommand, NoDeviceExitsOneAndLeavesNoPortOpen) {
    test::TempFolder folder;
    test::SilentPort silent;
    const std::string err = folder.Path() + "/err";
    const ProgramRun run = RunPelmar41("upload --passes 2 --port /nonexistent/ttyUSB7 --port " +
                                           silent.Port() + " --out '" + folder.Path() + "/out'",
                                       err);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(
        ReadFile(err).find("No device answered on 2 ports: COM1 (/nonexistent/ttyUSB7), COM2 (" +
                           silent.Port() + ")."),
        std::string::npos)
        << ReadFile(err);
    EXPECT_FALSE(silent.HeldOpen());
    EXPECT_FALSE(fs::exists(folder.Path() + "/out"));
}

TEST(UploadCommand, LogOnStandardOutputAndFilesInTheOutFolder) {
    test::TempFolder folder;
    test::SimProcess sim(
        {"--header-delay", "0.3", "--count", "25", "--fast", "--serial", "P41B00000000777"});
    const std::string err = folder.Path() + "/err";
    const fs::path out = fs::path(folder.Path()) / "out";
    const ProgramRun run = RunPelmar41("upload --silence 1 --unit mg/100mL --temp F --port " +
                                           sim.Port() + " --out '" + out.string() + "'",
                                       err);
    EXPECT_EQ(run.exitCode, 0) << ReadFile(err);
    EXPECT_EQ(run.out.substr(0, 1), "A");
    EXPECT_NE(run.out.find("mg/100mL "), std::string::npos);
    EXPECT_NE(run.out.find("F\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(out / "P41B00000000777.txt"), run.out);
    const fs::path archives = out / "P41B00000000777";
    ASSERT_TRUE(fs::is_directory(archives));
    const auto archive = fs::directory_iterator(archives)->path();
    EXPECT_EQ(ReadFile(archive), run.out);
    const std::string messages = ReadFile(err);
    EXPECT_NE(messages.find("25 records received, 0 not recognised"), std::string::npos);
    EXPECT_NE(messages.find(archive.string()), std::string::npos);
    EXPECT_NE(messages.find((out / "P41B00000000777.txt").string()), std::string::npos);
}

} // namespace
} // namespace pelmar41
