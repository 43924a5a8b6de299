# Makes the installer and the portable zip from the installed tree:
# cmake -DBUILD=... -DNAME=... -DVERSION=... -DPUBLISHER=... -DSTRIP=... -DMAKENSIS=... -DZIP=...
#       -DNSI=... -DICON=... -P package.cmake     (the zarvel_windows_packages target runs it)
# The installer lists every file it puts down, so that its uninstaller removes exactly those and
# leaves a folder the user put other files in.
cmake_minimum_required(VERSION 3.25)
set(stage ${BUILD}/package)
set(tree ${stage}/${NAME})
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${tree}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE binaries ${tree}/*.exe ${tree}/*.dll)
execute_process(COMMAND ${STRIP} --strip-unneeded ${binaries} COMMAND_ERROR_IS_FATAL ANY)

# install.nsh puts the files down, folder by folder; uninstall.nsh removes them, then the folders,
# deepest first, each only if empty.
file(GLOB_RECURSE files RELATIVE ${tree} ${tree}/*)
list(SORT files)
set(install "")
set(uninstall "")
set(folders)
set(current "-")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  if(NOT folder STREQUAL current)
    set(current "${folder}")
    string(REPLACE / \\ windows_folder "${folder}")
    string(APPEND install "SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
    if(folder)
      list(APPEND folders "${windows_folder}")
    endif()
  endif()
  string(REPLACE / \\ windows_file "${file}")
  string(APPEND install "File \"${tree}/${file}\"\n")
  string(APPEND uninstall "Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()
list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(APPEND uninstall "RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
file(WRITE ${stage}/install.nsh "${install}")
file(WRITE ${stage}/uninstall.nsh "${uninstall}")

# The installed size Windows shows in its list of programs, in KiB.
set(bytes 0)
foreach(file IN LISTS files)
  file(SIZE ${tree}/${file} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")

execute_process(COMMAND ${MAKENSIS} -V2 -NOCD
    -DVERSION=${VERSION} "-DPUBLISHER=${PUBLISHER}" -DSIZE_KB=${kib} -DICON=${ICON}
    -DLICENSE=${tree}/LICENSE.txt -DINCLUDES=${stage} -DOUTFILE=${BUILD}/${NAME}-setup.exe
    ${NSI}
  COMMAND_ERROR_IS_FATAL ANY)

file(REMOVE ${BUILD}/${NAME}.zip)
execute_process(COMMAND ${ZIP} -q -r -X ${BUILD}/${NAME}.zip ${NAME}
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
