/*
 * Runs the simulator as a child process with its standard output on a pipe, and takes the first
 * line it prints as the port's path. Release sends SIGUSR1; Wait reaps it by polling; the
 * destructor ends it with SIGTERM and a blocking wait. SilentPort opens a pseudo-terminal master,
 * offers the slave's path as a port, and judges from the master whether a program holds that path
 * open. TempFolder makes a unique folder and removes its whole tree afterwards.
 */
#include "tests/upload/SimProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace pelmar41::test {

SimProcess::SimProcess(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("pipe");
    }
    std::vector<std::string> argv{PELMAR41_SIM};
    argv.insert(argv.end(), args.begin(), args.end());
    // execv needs char* entries ending in a null pointer; they point into argv, which must stay
    // alive until execv.
    std::vector<char*> raw;
    for (std::string& a : argv) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char c = 0;
    // One byte per read, so the loop stops exactly at the newline: "/dev/pts/5\n" gives m_port
    // "/dev/pts/5". A child whose execv failed exits 127 without writing, so end of file ends the
    // loop with m_port empty.
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
        m_port += c;
    }
    ::close(out[0]);
    if (m_port.empty()) {
        throw std::runtime_error("interlock-sim printed no port");
    }
}

void SimProcess::Release() const {
    if (m_pid > 0) {
        ::kill(m_pid, SIGUSR1);
    }
}

int SimProcess::Wait(double timeoutSeconds) {
    // Seconds become milliseconds, truncated: 2.5 gives 2500 ms.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (m_pid > 0) {
        int status = 0;
        const int done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // Once reaped, -1 makes Release, Wait and the destructor leave this process alone.
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

SimProcess::~SimProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

SilentPort::SilentPort() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    m_port = ::ptsname(m_master);
}

SilentPort::~SilentPort() {
    HangUp();
}

bool SilentPort::HeldOpen() const {
    termios t{};
    // A slave never switched out of canonical mode counts as not taken; after that, the master
    // reports POLLHUP once no slave end is open.
    if (::tcgetattr(m_master, &t) != 0 || (t.c_lflag & ICANON) != 0) {
        return false; // never set up by anybody
    }
    pollfd p{m_master, 0, 0};
    ::poll(&p, 1, 0);
    return (p.revents & POLLHUP) == 0;
}

void SilentPort::Send(const std::string& bytes) const {
    [[maybe_unused]] const auto n = ::write(m_master, bytes.data(), bytes.size());
}

void SilentPort::HangUp() {
    if (m_master >= 0) {
        ::close(m_master);
        // Makes a second HangUp, and the destructor's, do nothing.
        m_master = -1;
    }
}

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pelmar41-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so the filled-in name is what m_path
    // keeps.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Archives are read-only; the folder holding them is not, so removal works.
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace pelmar41::test

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer: Qt is not instrumented, so its own threads (the image conversions of its
// thread pool) synchronise in code the sanitizer cannot see. Accesses made from Qt's libraries are
// left out; everything of this program's own is still checked. TSAN_OPTIONS adds to this.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
#endif
