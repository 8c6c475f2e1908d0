/*
 * Builds a pack in a hidden folder inside the visits folder and renames it to its final name only
 * once it is complete, so the visits folder gains whole packs or nothing. The constructor checks
 * both folders, sweeps day-old hidden folders left by earlier runs and makes a fresh one. Place
 * renames it, and the destructor deletes it unless Place succeeded.
 */
#include "visit/pack/PackFolder.h"

#include "platform/FileModes.h"
#include "platform/FileSystemCalls.h"
#include "platform/SafeWrite.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace pelmar41 {
namespace {

constexpr std::string_view kPartialPrefix = ".partial-";
constexpr std::chrono::hours kAbandonedAge{24};

// Every call takes an error_code, so an unreadable folder or entry is skipped instead of thrown
// and the sweep stays best effort. is_directory follows links, hence the separate is_symlink test:
// a link named like a partial folder is never removed through.
void RemoveAbandoned(const std::filesystem::path& visits) {
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(visits, error)) {
        const std::string name = entry.path().filename().native();
        if (name.starts_with(kPartialPrefix) && entry.is_directory(error) &&
            !entry.is_symlink(error) && now - entry.last_write_time(error) > kAbandonedAge) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

} // namespace

PartialPack::PartialPack(const std::filesystem::path& visitsFolder) : m_visits(visitsFolder) {
    // The serial number's folder and its visits folder: made when missing, never links.
    for (const std::filesystem::path& folder : {visitsFolder.parent_path(), visitsFolder}) {
        // The parent is checked first, then the visits folder itself; ELOOP from the open is
        // reported as a link rather than as a system error.
        const OpenFolder opened(folder, OpenFolder::Link::Refuse);
        if (!opened.ok()) {
            m_error = "cannot use the folder \"" + folder.native() + "\": " +
                      (opened.error() == ELOOP ? std::string("it is a symbolic link")
                                               : SystemError(opened.error()));
            return;
        }
    }
    RemoveAbandoned(visitsFolder);
    const NewFolder made =
        MakeUniqueFolder(visitsFolder / (std::string(kPartialPrefix) + "XXXXXX"));
    if (made.path.empty()) {
        m_error =
            "cannot make a folder in \"" + visitsFolder.native() + "\": " + SystemError(made.error);
        return;
    }
    m_path = made.path;
}

// There is nothing to remove after a failed constructor, where the path is empty, or after Place,
// when the folder has become the pack itself.
PartialPack::~PartialPack() {
    if (!m_placed && !m_path.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
}

std::filesystem::path PartialPack::Place(const std::string& name) {
    static_cast<void>(SetNewFolderMode(m_path));
    // n=1 tries name itself, n=2 tries "name-2", and so on up to "name-999". Only EEXIST moves on
    // to the next name; any other rename error ends the loop at once.
    for (int n = 1; n < 1000; ++n) {
        const std::filesystem::path target =
            m_visits / (n == 1 ? name : name + "-" + std::to_string(n));
        const int error = RenameWithoutReplacing(m_path, target);
        if (error == 0) {
            m_placed = true;
            return target;
        }
        if (error != EEXIST) {
            m_error = "cannot put the pack in place as \"" + target.native() +
                      "\": " + SystemError(error);
            return {};
        }
    }
    m_error = "cannot put the pack in place: too many visits named \"" + name + "\"";
    return {};
}

} // namespace pelmar41
