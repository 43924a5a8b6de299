#pragma once
// For programs and tests that draw with openGL under the leak checker.
//
// Mesa unloads its DRI driver when the X connection closes, before leakSanitizer looks for leaks.
// The driver's own process-lifetime allocations then show as coming from "<unknown module>", which
// the library suppressions in tests/lsan.supp cannot name. Pinning the drivers once they are
// loaded keeps them mapped to the end, so those allocations are traced to the driver and
// suppressed as such. Call it after the first frame, e.g. in cleanupTestCase().

#include <dlfcn.h>
#include <link.h>

#include <cstring>

inline void pinLoadedGLDrivers() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
