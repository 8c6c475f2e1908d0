// The command line of `pelmar41`: no arguments opens the window; a subcommand (`pelmar41 upload
// ...`, `pelmar41 report ...`) or --help / --version runs headless, without a display.
#pragma once

#include <span>
#include <string_view>

namespace pelmar41 {

// Exit code of a wrong command line.
inline constexpr int kUsageError = 2;

struct Subcommand {
    std::string_view name;
    std::string_view synopsis; // one line for --help, e.g. "upload [--port DEVICE]..."
    // Runs the subcommand; argv[0] is the subcommand's name. Creates its own QCoreApplication.
    int (*run)(int argc, char* argv[]);
};

// The headless subcommands (app/Subcommands.cpp).
std::span<const Subcommand> Subcommands();

// True when the arguments ask for the window (none given).
bool WantsGui(int argc, char* argv[]);

// Runs a subcommand or --help / --version without a display (a subcommand given --help or -h
// prints its synopsis); returns the exit code
// (kUsageError for an unknown subcommand or option, 1 when a subcommand ran out of memory).
int RunHeadless(int argc, char* argv[]);

} // namespace pelmar41
