// `pelmar41 upload` as a program: exit codes, the log on standard output, the files of --out.
#include "tests/TestFiles.h"
#include "tests/upload/SimProcess.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

using test::ReadFile;

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

// Runs a shell command; standard error is kept in errFile.
ProgramRun RunCommand(const std::string& shellCommand, const std::string& errFile) {
    const std::string command = shellCommand + " 2>'" + errFile + "'";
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

// Runs pelmar41 with the arguments (quoted for the shell by the caller).
ProgramRun RunPelmar41(const std::string& args, const std::string& errFile) {
    return RunCommand(std::string("'") + PELMAR41_EXE + "' " + args, errFile);
}

TEST(UploadCommand, UsageErrorsExitTwo) {
    test::TempFolder folder;
    const std::string err = folder.Path() + "/err";
    for (const char* args : {"--unit kg", "--temp K", "--passes 0", "--silence x", "--bogus",
                             "--port", "--max-records 0", "--max-records 1.5"}) {
        const ProgramRun run = RunPelmar41(std::string("upload ") + args, err);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_NE(ReadFile(err).find("usage: pelmar41 upload"), std::string::npos) << args;
    }
}

TEST(UploadCommand, NoDeviceExitsOneNamesPortsThatAreNoneAndLeavesNoPortOpen) {
    test::TempFolder folder;
    test::SilentPort silent;
    const std::string err = folder.Path() + "/err";
    const std::string plainFile = folder.Path() + "/not-a-port";
    std::ofstream(plainFile) << "x";
    const ProgramRun run =
        RunPelmar41("upload --passes 2 --port /nonexistent/ttyUSB7 --port '" + plainFile +
                        "' --port " + silent.Port() + " --out '" + folder.Path() + "/out'",
                    err);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    const std::string messages = ReadFile(err);
    for (const std::string& expected :
         {"No device answered on 3 ports: COM1 (/nonexistent/ttyUSB7), COM2 (" + plainFile +
              "), COM3 (" + silent.Port() + ").",
          std::string("Cannot open COM1 (/nonexistent/ttyUSB7): no such port."),
          "Cannot open COM2 (" + plainFile + "): not a serial port."}) {
        EXPECT_NE(messages.find(expected), std::string::npos) << messages;
    }
    EXPECT_EQ(messages.find("Cannot open COM3"), std::string::npos) << messages;
    EXPECT_FALSE(silent.HeldOpen());
    EXPECT_FALSE(fs::exists(folder.Path() + "/out"));
}

// Exit 0 only when the log is out whole; every end without a log is 1, with the reason, and
// nothing saved. Only event records count: for the limit, and for a log worth saving.
TEST(UploadCommand, ExitsOneWheneverNoLogIsSaved) {
    const test::TempFolder records;
    const std::string headerOnly = records.Path() + "/header-only.txt";
    test::WriteFile(headerOnly, "C INTERLOCK S/N: P41A00000012345\r\n");
    // Header records between the event records, as a device that repeats its header sends them.
    const std::string headersBetween = records.Path() + "/headers-between.txt";
    std::string lines;
    for (int i = 1; i <= 8; ++i) {
        lines += "C INTERLOCK S/N: P41A00000012345\r\nZ2025-01-0" + std::to_string(i) +
                 " 08:00:00 PT  0.0000+23.5\r\n";
    }
    test::WriteFile(headersBetween, lines);
    struct Case {
        std::vector<std::string> simArgs;
        const char* uploadArgs;
        int exitCode;
        int savedRecords; // event lines in <serial>.txt, -1: no file
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{"--hangup-after", "banner", "--hangup-wait", "30"},
         "",
         1,
         -1,
         {"sent its identification block and then nothing.", "the device was unplugged"}},
        {{"--header-delay", "0", "--count", "30", "--fast", "--hangup-after", "10", "--hangup-wait",
          "30"},
         "",
         0,
         10,
         {"the device was unplugged (the port closed): 10 records received", "Log saved to"}},
        {{"--header-delay", "0.3", "--count", "30", "--fast"},
         "--max-records 5",
         0,
         5,
         {"5 records received", "stopped at its limit of 5 records",
          "a larger limit may be set with --max-records"}},
        {{"--header-delay", "0.3", "--records", headersBetween, "--fast"},
         "--max-records 5",
         0,
         5,
         {"stopped at its limit of 5 records (the device may hold more): 5 records received"}},
        // A misframed identification block is no header: no serial number, nothing saved.
        {{"--banners-only", "400"},
         "",
         1,
         -1,
         {"sent its identification block and then no record."}},
        {{"--header-delay", "0.3", "--records", headerOnly, "--fast"},
         "",
         1,
         -1,
         {"sent its identification block and a header record, but no event record."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages.front());
        test::TempFolder folder;
        test::SimProcess sim(c.simArgs);
        const std::string err = folder.Path() + "/err";
        const fs::path out = fs::path(folder.Path()) / "out";
        const ProgramRun run =
            RunPelmar41("upload --silence 1 " + std::string(c.uploadArgs) + " --port " +
                            sim.Port() + " --out '" + out.string() + "'",
                        err);
        const std::string messages = ReadFile(err);
        EXPECT_EQ(run.exitCode, c.exitCode) << messages;
        for (const std::string& expected : c.messages) {
            EXPECT_NE(messages.find(expected), std::string::npos) << messages;
        }
        const fs::path saved = out / "P41A00000012345.txt";
        if (c.savedRecords < 0) {
            EXPECT_FALSE(fs::exists(out)) << "nothing is saved, no folder made";
            EXPECT_EQ(messages.find("Log saved"), std::string::npos) << messages;
        } else {
            EXPECT_EQ(test::CountLines(ReadFile(saved), 'Z'), c.savedRecords);
            EXPECT_EQ(ReadFile(saved), run.out);
        }
    }
}

// A full disk, made with a small file system of its own (a private mount namespace: needs the
// right to make one, else the test is skipped).
TEST(UploadCommand, AFullDiskSaysSoAndLeavesNoPartialFile) {
    if (std::system("unshare -m true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no mount namespace available";
    }
    test::TempFolder folder;
    test::SimProcess sim({"--header-delay", "0.3", "--count", "3000", "--fast"});
    const fs::path out = fs::path(folder.Path()) / "full";
    const fs::path listing = fs::path(folder.Path()) / "listing";
    fs::create_directory(out);
    const std::string script = "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 99; "
                               "\"$0\" upload --silence 1 --port \"$2\" --out \"$1\"; status=$?; "
                               "find \"$1\" -mindepth 1 >\"$3\"; exit $status";
    const ProgramRun run =
        RunCommand("unshare -m sh -c '" + script + "' '" + PELMAR41_EXE + "' '" + out.string() +
                       "' '" + sim.Port() + "' '" + listing.string() + "'",
                   folder.Path() + "/err");
    if (run.exitCode == 99) {
        GTEST_SKIP() << "no tmpfs mount allowed";
    }
    const std::string messages = ReadFile(folder.Path() + "/err");
    EXPECT_EQ(run.exitCode, 1) << messages;
    EXPECT_EQ(test::CountLines(run.out, 'Z'), 3000); // standard output has the whole log
    EXPECT_NE(messages.find("Cannot write " + (out / "P41A00000012345.txt").string() +
                            ": No space left on device"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("Cannot write the archive"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("Ctrl+"), std::string::npos) << messages; // no key of the window
    // Nothing but the (empty) archive folder: no partial file, no temporary file.
    EXPECT_EQ(ReadFile(listing), (out / "P41A00000012345").string() + "\n");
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

// A closed terminal (SIGHUP), like Ctrl+C and a termination request, stops the upload and saves
// what arrived: the log text file and its archive hold the records sent before the signal, which
// comes once the log has begun to arrive on standard output.
TEST(UploadCommand, ASignalStopsTheUploadAndSavesWhatArrived) {
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        test::TempFolder folder;
        test::SimProcess sim(
            {"--header-delay", "0.1", "--count", "100000", "--serial", "P41B00000000778"});
        const fs::path out = fs::path(folder.Path()) / "out";
        const fs::path logged = fs::path(folder.Path()) / "stdout";
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            const int fd = ::open(logged.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDOUT_FILENO);
            ::execl(PELMAR41_EXE, PELMAR41_EXE, "upload", "--silence", "5", "--port",
                    sim.Port().c_str(), "--out", out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_TRUE(
            test::WaitFor([&] { return test::CountLines(ReadFile(logged), 'Z') >= 3; }, 60));
        ASSERT_EQ(::kill(program, signal), 0);
        int status = 0;
        ASSERT_TRUE(
            test::WaitFor([&] { return ::waitpid(program, &status, WNOHANG) == program; }, 120));
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const std::string log = ReadFile(logged);
        EXPECT_GE(test::CountLines(log, 'Z'), 3);
        EXPECT_EQ(ReadFile(out / "P41B00000000778.txt"), log);
        const fs::path archives = out / "P41B00000000778";
        ASSERT_TRUE(fs::is_directory(archives));
        EXPECT_EQ(ReadFile(fs::directory_iterator(archives)->path()), log);
    }
}

// Memory that runs out in the middle of an upload stops it with a message and exit 1, and keeps
// every record that arrived: the log saved holds them, each whole. How much memory the program
// needs to start differs between machines, so the address-space limit is found by halving: too
// low and no record arrives (the system's loader or a library may even fail before the program
// runs), too high and all the records fit.
TEST(UploadCommand, RunningOutOfMemoryKeepsWhatArrivedAndExitsOne) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // A sanitizer maps terabytes of shadow memory at start, which no address-space limit
    // allows, and its allocator ends the program instead of throwing std::bad_alloc.
    GTEST_SKIP() << "not under a sanitizer: an address-space limit stops the sanitizer itself";
#endif
    constexpr int kRecords = 60000; // about 2.3 MB of log text
    const std::string kStopped = "Upload stopped: not enough memory: ";
    enum class Result { TooLow, StoppedWithRecords, AllReceived };
    struct Probe {
        Result result = Result::TooLow;
        std::string messages;
        std::string saved; // <serial>.txt, when written
        int exitCode = -1;
        std::string out;
    };
    test::TempFolder folder;
    const auto run = [&](long limitKb) {
        test::SimProcess sim(
            {"--header-delay", "0", "--count", std::to_string(kRecords), "--fast"});
        const fs::path out = fs::path(folder.Path()) / ("out-" + std::to_string(limitKb));
        const std::string err = folder.Path() + "/err";
        const ProgramRun ran =
            RunCommand("ulimit -v " + std::to_string(limitKb) + "; '" + PELMAR41_EXE +
                           "' upload --silence 1 --max-records 100000000 --port " + sim.Port() +
                           " --out '" + out.string() + "'",
                       err);
        Probe probe;
        probe.exitCode = ran.exitCode;
        probe.out = ran.out;
        probe.messages = ReadFile(err);
        probe.saved = ReadFile(out / "P41A00000012345.txt");
        probe.result = probe.messages.find(kStopped) != std::string::npos
                           ? Result::StoppedWithRecords
                       : ran.exitCode == 0 ? Result::AllReceived
                                           : Result::TooLow;
        return probe;
    };
    long low = 16 * 1024;   // KB: far too little to start
    long high = 512 * 1024; // KB: all the records fit
    std::optional<Probe> stopped;
    while (!stopped && high - low > 256) {
        const long middle = (low + high) / 2;
        Probe probe = run(middle);
        SCOPED_TRACE(std::to_string(middle) + " KB: " + probe.messages);
        // Once the program has found the device, running out of memory is its to handle.
        if (probe.messages.find("device found") != std::string::npos) {
            ASSERT_NE(probe.exitCode, -1) << "the upload aborted";
            EXPECT_TRUE(probe.result != Result::TooLow ||
                        probe.messages.find("not enough memory") != std::string::npos);
        }
        switch (probe.result) {
        case Result::TooLow:
            low = middle;
            break;
        case Result::AllReceived:
            high = middle;
            break;
        case Result::StoppedWithRecords:
            stopped = std::move(probe);
            break;
        }
    }
    ASSERT_TRUE(stopped) << "no limit between " << low << " and " << high << " KB stops the upload";
    EXPECT_EQ(stopped->exitCode, 1);
    const std::size_t at = stopped->messages.find(kStopped);
    const int records = std::atoi(stopped->messages.c_str() + at + kStopped.size());
    EXPECT_GT(records, 0);
    EXPECT_LE(records, kRecords); // memory may run out after the last record, too
    EXPECT_NE(stopped->messages.find("Log saved to"), std::string::npos) << stopped->messages;
    EXPECT_EQ(test::CountLines(stopped->saved, 'Z'), records);
    // The same whole lines on standard output and in the file (compared without a diff: the log
    // is megabytes long).
    EXPECT_TRUE(stopped->saved == stopped->out) << stopped->saved.size() << " bytes saved, "
                                                << stopped->out.size() << " on standard output";
    EXPECT_TRUE(stopped->saved.ends_with("\r\n"));
}

} // namespace
} // namespace pelmar41
