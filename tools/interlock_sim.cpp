// interlock-sim: plays a breath-alcohol interlock on a pseudo-terminal.
//
// Prints the path of the port on standard output, waits until a program opens it (and sets its
// line up), then sends the identification block, waits 1.2 s, and sends the header and the event
// records at the line rate of 115200 baud (10 bits a byte) or, with --fast, as fast as the reader
// takes them. Then it stays silent until the program closes the port.
#include "tools/SimLog.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// With --hold-banner or --hold-header: how many times SIGUSR1 has let the simulator go on.
volatile std::sig_atomic_t g_released = 0;
void OnRelease(int) {
    g_released = g_released + 1;
}

// Waits until SIGUSR1 has come `count` times in all (or the simulator is stopped).
void WaitReleased(std::sig_atomic_t count) {
    while (!g_stop && g_released < count) {
        std::this_thread::sleep_for(2ms);
    }
}

struct Options {
    pelmar41::sim::LogPlan log;
    std::string recordsFile;
    bool fast = false;
    bool lowerCaseBanner = false;
    long bannersOnly = 0; // identification blocks sent and nothing else; 0: a normal device
    bool holdBanner = false;
    bool holdHeader = false;
    double lateSeconds = 0;
    int noiseBytes = 0;
    long dropInRecord = 0; // 1-based event record that loses one byte; 0: none
    long hangupAfter = -1; // hang up after this many event records; -1: never
    bool hangupAfterBanner = false;
    double hangupWait = 1; // the longest wait for the program to take what was sent
    double headerDelay = 1.2;
    double exitTimeout = 600;
    std::string timesFile; // monotonic time of each event record's last byte, for benchmarks
};

void Usage(std::FILE* out) {
    std::fputs(
        "usage: interlock-sim [options]\n"
        "  --seed N            seed of the generated log (default 1)\n"
        "  --months N          months of generated events (default 12)\n"
        "  --events-per-day N  average events a day (default 4)\n"
        "  --start YYYY-MM     first month (default 2025-01)\n"
        "  --count N           exactly N event records (as many days as needed)\n"
        "  --serial TEXT       serial number sent in the header (15 characters, default "
        "P41A00000012345)\n"
        "  --records FILE      play the 'C' and 'Z' lines of FILE instead of a generated log\n"
        "  --fast              no line-rate pacing\n"
        "  --lowercase-banner  identification block starts with 'a' (not the device)\n"
        "  --banners-only N    send the identification block N times, never a record\n"
        "  --late SECONDS      ignore the port for this long before answering\n"
        "  --hold-banner       answer only once SIGUSR1 has come\n"
        "  --hold-header       send the header only once SIGUSR1 has come (again)\n"
        "  --noise N           answer the first open with N noise bytes, the banner on the next\n"
        "  --drop-byte N       event record N (from 1) loses one byte on the line\n"
        "  --hangup-after N    hang up the line after N event records ('banner': right after\n"
        "                      the identification block), once the program has read what was\n"
        "                      sent or after --hangup-wait seconds, whichever comes first\n"
        "  --hangup-wait S     (default 1)\n"
        "  --header-delay S    pause between banner and header (default 1.2)\n"
        "  --exit-timeout S    give up waiting for the program after S seconds (default 600)\n"
        "  --times FILE        write the monotonic time (ns) at which each record was sent\n",
        out);
}

bool ParseOptions(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        auto number = [&](auto& out) {
            const auto v = value();
            if (!v) {
                return false;
            }
            char* end = nullptr;
            const double d = std::strtod(v->c_str(), &end);
            if (end == v->c_str() || *end != '\0' || d < 0) {
                return false;
            }
            out = static_cast<std::remove_reference_t<decltype(out)>>(d);
            return true;
        };
        bool ok = true;
        if (arg == "--seed") {
            ok = number(opt.log.seed);
        } else if (arg == "--months") {
            ok = number(opt.log.months);
        } else if (arg == "--events-per-day") {
            ok = number(opt.log.eventsPerDay);
        } else if (arg == "--count") {
            ok = number(opt.log.count);
        } else if (arg == "--start") {
            const auto v = value();
            ok = v &&
                 std::sscanf(v->c_str(), "%d-%d", &opt.log.startYear, &opt.log.startMonth) == 2 &&
                 opt.log.startMonth >= 1 && opt.log.startMonth <= 12;
        } else if (arg == "--serial") {
            const auto v = value();
            ok = v.has_value();
            if (ok) {
                opt.log.serial = *v;
            }
        } else if (arg == "--records") {
            const auto v = value();
            ok = v.has_value();
            if (ok) {
                opt.recordsFile = *v;
            }
        } else if (arg == "--fast") {
            opt.fast = true;
        } else if (arg == "--lowercase-banner") {
            opt.lowerCaseBanner = true;
        } else if (arg == "--banners-only") {
            ok = number(opt.bannersOnly);
        } else if (arg == "--hold-banner") {
            opt.holdBanner = true;
        } else if (arg == "--hold-header") {
            opt.holdHeader = true;
        } else if (arg == "--late") {
            ok = number(opt.lateSeconds);
        } else if (arg == "--noise") {
            ok = number(opt.noiseBytes);
        } else if (arg == "--drop-byte") {
            ok = number(opt.dropInRecord);
        } else if (arg == "--hangup-after") {
            if (i + 1 < argc && std::string(argv[i + 1]) == "banner") {
                opt.hangupAfterBanner = true;
                ++i;
            } else {
                ok = number(opt.hangupAfter);
            }
        } else if (arg == "--hangup-wait") {
            ok = number(opt.hangupWait);
        } else if (arg == "--header-delay") {
            ok = number(opt.headerDelay);
        } else if (arg == "--times") {
            const auto v = value();
            ok = v.has_value();
            if (ok) {
                opt.timesFile = *v;
            }
        } else if (arg == "--exit-timeout") {
            ok = number(opt.exitTimeout);
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            std::exit(0);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "interlock-sim: bad option or value: %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// The master side of the pseudo-terminal. The program's end (the slave) counts as open once the
// program has put the line into raw mode and no hang-up is pending on the master: before the
// first open the master shows no hang-up at all, after every close of the slave it does.
class Pty {
public:
    bool Create() {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0) {
            return false;
        }
        const char* name = ptsname(m_fd);
        if (name == nullptr) {
            return false;
        }
        m_path = name;
        return true;
    }
    ~Pty() { Close(); }
    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    const std::string& Path() const { return m_path; }

    bool SlaveOpen() const {
        termios t{};
        if (tcgetattr(m_fd, &t) != 0 || (t.c_lflag & ICANON) != 0) {
            return false; // never configured by the program yet
        }
        pollfd p{m_fd, 0, 0};
        ::poll(&p, 1, 0);
        return (p.revents & POLLHUP) == 0;
    }

    bool WaitUntil(bool open, Clock::time_point deadline) const {
        while (!g_stop && Clock::now() < deadline) {
            if (SlaveOpen() == open) {
                if (!open) {
                    ForgetLineSetup();
                }
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // The line keeps its settings when the program closes the port. Back to the settings of a
    // fresh line, so that the next open counts only once the program has set the line up again
    // (it discards stale input first: what is sent before then may be lost).
    void ForgetLineSetup() const {
        termios t{};
        if (tcgetattr(m_fd, &t) == 0) {
            t.c_lflag |= ICANON;
            tcsetattr(m_fd, TCSANOW, &t);
        }
    }

    // False when the program lets the port go (or the line fails) before all is written.
    bool WriteAll(const char* data, std::size_t n) const {
        while (n > 0 && !g_stop) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if ((p.revents & POLLHUP) != 0) {
                return false;
            }
            if ((p.revents & POLLOUT) == 0) {
                continue;
            }
            const ssize_t w = ::write(m_fd, data, n);
            if (w < 0) {
                if ((errno == EINTR && !g_stop) || errno == EAGAIN) {
                    continue;
                }
                return false;
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return n == 0;
    }

    // Hangs the line up once the program has read all that was sent, or at the deadline. A
    // hang-up throws away what the program has not read yet.
    void HangUpOnceTaken(Clock::time_point deadline) {
        const int line = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        int quiet = 0; // checks in a row that found nothing left unread
        while (line >= 0 && !g_stop && Clock::now() < deadline && quiet < 2) {
            int unread = 0;
            if (::ioctl(line, FIONREAD, &unread) != 0) {
                break;
            }
            quiet = unread == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(5ms);
        }
        Close();
        if (line >= 0) {
            ::close(line);
        }
    }

    // Throws away whatever the program echoes or writes back; it never should.
    void Drain() const {
        char buf[256];
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
            if (::read(m_fd, buf, sizeof buf) <= 0) {
                break;
            }
        }
    }

private:
    int m_fd = -1;
    std::string m_path;
};

// Sends bytes no faster than 115200 baud with 10 bits a byte, measured from the first byte.
class Pacer {
public:
    explicit Pacer(bool fast) : m_fast(fast) {}
    void Before(std::size_t bytes) {
        if (m_fast) {
            return;
        }
        if (m_sent == 0) {
            m_start = Clock::now();
        }
        const auto due = m_start + std::chrono::microseconds(m_sent * 10'000'000 / 115'200);
        std::this_thread::sleep_until(due);
        m_sent += bytes;
    }

private:
    bool m_fast;
    std::size_t m_sent = 0;
    Clock::time_point m_start;
};

Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int Run(const Options& opt) {
    std::vector<std::string> records;
    if (!opt.recordsFile.empty()) {
        std::ifstream in(opt.recordsFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "interlock-sim: cannot read %s\n", opt.recordsFile.c_str());
            return 2;
        }
        records = pelmar41::sim::BlocksFromLines(in, opt.log.serial);
    } else {
        records = pelmar41::sim::GenerateBlocks(opt.log);
    }

    Pty pty;
    if (!pty.Create()) {
        std::fprintf(stderr, "interlock-sim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("%s\n", pty.Path().c_str());
    std::fflush(stdout);

    const auto giveUp = After(opt.exitTimeout);
    const auto awake = After(opt.lateSeconds);
    // Switched off until the late start: every open the program makes meanwhile sees silence.
    std::this_thread::sleep_until(awake);
    if (opt.holdBanner) {
        WaitReleased(1);
    }

    if (!pty.WaitUntil(true, giveUp)) {
        return 3;
    }
    if (opt.noiseBytes > 0) {
        std::string noise;
        for (int i = 0; i < opt.noiseBytes; ++i) {
            noise += static_cast<char>("\x00\xff\x13~#ZC\x7f"[i % 8]);
        }
        pty.WriteAll(noise.data(), noise.size());
        // The program takes this for another device, closes the port and tries again.
        if (!pty.WaitUntil(false, giveUp) || !pty.WaitUntil(true, giveUp)) {
            return 3;
        }
    }

    const std::string banner = pelmar41::sim::Banner(opt.lowerCaseBanner);
    pty.WriteAll(banner.data(), banner.size());
    if (opt.hangupAfterBanner) {
        pty.HangUpOnceTaken(After(opt.hangupWait));
        std::fprintf(stderr, "interlock-sim: hanging up after the identification block\n");
        return 0;
    }
    if (opt.bannersOnly > 0) {
        // A device that only introduces itself, at the line rate, then stays silent.
        Pacer pacer(false);
        pacer.Before(banner.size());
        for (long sent = 1; sent < opt.bannersOnly && !g_stop; ++sent) {
            pacer.Before(banner.size());
            if (!pty.WriteAll(banner.data(), banner.size())) {
                return 0;
            }
        }
        pty.WaitUntil(false, giveUp);
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(opt.headerDelay));
    if (opt.holdHeader) {
        WaitReleased(opt.holdBanner ? 2 : 1);
    }

    Pacer pacer(opt.fast);
    long events = 0;
    std::vector<long long> sentAt; // per event record, nanoseconds of CLOCK_MONOTONIC
    if (!opt.timesFile.empty()) {
        sentAt.reserve(records.size());
    }
    for (const std::string& block : records) {
        if (g_stop) {
            break;
        }
        const bool isEvent = !block.empty() && block[0] == 'Z';
        std::string wire = block;
        if (isEvent && ++events == opt.dropInRecord && wire.size() > 10) {
            wire.erase(10, 1);
        }
        pacer.Before(wire.size());
        if (!pty.WriteAll(wire.data(), wire.size())) {
            std::fprintf(stderr, "interlock-sim: the program let the port go\n");
            return g_stop ? 0 : 1;
        }
        pty.Drain();
        if (isEvent && events == opt.hangupAfter) {
            pty.HangUpOnceTaken(After(opt.hangupWait));
            std::fprintf(stderr, "interlock-sim: hanging up after %ld records\n", events);
            return 0;
        }
        if (isEvent && !opt.timesFile.empty()) {
            sentAt.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 Clock::now().time_since_epoch())
                                 .count());
        }
    }
    if (!opt.timesFile.empty()) {
        std::ofstream times(opt.timesFile);
        for (const long long t : sentAt) {
            times << t << '\n';
        }
    }
    // Silence until the program lets the port go.
    pty.WaitUntil(false, giveUp);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseOptions(argc, argv, opt)) {
        Usage(stderr);
        return 2;
    }
    struct sigaction stop {};
    stop.sa_handler = OnSignal; // no SA_RESTART: a blocked write ends at once
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    struct sigaction release {};
    release.sa_handler = OnRelease;
    sigaction(SIGUSR1, &release, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return Run(opt);
}
