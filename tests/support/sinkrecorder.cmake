# The sink recorder (monitorrecorder.*) as a library of its own, for the tests and for the bench,
# which is built without the tests.
include_guard(GLOBAL)
find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(Threads REQUIRED)
add_library(zarvel_sink_recorder STATIC
  ${CMAKE_CURRENT_LIST_DIR}/monitorrecorder.h ${CMAKE_CURRENT_LIST_DIR}/monitorrecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toneanalysis.h)
target_include_directories(zarvel_sink_recorder PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zarvel_sink_recorder PUBLIC Qt6::Core Threads::Threads PRIVATE zarvel_warnings)
