// Files written beside their target and put in place only when whole, inside a folder held open
// by its descriptor: every name is taken inside that folder, and nothing is written through a
// symbolic link. Temporary files are readable by the owner only and have no name while they are
// written, where the file system allows it; a named one that an interrupted write left behind is
// removed by a later write in the same folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace pelmar41 {

// The bytes of a file, in pieces (a text kept in chunks is written without joining it first).
using FilePieces = std::span<const std::string_view>;

class OpenFolder {
public:
    enum class Link { Follow, Refuse };

    // Opens the folder, creating it (and its parents) when missing. With Link::Refuse, a folder
    // that is a symbolic link is not opened (error() is ELOOP). A folder that cannot be opened
    // leaves error() set to the errno.
    OpenFolder(const std::filesystem::path& path, Link link);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool ok() const { return m_fd >= 0; }
    int error() const { return m_error; }
    const std::filesystem::path& path() const { return m_path; }

    // True when name in this folder is a symbolic link (a dangling one included).
    bool IsLink(const std::string& name) const;

    // Writes the pieces to a temporary file in this folder and renames it to name, replacing a file
    // (or a link: never its target) of that name. The file gets the mode of the file it replaces,
    // else 0666 less the umask. Returns 0 or an errno.
    int Replace(const std::string& name, FilePieces pieces, std::string_view tempPrefix) const;

    // The same, but the file is made read-only (0444) and linked under name, which fails with
    // EEXIST when name is taken: no file is ever replaced. Returns 0 or an errno.
    int CreateReadOnly(const std::string& name, FilePieces pieces,
                       std::string_view tempPrefix) const;

    // Removes "<tempPrefix>XXXXXX" files that no writer holds and that are older than minAge.
    void RemoveLeftovers(std::string_view tempPrefix, std::chrono::seconds minAge) const;

private:
    // Creates and fills a temporary file: an unnamed one where the file system has them (tempName
    // empty), else "<tempPrefix>XXXXXX", locked while open. Returns the open descriptor, or -1 with
    // the errno in error.
    int WriteTemporary(FilePieces pieces, std::string_view tempPrefix, std::string& tempName,
                       int& error) const;
    // Gives the temporary file the name; 0 or an errno (EEXIST: the name is taken).
    int LinkAs(int fd, std::string& tempName, const std::string& name) const;
    // Closes the temporary file and removes its name, if it has one.
    void Discard(int fd, const std::string& tempName) const;

    std::filesystem::path m_path;
    int m_fd = -1;
    int m_error = 0;
};

// The system's text for an errno ("No space left on device").
std::string SystemError(int error);

} // namespace pelmar41
