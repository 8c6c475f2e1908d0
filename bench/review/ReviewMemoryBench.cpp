// The peak memory of `pelmar41 review` against logs that make it keep little or much: lines that
// are all damage (event lines no record, lines of no kind), a ten-year log of 100,000 events and
// a log of 2,000,000 events. Prints each figure beside its goal: at most four times the log's
// size plus 100 MB.
//   bench_review_memory [--keep DIR]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Log {
    std::string what;
    fs::path path;
};

// Writes `count` copies of the line.
void WriteRepeated(const fs::path& path, const std::string& line, long count) {
    std::ofstream out(path, std::ios::binary);
    out << "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\nC INTERLOCK S/N: P41A00000012345\r\n";
    std::string chunk;
    for (int i = 0; i < 4096; ++i) {
        chunk += line;
    }
    for (long written = 0; written < count; written += 4096) {
        out.write(chunk.data(), static_cast<std::streamsize>(
                                    line.size() * static_cast<std::size_t>(
                                                      std::min<long>(4096, count - written))));
    }
}

// A log of `count` event records, about 28 a day, of every kind, as an upload writes them.
void WriteEvents(const fs::path& path, long count) {
    static constexpr const char* kCodes[] = {"PT", "TF", "PR", "RF", "NP", "RH", "BP", "OR"};
    std::ofstream out(path, std::ios::binary);
    out << "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\nC INTERLOCK S/N: P41A00000012345\r\n";
    const long firstDay = 16436; // 2015-01-01
    char line[96];
    for (long i = 0; i < count; ++i) {
        const long day = firstDay + i / 28;
        // Days to a civil date (Howard Hinnant's civil_from_days).
        const long z = day + 719468;
        const long era = z / 146097;
        const long doe = z - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153;
        const long d = doy - (153 * mp + 2) / 5 + 1;
        const long m = mp < 10 ? mp + 3 : mp - 9;
        const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
        const long second = (i % 28) * 3000 + 60;
        const int n = std::snprintf(
            line, sizeof line, "Z%04ld-%02ld-%02ld %02ld:%02ld:%02ld %s 0.%03ldmg/L +2%ld.5C\r\n",
            y, m, d, second / 3600, second / 60 % 60, second % 60, kCodes[i % 8], i % 400, i % 10);
        out.write(line, n);
    }
}

struct Measured {
    int exitCode = -1;
    double peakMB = 0;
    double seconds = 0;
};

// Runs the program with its output thrown away; its own peak resident memory.
Measured Run(const std::vector<std::string>& args) {
    std::fflush(stdout); // the child must not print what this process has buffered
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Measured measured;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        measured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        measured.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    measured.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return measured;
}

} // namespace

int main(int argc, char* argv[]) {
    fs::path folder =
        fs::temp_directory_path() / ("pelmar41-review-memory-" + std::to_string(::getpid()));
    const bool keep = argc == 3 && std::string(argv[1]) == "--keep";
    if (keep) {
        folder = argv[2];
    }
    fs::create_directories(folder);
    const std::vector<Log> logs = {
        {"20 MB: ten million event lines \"Z\"", folder / "z-lines.txt"},
        {"20 MB: 1.25 million lines of no kind", folder / "other-lines.txt"},
        {"ten-year log of 100,000 events", folder / "ten-years.txt"},
        {"2,000,000 events", folder / "two-million.txt"},
    };
    WriteRepeated(logs[0].path, "Z\n", 10'000'000);
    WriteRepeated(logs[1].path, "no record here\r\n", 1'250'000);
    WriteEvents(logs[2].path, 100'000);
    WriteEvents(logs[3].path, 2'000'000);

    for (const Log& log : logs) {
        const double sizeMB = static_cast<double>(fs::file_size(log.path)) / (1024.0 * 1024.0);
        const Measured review = Run({PELMAR41_EXE, "review", "--log", log.path.string()});
        const double goal = 4 * sizeMB + 100;
        std::printf("%-40s %7.1f MB log: review peak %7.1f MB in %5.1f s, exit %d (goal %s %.0f "
                    "MB)\n",
                    log.what.c_str(), sizeMB, review.peakMB, review.seconds, review.exitCode,
                    review.peakMB <= goal ? "met, <" : "MISSED, <", goal);
    }
    if (!keep) {
        fs::remove_all(folder);
    }
    return 0;
}
