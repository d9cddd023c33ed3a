# The build's reading of its commands from commands.h, and the modules' check of that list:
# descriptors laid out in every way (on one line, the name on a line of its own, a trailing
# comment, fields named in comments, one commented out by either kind of comment) are each
# read once, in order; a list that lacks a command of
# kCommands, or names one otherwise, fails the compile of command_list_check.cpp with its text;
# the list read from the real commands.h passes it.
#   cmake -DSOURCE_DIR=... -DWORK=... -DCXX=... -P command_list_test.cmake
cmake_minimum_required(VERSION 3.18)
include(${SOURCE_DIR}/cmake/command_list.cmake)
set(failures 0)
macro(expect what got want)
  if("${got}" STREQUAL "${want}")
    message(STATUS "ok   ${what}")
  else()
    message(STATUS "FAIL ${what}: got \"${got}\", expected \"${want}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/laid_out.h [[
inline constexpr CaptureCommand kCommands[] = {
    // {"old", "a descriptor commented out", false, 0, false},
    {"one", "usage\n", false, 0, false},
    {
        "two",
        "usage\n",
        false, 1, true},
    {"three", // a trailing comment
     "usage {\"x\", y}\n", true, 0, true},
    {"four_4",
     "usage\n", false, 0, false},
    /* {"old2", "a descriptor in a block comment", false, 0, false},
       {"old3", "over two lines", false, 0, false}, */
    {/*Name=*/"five", /*Usage=*/"usage\n", /*TakesCount=*/false, /*Coupling=*/0,
     /*Stamp=*/false},
    {/*Name=*/
     "six", // the name after its comment's line
     /*Usage=*/
     "usage\n", /**/ true, /*** 0 **/ 0, /* {"not7", */ true},
    {/* a comment with // in it */ "seven", "usage\n", false, 0, false}};
inline constexpr int kAfter[] = {{"not", 1}};
]])
qv5_read_commands(${WORK}/laid_out.h laid_out)
expect("descriptors in every layout, each once, in order" "${laid_out}"
       "one;two;three;four_4;five;six;seven")

qv5_read_commands(${SOURCE_DIR}/commands/commands.h real)
list(LENGTH real count)
if(count LESS 2)
  message(FATAL_ERROR "commands.h: read ${real}, too few to test with")
endif()
list(GET real 0 first)
set(lacking ${real})
list(REMOVE_AT lacking -1)
set(renamed ${real})
list(REMOVE_AT renamed 0)
list(INSERT renamed 0 ${first}x)
foreach(kind real lacking renamed)
  qv5_write_command_list(${WORK}/${kind}/command_list.h ${${kind}})
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${WORK}/${kind}
      -I${SOURCE_DIR}/commands -I${SOURCE_DIR}/driver -I${SOURCE_DIR}/hostapi/r11
      -I${SOURCE_DIR}/platform/posix ${SOURCE_DIR}/commands/command_list_check.cpp
    RESULT_VARIABLE result ERROR_VARIABLE shown)
  if(kind STREQUAL "real")
    expect("the list read from commands.h passes the check" "${result}" "0")
  else()
    string(REGEX MATCH "static assertion failed: the build read [^\n]*" said "${shown}")
    if(kind STREQUAL "lacking")
      string(FIND "${said}" "another number of commands" at)
    else()
      string(FIND "${said}" "other names" at)
    endif()
    set(told yes)
    if(at EQUAL -1)
      set(told no)
    endif()
    expect("a list ${kind} a command fails the compile, saying so (${said})"
           "${result} ${told}" "1 yes")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} failed")
endif()
