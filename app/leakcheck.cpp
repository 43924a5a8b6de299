/*
 * Keeps loaded DRI drivers mapped and runs LeakSanitizer's check on request.
 */
#include "app/leakcheck.h"

#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <cstring>

namespace leakcheck {

void pinLoadedGLDrivers() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NOLOAD loads nothing new; the call only adds RTLD_NODELETE to a library already
            // mapped.
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

void checkNow() { __lsan_do_leak_check(); }

} // namespace leakcheck
