// The one way the program writes a file: the bytes go to a temporary file beside the target,
// created with its final name's folder held open by a descriptor and written only through the
// descriptor that created it (no name is opened twice, so a link swapped in meanwhile is never
// written through), flushed to the disk, then renamed over the target in one step. The temporary
// file has no name where the file system allows it (O_TMPFILE); a named one is removed on an
// interruption, and one that a kill -9 left is removed by a later write in its folder.
//
// A target that is a regular file keeps its mode; a new one gets NewFileMode(). A symbolic link at
// the target is replaced, never followed. A target that is neither absent, a regular file nor a
// link to one or to nothing (a device, a FIFO, a socket, a folder) is refused and left as it is.
//
// The calls that make, flush, link and rename the files go through FileCalls.h, where a test can
// watch their order and modes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pelmar41 {

// The bytes of a file, in pieces (a text kept in chunks is written without joining it first).
using FilePieces = std::span<const std::string_view>;

// Fills the new, empty file through its descriptor; 0, or the errno of what failed.
using FileFiller = std::function<int(int fd)>;

class OpenFolder {
public:
    enum class Link { Follow, Refuse };
    enum class Create { Yes, No };

    // Opens the folder; with Create::Yes a missing one (and its parents) is made with
    // NewFolderMode(). With Link::Refuse, a folder that is a symbolic link is not opened (error()
    // is ELOOP). A folder that cannot be opened leaves error() set to the errno.
    OpenFolder(const std::filesystem::path& path, Link link, Create create = Create::Yes);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool ok() const { return m_fd >= 0; }
    int error() const { return m_error; }
    const std::filesystem::path& path() const { return m_path; }

    // True when name in this folder is a symbolic link (a dangling one included).
    bool IsLink(const std::string& name) const;

    // Writes a new file with fill and renames it to name, as the file's comment says. Returns ""
    // or why name was not written (the system's text for an errno, or a refused kind of target).
    std::string Replace(const std::string& name, const FileFiller& fill,
                        std::string_view tempPrefix) const;
    std::string Replace(const std::string& name, FilePieces pieces,
                        std::string_view tempPrefix) const;

    // The same, but the file gets ArchiveFileMode() and is linked under name, which fails with
    // EEXIST when name is taken: no file is ever replaced. Returns 0 or an errno.
    int CreateReadOnly(const std::string& name, FilePieces pieces,
                       std::string_view tempPrefix) const;

    // The same, but the file is its owner's alone (0600) whatever the settings: for a secret.
    int CreateOwnerOnly(const std::string& name, FilePieces pieces,
                        std::string_view tempPrefix) const;
    // Removes "<tempPrefix>XXXXXX" files that no writer holds and that are older than minAge.
    void RemoveLeftovers(std::string_view tempPrefix, std::chrono::seconds minAge) const;

private:
    struct Temporary;
    // Creates and fills a temporary file in this folder; 0 or an errno.
    int WriteTemporary(Temporary& temporary, const FileFiller& fill,
                       std::string_view tempPrefix) const;
    // A new file of mode linked under name (never over another); 0 or an errno.
    int CreateWithMode(const std::string& name, FilePieces pieces, std::string_view tempPrefix,
                       mode_t mode) const;
    // Gives an unnamed temporary file a name; 0 or an errno.
    int Name(Temporary& temporary, std::string_view tempPrefix) const;
    int LinkAs(const Temporary& temporary, const std::string& name) const;

    std::filesystem::path m_path;
    int m_fd = -1;
    int m_error = 0;
};

// The system's text for an errno ("No space left on device").
std::string SystemError(int error);

struct ReplaceResult {
    std::string error; // empty on success; else why the target was not written (no file name)
    bool ok() const { return error.empty(); }
};

// Writes target whole or not at all (OpenFolder::Replace in the target's folder, which must
// exist). On every failure target is left as it was and no temporary file remains.
ReplaceResult ReplaceFile(const std::filesystem::path& target, const FileFiller& fill);
ReplaceResult ReplaceFileWithBytes(const std::filesystem::path& target, std::string_view bytes);
// A secret (a private key): the file is its owner's alone (0600) whatever the settings, before a
// byte of it is written, and a file already there is left as it is (EEXIST in the error): a key
// is made once.
ReplaceResult CreateSecretFile(const std::filesystem::path& target, std::string_view bytes);
// With a copy of the bytes of source, a finished file elsewhere (its mode is not copied).
ReplaceResult ReplaceFileWithCopy(const std::filesystem::path& target,
                                  const std::filesystem::path& source);

} // namespace pelmar41
