// Runs interlock-sim as a child process and gives its port's path; the simulator is ended when
// the object goes.
#pragma once

#include <string>
#include <vector>

namespace pelmar41::test {

class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& Port() const { return m_port; }
    // Lets a simulator started with --hold-banner or --hold-header take its next held step.
    void Release() const;
    // Waits for the simulator to exit (at most timeoutSeconds); its exit code, or -1.
    int Wait(double timeoutSeconds);

private:
    int m_pid = -1;
    std::string m_port;
};

// A pseudo-terminal whose far end nothing speaks on: a port that exists but has no device.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    const std::string& Port() const { return m_port; }
    // True while some program holds the port open.
    bool HeldOpen() const;
    // Sends bytes to whoever holds the port.
    void Send(const std::string& bytes) const;
    // Hangs the line up.
    void HangUp();

private:
    int m_master = -1;
    std::string m_port;
};

// A fresh empty folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Counts the lines of text that start with a character.
inline int CountLines(const std::string& text, char first) {
    int count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == first) {
            ++count;
        }
        const auto next = text.find('\n', pos);
        if (next == std::string::npos) {
            break;
        }
        pos = next + 1;
    }
    return count;
}

// Polls cond until it holds or timeoutSeconds pass.
template <typename Cond> bool WaitFor(Cond cond, double timeoutSeconds);

} // namespace pelmar41::test

#include <chrono>
#include <thread>

template <typename Cond> bool pelmar41::test::WaitFor(Cond cond, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
