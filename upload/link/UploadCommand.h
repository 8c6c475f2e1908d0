// `pelmar41 upload`: the upload without a window. The log text goes to standard output as it
// arrives, progress and messages to standard error.
#pragma once

#include <string>

namespace pelmar41 {

// "upload [--port DEVICE]... [--unit %|g/L|mg/L|mg/100mL] [--temp C|F] [--out DIR] ...", the
// units from their tables.
const std::string& UploadSynopsis();

// argv[0] is "upload" (the subcommand); needs a QCoreApplication (for the settings). Returns the
// exit code: 0 after a download whose log is out whole (standard output, and the files of --out),
// 1 when no device answered, no record arrived or a file could not be written, 2 on a usage error.
int RunUploadCommand(int argc, char** argv);

} // namespace pelmar41
