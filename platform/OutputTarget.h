// What may be written at an output path, and which outputs are the program's own input.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace pelmar41 {

// Why target may not be replaced by a new file, or "" when it may: it is absent, a regular file,
// or a symbolic link to one or to nothing. A folder, a device, a FIFO or a socket (or a link to
// one) is refused, so that neither a system file nor a reader at a pipe is ever destroyed.
std::string OutputTargetProblem(const std::filesystem::path& target);

// "-", or a path that reaches this process's standard output (/dev/stdout, or the file that
// standard output was redirected to): a text output written there goes to standard output.
bool IsStandardOutput(const std::filesystem::path& target);

// The same file reached by both paths (links followed, by device and inode), or the same path
// when neither exists.
bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

// The one rule for every output a command writes: why it may not go to target, or "" when it may.
// Never over one of the command's inputs (the same file by device and inode, also through a
// link), nor over a file of the data folder that the program keeps: the history's catalogue and
// its journal files (history.sqlite*), an upload's archive (*.ch) or a saved log (*.txt at the
// top of the folder). Standard output ("-", /dev/stdout) is always allowed.
std::string OutputOverInputProblem(const std::filesystem::path& target,
                                   std::span<const std::filesystem::path> inputs,
                                   const std::filesystem::path& dataFolder);

} // namespace pelmar41
