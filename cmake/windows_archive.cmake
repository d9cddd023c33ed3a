# The Windows archive qv5-capture-VERSION-win32.zip for MATLAB users, made by CPack
# (cmake --build build-win --target package): the modules and their help at the top, the
# examples, the license, INSTALL.txt, and the simulated driver in a folder of its own.
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/INSTALL.txt.in ${CMAKE_BINARY_DIR}/INSTALL.txt
               @ONLY NEWLINE_STYLE CRLF)
file(GLOB QV5_EXAMPLES ${CMAKE_SOURCE_DIR}/examples/*.m)
install(FILES ${QV5_EXAMPLES} DESTINATION examples)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/INSTALL.txt DESTINATION .)
install(TARGETS qv5_sim RUNTIME DESTINATION simulator)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/windows/simulator-README.txt DESTINATION simulator
        RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qv5-capture)
set(CPACK_PACKAGE_FILE_NAME qv5-capture-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_VERBATIM_VARIABLES ON)
# The debug information stays in the build tree.
set(CPACK_STRIP_FILES ON)
set(QV5_WINDOWS_ARCHIVE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
include(CPack)
