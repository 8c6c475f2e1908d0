// `pelmar41 upload`: the upload without a window. The log text goes to standard output as it
// arrives, progress and messages to standard error.
#pragma once

#include <functional>
#include <string>

namespace pelmar41 {

struct UploadOutcome;
struct UploadOptions;

// Records an upload whose archive was written; returns the line for standard error ("" for none).
using UploadRecorder = std::function<std::string(const UploadOutcome&, const UploadOptions&)>;

// "upload [--port DEVICE]... [--unit %|g/L|mg/L|mg/100mL] [--temp C|F] [--out DIR] ...", the
// units from their tables.
const std::string& UploadSynopsis();

// argv[0] is "upload" (the subcommand); needs a QCoreApplication (for the settings). Returns the
// exit code: 0 after a download whose log is out whole (standard output, and the files of --out),
// 1 when no device answered, no record arrived or a file could not be written, 2 on a usage error.
int RunUploadCommand(int argc, char** argv, const UploadRecorder& record = {});

} // namespace pelmar41
