# The build's list of commands, read from commands/commands.h: the name each descriptor of the
# whole kCommands initializer opens with, however its lines are laid out (comments left out,
# so that a field may be named in one, /*Name=*/"scopegrab").
# The modules check the list against kCommands as they compile (commands/command_list_check.cpp,
# from the header qv5_write_command_list makes), so that a descriptor written in a way not read
# here fails the build rather than going without a module or a test.

# The names, in order, into OUT; a name that cannot name a module, or no kCommands, stops.
function(qv5_read_commands header out)
  file(READ ${header} text)
  string(REGEX REPLACE "//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  string(FIND "${text}" "kCommands[] = {" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${header}: no \"kCommands[] = {\" to read the commands from")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  string(FIND "${text}" "};" end)
  string(SUBSTRING "${text}" 0 ${end} text)
  string(REGEX MATCHALL "[{,][ \t\r\n]*{[ \t\r\n]*\"[^\"]*\"" openings "${text}")
  set(names)
  foreach(opening ${openings})
    string(REGEX REPLACE ".*\"([^\"]*)\"$" "\\1" name "${opening}")
    if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
      message(FATAL_ERROR "${header}: \"${name}\" cannot name a module (a-z, 0-9, _)")
    endif()
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# FILE, the header command_list_check.cpp compares with kCommands: the names of the list ARGN.
function(qv5_write_command_list file)
  string(REPLACE ";" "\", \"" quoted "\"${ARGN}\"")
  file(CONFIGURE OUTPUT ${file} CONTENT
"// Made by CMake from commands/commands.h: the commands it builds a module for.
#define QV5_BUILT_COMMANDS ${quoted}
#define QV5_BUILT_COMMANDS_TEXT \"${ARGN}\"
")
endfunction()
