# The 64-bit modules: each passes its command's calls to qv5_bridge.exe beside it. Built here
# against the minimal host's own mex.h and exports, as a user builds them with their own mex
# (bridge/build_bridge_modules.m).
include(cmake/windows_host_import.cmake)
if(NOT QV5_MEX64_DIR)
  set(QV5_MEX64_DIR ${CMAKE_BINARY_DIR}/mex64)
endif()
qv5_host_import(matlab_checks QV5_CHECKS_IMPORT)
foreach(command ${QV5_COMMANDS})
  add_library(${command}_64 MODULE bridge/client.cpp bridge/protocol.cpp)
  target_include_directories(${command}_64 PRIVATE bridge host/include)
  target_compile_definitions(${command}_64 PRIVATE QV5_COMMAND=${command})
  add_dependencies(${command}_64 matlab_import matlab_checks_import)
  # Shipped as they are built: the debug information stays out.
  target_link_options(${command}_64 PRIVATE -s)
  target_link_libraries(${command}_64 PRIVATE ${QV5_MATLAB_IMPORT} ${QV5_CHECKS_IMPORT})
  set_target_properties(${command}_64 PROPERTIES OUTPUT_NAME ${command} PREFIX "" SUFFIX .mexw64
    LIBRARY_OUTPUT_DIRECTORY ${QV5_MEX64_DIR})
endforeach()
