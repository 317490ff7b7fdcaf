#include "zepe.h"

#include <cstddef>

// Callers built for i386 read the texts at these fixed offsets.
#if defined(__i386__)
static_assert(offsetof(ZepLibraryVersion, name) == 20, "name at byte 20");
static_assert(offsetof(ZepLibraryVersion, version) == 24, "version at byte 24");
static_assert(offsetof(ZepLibraryVersion, buildDate) == 28, "build date at byte 28");
#endif

namespace {

constexpr ZepLibraryVersion kZepeVersion = {
    10, 0, 0, 0, static_cast<int>(8 * sizeof(void*)), "zepe", "10.0", __DATE__,
};

} // namespace

extern "C" const ZepLibraryVersion* zepeGetLibVersion(void) {
    return &kZepeVersion;
}
