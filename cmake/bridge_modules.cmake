# The 64-bit modules: each passes its command's calls to qv5_bridge.exe beside it. Built here
# against the minimal host's own mex.h and exports, as a user builds them with their own mex
# (bridge/build_bridge_modules.m).
include(cmake/windows_host_import.cmake)
include(cmake/bridge_sources.cmake)
if(NOT QV5_MEX64_DIR)
  set(QV5_MEX64_DIR ${CMAKE_BINARY_DIR}/mex64)
endif()
qv5_host_import(matlab_checks QV5_CHECKS_IMPORT)
function(add_bridge_module target command dir)
  add_library(${target} MODULE ${QV5_BRIDGE_MODULE_SOURCES})
  target_include_directories(${target} PRIVATE ${QV5_BRIDGE_MODULE_INCLUDES} host/include)
  target_compile_definitions(${target} PRIVATE QV5_COMMAND=${command} ${ARGN})
  add_dependencies(${target} matlab_import matlab_checks_import)
  # Shipped as they are built: the debug information stays out.
  target_link_options(${target} PRIVATE -s)
  target_link_libraries(${target} PRIVATE ${QV5_MATLAB_IMPORT} ${QV5_CHECKS_IMPORT})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${command} PREFIX "" SUFFIX .mexw64
    LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()
foreach(command ${QV5_COMMANDS})
  add_bridge_module(${command}_64 ${command} ${QV5_MEX64_DIR})
endforeach()
# For the tests: a module of another version of the bridge's messages, as last year's is.
add_bridge_module(scopegrab_other_version scopegrab ${QV5_MEX64_DIR}/other-version
                  QV5_BRIDGE_VERSION=1)
# And a module of a command the bridge does not know.
add_bridge_module(scopenone_unknown scopenone ${QV5_MEX64_DIR}/unknown-command)
