#include "processexit.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void exitSkippingLibraryTeardown(int status) {
#if defined(__SANITIZE_ADDRESS__)
    // Exits with the leak checker's own failure code when it finds a leak, as exit would.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    std::_Exit(status);
}
