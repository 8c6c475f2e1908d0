// The program's private temporary files, and the helper programs that end with it.
//
// A private folder is made owner-only in the temporary folder ($TMPDIR, else /tmp) as
// "pelmar41-<use>-XXXXXX" and removed with all it holds when it goes. An interruption
// (SIGINT, SIGTERM or SIGHUP, once CleanUpOnInterruption has run) removes every private folder and
// named temporary file that exists, ends the process groups of helper programs (LibreOffice), and
// then ends the program by that signal. What a kill -9 or a power cut leaves behind is removed by
// RemoveStaleTemporaries at a later start, once it is a day old.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pelmar41 {

// What a private folder is for; its name is "pelmar41-<use>-XXXXXX".
enum class TempUse { Report, LibreOffice, Workbook };
// Left-overs this old are no longer any running program's.
inline constexpr std::chrono::hours kStaleTemporaryAge{24};

// $TMPDIR when set, else /tmp.
std::filesystem::path TemporaryFolder();

class PrivateFolder {
public:
    // A new folder "pelmar41-<use>-XXXXXX" in parent (the temporary folder when empty).
    explicit PrivateFolder(TempUse use, const std::filesystem::path& parent = {});
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; } // why it could not be made
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::string m_error;
    int m_slot = -1;
};

// A named temporary file removed on an interruption while this lives.
class RemovedOnInterruption {
public:
    explicit RemovedOnInterruption(const std::filesystem::path& file);
    ~RemovedOnInterruption();
    RemovedOnInterruption(const RemovedOnInterruption&) = delete;
    RemovedOnInterruption& operator=(const RemovedOnInterruption&) = delete;

private:
    int m_slot = -1;
};

// A helper program's process group (a process started with setpgid(0, 0)): killed when this goes
// and on an interruption, so that nothing it started outlives the program.
class ProcessGroupEnder {
public:
    explicit ProcessGroupEnder(pid_t group);
    ~ProcessGroupEnder();
    ProcessGroupEnder(const ProcessGroupEnder&) = delete;
    ProcessGroupEnder& operator=(const ProcessGroupEnder&) = delete;

private:
    pid_t m_group;
    int m_slot = -1;
};

// Installs the clean-up for SIGINT, SIGTERM and SIGHUP (a command that stops by itself on them
// blocks them and is not affected).
void CleanUpOnInterruption();

// Removes this user's private folders (and files of such a name) in the temporary folder older
// than age; nothing else there, whatever its name.
void RemoveStaleTemporaries(std::chrono::seconds age = kStaleTemporaryAge);

// Removes a file, or a folder with everything in it, without following links.
void RemoveTree(const std::filesystem::path& path);

} // namespace pelmar41
