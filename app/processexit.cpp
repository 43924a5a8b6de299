#include "app/processexit.h"

#include <cstdio>
#include <cstdlib>

#include "app/leakcheck.h"

namespace processexit {

void exitSkippingLibraryTeardown(int status) {
    // Exits with the leak checker's own failure code when it finds a leak, as exit would.
    leakcheck::checkNow();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace processexit
