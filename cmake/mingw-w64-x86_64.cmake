# Cross-builds for Windows x86_64 with Debian's MinGW-w64. The POSIX-threads flavour of the
# compiler is the one whose libstdc++ has std::thread and std::mutex, which Qt needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARVEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARVEL_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come only from the MinGW root (and whatever is appended to
# CMAKE_FIND_ROOT_PATH, such as the Windows Qt); programs run here, so they come from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZARVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
