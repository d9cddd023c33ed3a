# Cross build for 64-bit Windows with mingw-w64: the 64-bit minimal host and the modules that
# pass each call to qv5_bridge.exe. The 32-bit Windows build makes it as a part of its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QV5_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV5_MINGW}-gcc)
set(CMAKE_CXX_COMPILER ${QV5_MINGW}-g++)
set(CMAKE_RC_COMPILER ${QV5_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QV5_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
