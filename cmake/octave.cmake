# GNU Octave's extension interface, as mkoctfile reports it.
find_program(MKOCTFILE mkoctfile REQUIRED)
find_program(OCTAVE_EXECUTABLE octave-cli REQUIRED)
function(qv5_mkoctfile_value name out)
  execute_process(COMMAND ${MKOCTFILE} -p ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
qv5_mkoctfile_value(INCFLAGS octave_incflags)
qv5_mkoctfile_value(OCTLIBDIR octave_libdir)
qv5_mkoctfile_value(OCTAVE_LIBS octave_libs)
add_library(octave_mex INTERFACE)
target_include_directories(octave_mex INTERFACE hostapi/octave)
target_link_libraries(octave_mex INTERFACE platform)
foreach(flag ${octave_incflags})
  string(REGEX REPLACE "^-I" "" dir "${flag}")
  target_include_directories(octave_mex SYSTEM INTERFACE ${dir})
endforeach()
target_link_directories(octave_mex INTERFACE ${octave_libdir})
# Octave's library folder is the only search-path entry a module carries, built and installed
# alike: CMake's own build path would add an empty entry, which is the current folder.
set(QV5_OCTAVE_RPATH ${octave_libdir})
target_link_libraries(octave_mex INTERFACE ${octave_libs})
