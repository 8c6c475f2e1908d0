/*
 * On glibc, raises malloc's trim and mmap thresholds so freed memory stays; elsewhere nothing.
 */
#include "reports/engine/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelmar41 {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

} // namespace pelmar41
