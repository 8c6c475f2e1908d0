// Who runs the program, and whose a file is: names from the system's user and group databases.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pelmar41 {

// The login name of the effective user ($USER when the user database has none; "" without).
[[nodiscard]] std::string CurrentLoginName();

// The group a file belongs to.
struct FileGroup {
    bool administrators = false; // the super-user's group
    std::string name;            // "" when the group database does not name it
};
// Nothing when the file cannot be looked at.
[[nodiscard]] std::optional<FileGroup> GroupOwning(const std::filesystem::path& file);

} // namespace pelmar41
