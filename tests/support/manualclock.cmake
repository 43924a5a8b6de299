# The manual animation clock (manualclock.*) as a library of its own, for the tests and for the
# bench, which is built without the tests.
include_guard(GLOBAL)
find_package(Qt6 REQUIRED COMPONENTS Core)
add_library(zarvel_manual_clock STATIC
  ${CMAKE_CURRENT_LIST_DIR}/manualclock.h ${CMAKE_CURRENT_LIST_DIR}/manualclock.cpp)
target_include_directories(zarvel_manual_clock PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zarvel_manual_clock PUBLIC Qt6::Core PRIVATE zarvel_warnings)
