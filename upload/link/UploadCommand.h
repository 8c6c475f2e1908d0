// `pelmar41 upload`: the upload without a window. The log text goes to standard output as it
// arrives, progress and messages to standard error.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {

struct UploadOutcome;
struct UploadOptions;
struct FileResult;

// Records an upload whose archive was written; returns the line for standard error ("" for none).
using UploadRecorder = std::function<std::string(const UploadOutcome&, const UploadOptions&)>;

// "upload [--port DEVICE]... [--unit %|g/L|mg/L|mg/100mL] [--temp C|F] [--out DIR] ...", the
// units from their tables.
const std::string& UploadSynopsis();

// A command that uploads first and then does more with the saved log (`pelmar41 visit`).
struct UploadCommandExtension {
    std::string synopsis;                  // the command's usage line, after "pelmar41 "
    std::vector<std::string> valueOptions; // its own options that take a value ("--since")
    std::vector<std::string> flags;        // its own options without a value ("--no-pdf")
    // Takes one of its options (the value empty for a flag); returns an error text or nothing.
    std::function<std::optional<std::string>(const std::string& name, const std::string& value)>
        option;
    bool quietLog = false; // the log text does not go to standard output
    std::function<std::filesystem::path()> defaultOut; // the --out folder when none is given
    // A --out given is a folder that is there or a new one inside one that is (a typo such as
    // /nonexistent/dir is said before the search, not made).
    bool outInExistingFolder = false;
    // After the upload is saved, archived and recorded: complete tells whether the log is out
    // whole. Returns the exit code.
    std::function<int(const UploadOutcome&, const UploadOptions&, const FileResult& saved,
                      bool complete)>
        finish;
};

// argv[0] is "upload" (the subcommand); needs a QCoreApplication (for the settings). Returns the
// exit code: 0 after a download whose log is out whole (standard output, and the files of --out),
// 1 when no device answered, no record arrived or a file could not be written, 2 on a usage error.
int RunUploadCommand(int argc, char** argv, const UploadRecorder& record = {},
                     const UploadCommandExtension* extension = nullptr);

} // namespace pelmar41
