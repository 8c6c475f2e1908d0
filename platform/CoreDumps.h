// The process holds a client's details in its memory: a crash must not write them into a core file.
#pragma once

namespace pelmar41 {

// No core file for this process nor for the programs it starts (LibreOffice): the core size limit
// is made 0 (inherited by children), and the process is marked not dumpable, which also stops a
// core handler that ignores the limit. Called first thing in main.
void TurnOffCoreDumps();

} // namespace pelmar41
