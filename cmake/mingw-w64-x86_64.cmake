# Cross build for 64-bit Windows with mingw-w64: the 64-bit minimal host and the modules that
# pass each call to qv5_bridge.exe. The 32-bit Windows build makes it as a part of its own.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QV5_MINGW x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
