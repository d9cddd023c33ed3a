# The minimal host; on Windows it is matlab.exe, whose exports the modules import. A second
# one exports only the four operations the modules import, as a host may (R11 among them).
add_library(mex_host STATIC host/mex_host.cpp)
target_compile_options(mex_host PRIVATE ${QV5_COVERAGE})
target_include_directories(mex_host PUBLIC host hostapi/r11)
target_link_libraries(mex_host PUBLIC platform)
if(WIN32)
  target_link_libraries(mex_host PUBLIC shell32) # the wide command line, read as arguments
endif()
target_compile_definitions(mex_host PUBLIC HOST_IMPORT=)
function(add_minimal_host target dir)
  add_executable(${target} host/main.cpp ${ARGN})
  target_link_libraries(${target} PRIVATE mex_host)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${dir})
  if(WIN32)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME matlab)
  endif()
endfunction()
# The truth-valued operations, which the second host lacks.
add_library(mex_host_truth OBJECT host/truth_values.cpp)
target_include_directories(mex_host_truth PRIVATE host)
target_link_libraries(mex_host_truth PRIVATE platform)
if(QV5_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # They stand for a host's binary, which carries no type signatures for clang to check.
  target_compile_options(mex_host_truth PRIVATE -fno-sanitize=function)
endif()
# The error operation with an identifier, which the second host lacks too, as R11 does.
add_library(mex_host_error_id OBJECT host/error_id.cpp)
target_link_libraries(mex_host_error_id PRIVATE mex_host)
# The text and logical outputs' operations, which the second host lacks too.
add_library(mex_host_text OBJECT host/text_outputs.cpp)
target_link_libraries(mex_host_text PRIVATE mex_host)
add_minimal_host(mexhost . $<TARGET_OBJECTS:mex_host_truth> $<TARGET_OBJECTS:mex_host_error_id>
                 $<TARGET_OBJECTS:mex_host_text>)
add_minimal_host(mexhost_four host-four)
# The warnings and mexEvalString, which the second host lacks too; a third has the warning
# without an identifier alone, as a host may.
add_library(mex_host_warnings OBJECT host/warnings.cpp)
target_link_libraries(mex_host_warnings PRIVATE mex_host)
add_library(mex_host_plain_warning OBJECT host/warnings.cpp)
target_link_libraries(mex_host_plain_warning PRIVATE mex_host)
target_compile_definitions(mex_host_plain_warning PRIVATE MEXHOST_PLAIN_WARNING)
target_sources(mexhost PRIVATE $<TARGET_OBJECTS:mex_host_warnings>)
add_minimal_host(mexhost_plain_warning host-plain-warning $<TARGET_OBJECTS:mex_host_truth>
                 $<TARGET_OBJECTS:mex_host_error_id> $<TARGET_OBJECTS:mex_host_plain_warning>
                 $<TARGET_OBJECTS:mex_host_text>)
# MATLAB's libut.dll, its interrupt flag, beside mexhost alone: the other hosts are without it.
add_library(mexhost_libut SHARED host/libut.cpp)
target_link_libraries(mexhost_libut PRIVATE platform)
set_target_properties(mexhost_libut PROPERTIES OUTPUT_NAME libut PREFIX "" SUFFIX .dll
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(mexhost mexhost_libut)
# And a stand-in for Octave's interrupt flag, which the bridge's modules read on Windows.
if(WIN32)
  add_library(mexhost_octave_flag SHARED host/octave_flag.cpp)
  set_target_properties(mexhost_octave_flag PROPERTIES OUTPUT_NAME octave_flag PREFIX ""
    SUFFIX .dll RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(mexhost mexhost_octave_flag)
endif()
