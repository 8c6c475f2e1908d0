// The files of the upload: the data folder, the log text file named by the serial number, the
// read-only archive of each upload, saving the log elsewhere and opening a saved log.
#pragma once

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

// The serial number as a file name: only [A-Za-z0-9_-] are kept, every other character becomes
// '_', so a serial number can never leave the folder; "unknown" when nothing is left.
std::string SafeFileStem(std::string_view serialNo);

struct FileResult {
    bool ok = false;
    std::filesystem::path path; // the file written, or that could not be written
    std::string message;        // for the user: where the file went, or what went wrong
    std::size_t records = 0;    // a saved log: the event records it holds
};

// The event record lines ('Z') of a log text.
std::size_t CountEventLines(std::string_view text);

// The SaveTxtFile command: the log text to <folder>/<serial>.txt, atomically, bytes as they are.
// Nothing is written when no log has been uploaded.
FileResult SaveTxtFile(const std::filesystem::path& folder);

// The log text to a file the user chose.
FileResult SaveLogTextAs(const std::filesystem::path& file);

// The archive of one upload: <folder>/<serial>/<serial>-<yyyyMMdd-HHmmss>.ch, read-only, never
// overwriting a file (a second archive in the same second gets "-2", "-3", ...).
FileResult WriteArchive(const std::filesystem::path& folder, std::string_view serialNo,
                        std::string_view text, std::chrono::system_clock::time_point when);

struct OpenedLog {
    bool ok = false;
    std::string message;      // what went wrong
    std::string text;         // the file's bytes
    LogTextContents contents; // serial number and report tables rebuilt from the text
};

// Reads a saved log text or archive and rebuilds its serial number and report tables.
OpenedLog OpenLogFile(const std::filesystem::path& file);

} // namespace pelmar41
