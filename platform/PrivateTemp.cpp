/*
 * Keeps two fixed global tables, one of paths and one of process groups. RAII objects fill them on
 * construction and free their slots on destruction, so a signal handler can act on them without
 * allocating. PrivateFolder makes a folder with mkdtemp and registers it, RemovedOnInterruption
 * registers a file, and ProcessGroupEnder registers a group. On SIGINT, SIGTERM or SIGHUP the
 * handler kills every group, removes every registered path and raises the signal again.
 * CleanUpOnInterruption must run first to install that handler, and RemoveStaleTemporaries clears
 * old left-overs by name, owner and age.
 */
#include "platform/PrivateTemp.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

// What an interruption removes or ends. The signal handler reads these with async-signal-safe
// calls only: every path is kept in a fixed buffer of its own.
struct PathSlot {
    // The handler acts only on kReady. kFilling keeps it off a slot whose path is still being
    // copied.
    std::atomic<int> state{0}; // kFree, kFilling, kReady
    bool folder = false;
    std::array<char, 4096> path{};
};
constexpr std::string_view kPrefix = "pelmar41-";
constexpr std::size_t kSuffixLength = 6; // mkdtemp's XXXXXX

std::string_view UseName(TempUse use) {
    switch (use) {
    case TempUse::Report:
        return "report";
    case TempUse::LibreOffice:
        return "libreoffice";
    case TempUse::Workbook:
        return "xlsx";
    }
    return "other";
}

// "pelmar41-<use>-XXXXXX" for one of the uses.
bool IsPrivateName(std::string_view name) {
    for (const TempUse use : {TempUse::Report, TempUse::LibreOffice, TempUse::Workbook}) {
        const std::string_view useName = UseName(use);
        // Example: "pelmar41-xlsx-" plus six characters is 9 + 4 + 1 + 6 = 20 long. The six
        // characters themselves are not checked.
        if (name.size() == kPrefix.size() + useName.size() + 1 + kSuffixLength &&
            name.starts_with(kPrefix) && name.substr(kPrefix.size(), useName.size()) == useName &&
            name[kPrefix.size() + useName.size()] == '-') {
            return true;
        }
    }
    return false;
}

constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kReady = 2;

std::array<PathSlot, 64> g_paths;
std::array<std::atomic<pid_t>, 8> g_groups{};

int RegisterPath(const std::filesystem::path& path, bool folder) {
    const std::string& text = path.native();
    if (text.empty() || text.size() >= PathSlot{}.path.size()) {
        return -1; // removed when its owner goes, not on an interruption
    }
    for (std::size_t i = 0; i < g_paths.size(); ++i) {
        int expected = kFree;
        // The compare_exchange gives the slot to this caller alone. The path is copied before
        // kReady is stored, so the handler never reads half of it.
        if (g_paths[i].state.compare_exchange_strong(expected, kFilling)) {
            g_paths[i].folder = folder;
            std::memcpy(g_paths[i].path.data(), text.c_str(), text.size() + 1);
            g_paths[i].state.store(kReady);
            return static_cast<int>(i);
        }
    }
    // With all 64 slots taken the path is not registered, and only its owner's destructor removes
    // it.
    return -1;
}

void Unregister(int slot) {
    if (slot >= 0) {
        g_paths[static_cast<std::size_t>(slot)].state.store(kFree);
    }
}

// Removes name in the folder parent: a file, a link, or a folder and all it holds. Only
// async-signal-safe calls (getdents64 through syscall).
void RemoveAt(int parent, const char* name, int depth) {
    // unlinkat without AT_REMOVEDIR removes a file or link and fails on a folder. ENOENT means the
    // entry is already gone. Past 64 levels a folder is left in place, which bounds the recursion.
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth > 64) {
        return;
    }
    // O_NOFOLLOW keeps a link from being entered, so only a real folder is emptied.
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(8) char entries[2048];
    for (;;) {
        // getdents64 is called through syscall because opendir and readdir are not
        // async-signal-safe.
        const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            // Entry follows the kernel's 64-bit directory record, whose name starts at byte 19 and
            // whose length covers the whole record, so at moves from one record to the next.
            struct Entry {
                std::uint64_t inode;
                std::int64_t offset;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const auto* entry = reinterpret_cast<const Entry*>(entries + at);
            at += entry->length;
            if (std::strcmp(entry->name, ".") != 0 && std::strcmp(entry->name, "..") != 0) {
                RemoveAt(folder, entry->name, depth + 1);
            }
        }
    }
    ::close(folder);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void EndGroup(pid_t group) {
    // group > 1 leaves out an empty slot (0) and 1: kill(0) would signal this program's own group,
    // and kill(-1) every process it may signal.
    if (group > 1) {
        ::kill(-group, SIGKILL);
    }
}

void OnInterruption(int signal) {
    // errno is saved and restored so the interrupted code sees the value it had.
    const int savedErrno = errno;
    for (std::atomic<pid_t>& group : g_groups) {
        EndGroup(group.load());
    }
    for (PathSlot& slot : g_paths) {
        if (slot.state.load() == kReady) {
            RemoveAt(AT_FDCWD, slot.path.data(), 0);
        }
    }
    errno = savedErrno;
    // The handler was reset to the default on entry: the signal ends the program once this
    // returns, as it would have without the clean-up.
    ::raise(signal);
}

} // namespace

std::filesystem::path TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

void RemoveTree(const std::filesystem::path& path) {
    RemoveAt(AT_FDCWD, path.c_str(), 0);
}

PrivateFolder::PrivateFolder(TempUse use, const std::filesystem::path& parent) {
    // Example: Workbook with no parent and TMPDIR unset gives /tmp/pelmar41-xlsx-XXXXXX, which
    // mkdtemp makes unique with mode 0700.
    std::string pattern = ((parent.empty() ? TemporaryFolder() : parent) /
                           (std::string(kPrefix) + std::string(UseName(use)) + "-XXXXXX"))
                              .native();
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = std::strerror(errno);
        // m_path stays empty, so ok() is false and the destructor removes nothing.
        return;
    }
    m_path = pattern;
    // A slot of -1 (table full or path too long) still leaves the folder to the destructor, but
    // not to a signal.
    m_slot = RegisterPath(m_path, true);
}

PrivateFolder::~PrivateFolder() {
    if (!m_path.empty()) {
        // The tree is removed before its slot is freed, so a signal in between still finds it, and
        // RemoveAt meets ENOENT for whatever is already gone.
        RemoveTree(m_path);
    }
    Unregister(m_slot);
}

RemovedOnInterruption::RemovedOnInterruption(const std::filesystem::path& file)
    : m_slot(RegisterPath(std::filesystem::absolute(file), false)) {}

RemovedOnInterruption::~RemovedOnInterruption() {
    Unregister(m_slot);
}

ProcessGroupEnder::ProcessGroupEnder(pid_t group) : m_group(group) {
    for (std::size_t i = 0; i < g_groups.size(); ++i) {
        pid_t expected = 0;
        // A slot holding 0 is free. With all 8 taken, m_slot stays -1 and only the destructor
        // kills the group.
        if (g_groups[i].compare_exchange_strong(expected, group)) {
            m_slot = static_cast<int>(i);
            break;
        }
    }
}

ProcessGroupEnder::~ProcessGroupEnder() {
    // The group is killed before its slot is freed, so there is no moment when neither would end
    // it.
    EndGroup(m_group);
    if (m_slot >= 0) {
        g_groups[static_cast<std::size_t>(m_slot)].store(0);
    }
}

void CleanUpOnInterruption() {
    struct sigaction action {};
    action.sa_handler = &OnInterruption;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // The mask blocks all three signals while the handler runs, so a second signal waits instead
    // of starting the clean-up again.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

void RemoveStaleTemporaries(std::chrono::seconds age) {
    const std::filesystem::path folder = TemporaryFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    // Example: with the default 24 hours, an entry changed at or before now - 86400 seconds is old
    // enough.
    const std::time_t oldest = std::time(nullptr) - static_cast<std::time_t>(age.count());
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat info {};
        // Every test must pass: the name pattern, an lstat-style check (so a link is never
        // followed or removed here), this effective user as owner, the age, and a folder or
        // regular file.
        if (!IsPrivateName(name) ||
            ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            info.st_uid != me || info.st_mtime > oldest ||
            !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
            continue;
        }
        RemoveAt(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace pelmar41
