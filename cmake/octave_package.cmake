# Assembles the Octave package qv5-VERSION.tar.gz from the source tree alone, as pkg install
# expects it: DESCRIPTION, COPYING, NEWS (which news qv5 shows), INDEX, the help texts and the
# examples in inst/ (on the path after pkg load, so that the examples run by name) with the
# examples' helpers in inst/private/, and in src/ the sources with a Makefile that builds the
# modules and the simulated instrument with mkoctfile.
# SOURCE_DIRS names the source folders and COMMANDS the build's commands, each separated by
# commas; the Makefile, FILES and INDEX list the commands from there.
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -DSOURCE_DIRS=... -DCOMMANDS=... -P octave_package.cmake
set(stage ${OUTPUT_DIR}/qv5)
file(REMOVE_RECURSE ${stage})
set(PROJECT_VERSION ${VERSION})
string(TIMESTAMP QV5_DATE "%Y-%m-%d" UTC)
configure_file(${SOURCE_DIR}/packaging/octave/DESCRIPTION.in ${stage}/DESCRIPTION @ONLY)
configure_file(${SOURCE_DIR}/LICENSE ${stage}/COPYING COPYONLY)
configure_file(${SOURCE_DIR}/packaging/octave/NEWS.in ${stage}/NEWS @ONLY)
string(REPLACE "," ";" COMMANDS "${COMMANDS}")
# DESCRIPTION says in words what each command does: a command of the build it does not name
# fails the package.
file(READ ${stage}/DESCRIPTION description)
foreach(command ${COMMANDS})
  if(NOT description MATCHES "[^A-Za-z0-9_]${command}[^A-Za-z0-9_]")
    message(FATAL_ERROR "packaging/octave/DESCRIPTION.in does not name the command ${command}")
  endif()
endforeach()
string(JOIN " " PACKAGE_COMMANDS ${COMMANDS})
list(TRANSFORM COMMANDS PREPEND " " OUTPUT_VARIABLE indexed)
string(JOIN "\n" PACKAGE_INDEX_COMMANDS ${indexed})
list(TRANSFORM COMMANDS APPEND ".mex" OUTPUT_VARIABLE modules)
string(JOIN "\n" files ${modules} qv5_m.dll)
configure_file(${SOURCE_DIR}/packaging/octave/INDEX.in ${stage}/INDEX @ONLY)
configure_file(${SOURCE_DIR}/packaging/octave/Makefile.in ${stage}/src/Makefile @ONLY)
file(WRITE ${stage}/src/FILES "${files}\n")
configure_file(${SOURCE_DIR}/packaging/octave/post_install.m ${stage}/post_install.m COPYONLY)
file(GLOB help ${SOURCE_DIR}/help/*.m ${SOURCE_DIR}/examples/*.m)
file(COPY ${help} DESTINATION ${stage}/inst)
# The examples' helpers, which only the examples see.
file(GLOB helpers ${SOURCE_DIR}/examples/private/*.m)
file(COPY ${helpers} DESTINATION ${stage}/inst/private)
string(REPLACE "," ";" SOURCE_DIRS "${SOURCE_DIRS}")
foreach(dir ${SOURCE_DIRS})
  file(GLOB sources ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  file(COPY ${sources} DESTINATION ${stage}/src/${dir})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf qv5-${VERSION}.tar.gz qv5
                WORKING_DIRECTORY ${OUTPUT_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not pack qv5-${VERSION}.tar.gz")
endif()
file(REMOVE_RECURSE ${stage})
