// Process-wide allocator settings. A program's main() calls this once, before any work: the
// export's speed depends on it, but a library does not change the allocator for its process.
#pragma once

namespace pelmar41 {

// libxlsxwriter deflates every part of the package with a fresh zlib stream of a few hundred
// kilobytes. glibc hands that memory back to the system after each part and faults it in again
// for the next, which costs more than writing the workbook; keeping freed memory in the process
// (up to 32 MiB) makes the export several times faster.
void KeepFreedMemoryForReuse();

} // namespace pelmar41
