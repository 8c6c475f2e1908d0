// The files of the upload: the data folder, the log text file named by the serial number, the
// read-only archive of each upload, saving the log elsewhere and opening a saved log.
#pragma once

#include "platform/SafeWrite.h"
#include "upload/protocol/LogTextReader.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelmar41 {

// The executable's folder when it is writable, else the user's application data folder. A folder
// set with SetDataFolder, or the environment variable PELMAR41_DATA_DIR, comes first.
std::filesystem::path DataFolder();
void SetDataFolder(const std::filesystem::path& folder); // empty: chosen as above again

// The serial number as a file name: [A-Za-z0-9_-] are kept, every other byte becomes "%XX" (two
// capital hex digits), so a serial number never leaves the folder and two serial numbers never
// share a name; "unknown" for an empty serial number.
std::string SafeFileStem(std::string_view serialNo);

struct FileResult {
    bool ok = false;
    std::filesystem::path path; // the file written, or that could not be written
    std::string message;        // for the user: where the file went, or what went wrong
    std::size_t records = 0;    // a saved log: the event records it holds
};

// The event record lines ('Z') of a log text.
std::size_t CountEventLines(FilePieces text);
inline std::size_t CountEventLines(std::string_view text) {
    const std::string_view pieces[] = {text};
    return CountEventLines(pieces);
}

// The SaveTxtFile command: the log text to <folder>/<serial>.txt, atomically, bytes as they are.
// Nothing is written when no log has been uploaded, nor when <serial>.txt is a symbolic link.
FileResult SaveTxtFile(const std::filesystem::path& folder);

// The log text to a file the user chose (a link of that name is replaced, not followed).
FileResult SaveLogTextAs(const std::filesystem::path& file);

// The archive of one upload: <folder>/<serial>/<serial>-<yyyyMMdd-HHmmss>.ch, read-only, never
// overwriting a file (a second archive in the same second gets "-2", "-3", ...). A <serial>
// folder that is a symbolic link is refused.
FileResult WriteArchive(const std::filesystem::path& folder, std::string_view serialNo,
                        FilePieces text, std::chrono::system_clock::time_point when);
inline FileResult WriteArchive(const std::filesystem::path& folder, std::string_view serialNo,
                               std::string_view text, std::chrono::system_clock::time_point when) {
    const std::string_view pieces[] = {text};
    return WriteArchive(folder, serialNo, pieces, when);
}

struct OpenedLog {
    bool ok = false;
    std::string message;      // what went wrong
    std::string text;         // the file's bytes
    LogTextContents contents; // serial number and report tables rebuilt from the text
};

// Reads a saved log text or archive and rebuilds its serial number and report tables.
OpenedLog OpenLogFile(const std::filesystem::path& file);

} // namespace pelmar41
