# The Windows executable's resources (zarvel.rc.in): the icon zarvel_render_icons made from the
# launcher's SVG, the version from project(VERSION), and the manifest (zarvel.manifest.in).
function(zarvel_add_windows_resources target)
  set(dir ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(ZARVEL_ICO ${PROJECT_SOURCE_DIR}/desktop/icons/zarvel.ico)
  set(ZARVEL_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/zarvel.manifest)
  set(ZARVEL_WINDOWS_VERSION
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  string(REPLACE . , ZARVEL_WINDOWS_VERSION_COMMAS ${ZARVEL_WINDOWS_VERSION})
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZARVEL_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
  configure_file(${dir}/zarvel.manifest.in ${ZARVEL_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/zarvel.rc)
  configure_file(${dir}/zarvel.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${ZARVEL_MANIFEST} ${ZARVEL_ICO})
endfunction()
