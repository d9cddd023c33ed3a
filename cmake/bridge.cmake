# qv5_bridge.exe, the 32-bit program that runs the commands' calls for a 64-bit host, from the
# same capture sequence as the modules behind the bridge's host interface; and, as a part of
# this build, the 64-bit build of the modules that call it and of the minimal host. All of it
# goes into mex64/, the folder a 64-bit host uses.
set(QV5_MEX64_DIR ${CMAKE_BINARY_DIR}/mex64)
include(cmake/bridge_sources.cmake)
add_library(host_api_bridge INTERFACE)
target_include_directories(host_api_bridge INTERFACE hostapi/bridge)
target_link_libraries(host_api_bridge INTERFACE platform)
# A bridge into DIR whose messages leave as SEND makes them (bridge/send_as_is.cpp, or a test's).
# It runs each command from its descriptor in commands/commands.h.
function(add_bridge target dir send)
  set(source ${CMAKE_SOURCE_DIR})
  list(TRANSFORM QV5_BRIDGE_PROGRAM_SOURCES PREPEND ${source}/ OUTPUT_VARIABLE program)
  add_executable(${target} ${program} ${send} ${source}/commands/capture.cpp
                 ${source}/commands/record_file.cpp ${QV5_PLATFORM_SOURCES}
                 $<TARGET_OBJECTS:instrument_driver>)
  target_include_directories(${target} PRIVATE ${source}/bridge ${source}/commands ${source}/driver
                             ${source}/hostapi)
  target_link_libraries(${target} PRIVATE host_api_bridge shell32) # shell32: the lock's folder
  set_target_properties(${target} PROPERTIES OUTPUT_NAME qv5_bridge RUNTIME_OUTPUT_DIRECTORY ${dir})
endfunction()
add_bridge(qv5_bridge ${QV5_MEX64_DIR} ${CMAKE_SOURCE_DIR}/bridge/send_as_is.cpp)
install(TARGETS qv5_bridge RUNTIME DESTINATION win64)
add_help_beside_modules(mex64 win64)

# The 64-bit part (its minimal host and modules) is for the tests alone.
if(QV5_TESTS)
  include(ExternalProject)
  ExternalProject_Add(win64
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/win64
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DQV5_MEX64_DIR=${QV5_MEX64_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  set(QV5_HOST64 ${CMAKE_BINARY_DIR}/win64/matlab.exe)
endif()

# In the archive: the bridge, and the modules' sources and build script in win64/source/,
# from which a user's own mex builds the modules into win64/. The modules built here load only
# in our own test host and stay in mex64/, for the tests.
qv5_windows_text(${CMAKE_SOURCE_DIR}/packaging/windows/win64-README.txt win64 RENAME README.txt)
foreach(source ${QV5_BRIDGE_MODULE_SOURCES} ${QV5_BRIDGE_MODULE_HEADERS}
               bridge/build_bridge_modules.m)
  qv5_windows_text(${CMAKE_SOURCE_DIR}/${source} win64/source)
endforeach()
