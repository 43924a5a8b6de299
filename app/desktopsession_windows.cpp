#include "app/desktopsession.h"

// Windows has one window system, and its screen readers reach every program through UI
// Automation, which Qt serves whenever one asks: there is nothing to choose before the
// application object is made.
namespace desktopsession {

void chooseWindowSystem(int, char*[]) {}

void keepAccessibleToLateScreenReaders() {}

} // namespace desktopsession
