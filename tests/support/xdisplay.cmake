# The X helper (xdisplay.*) as a library of its own, for the tests and for the bench, which is
# built without the tests. Needs libx11-dev and libxtst-dev.
include_guard(GLOBAL)
find_package(X11 REQUIRED)
if(NOT X11_XTest_FOUND)
  message(FATAL_ERROR "the X helper needs the XTest headers (libxtst-dev; scripts/deps.sh test)")
endif()
add_library(zarvel_x11 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/xdisplay.h ${CMAKE_CURRENT_LIST_DIR}/xdisplay.cpp)
target_include_directories(zarvel_x11 PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zarvel_x11 PUBLIC X11::X11 PRIVATE X11::Xtst zarvel_warnings)
