# The Windows archive qv5-capture-VERSION-windows.zip for MATLAB and Octave users, made by
# CPack (cmake --build build-win --target package): the 32-bit modules and their help at the
# top, the examples, the license, INSTALL.txt, the simulated driver in a folder of its own,
# and win64/ for 64-bit hosts.
# Every text file in it has CRLF line endings, as Windows editors expect; the help texts
# beside the modules get theirs where they are made (add_help_beside_modules).
function(qv5_windows_text source destination)
  cmake_parse_arguments(PARSE_ARGV 2 text "" "RENAME" "")
  get_filename_component(name ${source} NAME)
  if(text_RENAME)
    set(name ${text_RENAME})
  endif()
  set(made ${CMAKE_BINARY_DIR}/archive-text/${destination}/${name})
  configure_file(${source} ${made} @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${made} DESTINATION ${destination})
endfunction()
qv5_windows_text(${CMAKE_SOURCE_DIR}/packaging/windows/INSTALL.txt.in . RENAME INSTALL.txt)
qv5_windows_text(${CMAKE_SOURCE_DIR}/LICENSE .)
qv5_windows_text(${CMAKE_SOURCE_DIR}/packaging/windows/simulator-README.txt simulator
                 RENAME README.txt)
file(GLOB QV5_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.m)
foreach(example ${QV5_EXAMPLES})
  qv5_windows_text(${example} examples)
endforeach()
file(GLOB QV5_EXAMPLE_HELPERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/private/*.m)
foreach(helper ${QV5_EXAMPLE_HELPERS})
  qv5_windows_text(${helper} examples/private)
endforeach()
install(TARGETS qv5_sim RUNTIME DESTINATION simulator)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qv5-capture)
set(CPACK_PACKAGE_FILE_NAME qv5-capture-${PROJECT_VERSION}-windows)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_VERBATIM_VARIABLES ON)
# The debug information stays in the build tree.
set(CPACK_STRIP_FILES ON)
set(QV5_WINDOWS_ARCHIVE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
include(CPack)
