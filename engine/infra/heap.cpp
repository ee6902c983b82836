#include "engine/infra/heap.h"

#include <cstdlib> // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // A fixed threshold also ends the library's own adjusting of it, which
    // only helps the thread that freed a large block, and not once it has
    // been given back.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace velmora
