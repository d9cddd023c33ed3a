# What both Windows cross builds share; the toolchain file that includes it names QV5_MINGW,
# the mingw-w64 target. ctest runs what they build under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${QV5_MINGW}-gcc)
set(CMAKE_CXX_COMPILER ${QV5_MINGW}-g++)
set(CMAKE_RC_COMPILER ${QV5_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QV5_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
