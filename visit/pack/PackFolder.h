// A pack's folder while it is made: hidden beside its place ("visits/.partial-XXXXXX"), removed
// with what it holds unless it is put in place whole. A pack folder is complete or absent.
#pragma once

#include <filesystem>
#include <string>

namespace pelmar41 {

class PartialPack {
public:
    // Makes the visits folder when missing (neither it nor its parent may be a symbolic link)
    // and the hidden folder in it. Hidden folders of packs that never finished (the program was
    // killed) are removed once they are a day old.
    explicit PartialPack(const std::filesystem::path& visitsFolder);
    ~PartialPack();
    PartialPack(const PartialPack&) = delete;
    PartialPack& operator=(const PartialPack&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    const std::filesystem::path& path() const { return m_path; }

    // Renames the folder to name in the visits folder, never over an existing one: when name is
    // taken (a second visit in the same minute) it becomes "name-2", "name-3", ... Returns the
    // folder's place, or empty with error() set.
    std::filesystem::path Place(const std::string& name);

private:
    std::filesystem::path m_visits;
    std::filesystem::path m_path;
    std::string m_error;
    bool m_placed = false;
};

} // namespace pelmar41
