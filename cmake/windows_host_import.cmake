# The Windows side of a command module: host operations imported from matlab.exe through an
# import library made from our own module-definition file, and the host's version marker.
enable_language(RC)
find_program(QV5_DLLTOOL ${QV5_MINGW}-dlltool REQUIRED)
# An import library for the matlab.exe operations listed in host/NAME.def.
function(qv5_host_import name out)
  set(library ${CMAKE_BINARY_DIR}/lib${name}_import.a)
  add_custom_command(OUTPUT ${library}
    COMMAND ${QV5_DLLTOOL} --input-def ${CMAKE_SOURCE_DIR}/host/${name}.def --output-lib ${library}
    DEPENDS ${CMAKE_SOURCE_DIR}/host/${name}.def)
  add_custom_target(${name}_import DEPENDS ${library})
  set(${out} ${library} PARENT_SCOPE)
endfunction()
qv5_host_import(matlab QV5_MATLAB_IMPORT)

function(qv5_windows_module target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/resources/version_marker.rc)
  add_dependencies(${target} matlab_import)
  target_link_libraries(${target} PRIVATE ${QV5_MATLAB_IMPORT})
endfunction()
