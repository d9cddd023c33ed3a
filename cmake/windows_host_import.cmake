# The Windows side of a command module: host operations imported from matlab.exe through an
# import library made from our own module-definition file, and the host's version marker.
enable_language(RC)
find_program(QV5_DLLTOOL i686-w64-mingw32-dlltool REQUIRED)
set(QV5_MATLAB_IMPORT ${CMAKE_BINARY_DIR}/libmatlab_import.a)
add_custom_command(OUTPUT ${QV5_MATLAB_IMPORT}
  COMMAND ${QV5_DLLTOOL} --input-def ${CMAKE_SOURCE_DIR}/host/matlab.def
          --output-lib ${QV5_MATLAB_IMPORT}
  DEPENDS ${CMAKE_SOURCE_DIR}/host/matlab.def)
add_custom_target(matlab_import DEPENDS ${QV5_MATLAB_IMPORT})

function(qv5_windows_module target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/resources/version_marker.rc)
  add_dependencies(${target} matlab_import)
  target_link_libraries(${target} PRIVATE ${QV5_MATLAB_IMPORT})
endfunction()
