#pragma once
// What the leak checker needs of a process that draws with OpenGL. Built only into the sanitizer
// build (ZARVEL_LEAK_CHECK); elsewhere these do nothing and cost nothing.

namespace leakcheck {

#ifdef ZARVEL_LEAK_CHECK
// Mesa unloads its DRI driver when the X connection closes, before the leak checker looks; the
// driver's own process-lifetime allocations then show as coming from "<unknown module>", which the
// library suppressions in tests/lsan.supp cannot name. Pinning the drivers once they are loaded
// keeps them mapped to the end, so those allocations are traced to the driver and suppressed as
// such. Call it after GL is up (the first frame, or an OpenGL probe).
void pinLoadedGLDrivers();
// The check exit would have made, for a process that ends with _Exit.
void checkNow();
#else
inline void pinLoadedGLDrivers() {}
inline void checkNow() {}
#endif

} // namespace leakcheck
