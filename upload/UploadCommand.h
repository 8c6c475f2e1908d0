// `pelmar41 upload`: the upload without a window. The log text goes to standard output as it
// arrives, progress and messages to standard error.
#pragma once

namespace pelmar41 {

// argv[0] is "upload" (the subcommand); returns the exit code: 0 after a download, 1 when no
// device answered (or a file could not be written), 2 on a usage error.
int RunUploadCommand(int argc, char** argv);

} // namespace pelmar41
