# The bridge's rooms, each listed once, relative to the source folder: the module's side, which
# a user's own mex builds from the archive's win64/source (with the headers listed beside it),
# and the bridge program; both build the link's messages.cpp and protocol.cpp.
set(QV5_BRIDGE_MODULE_SOURCES bridge/module_link.cpp bridge/module_call.cpp bridge/messages.cpp
    bridge/protocol.cpp)
set(QV5_BRIDGE_MODULE_HEADERS bridge/channel.h bridge/messages.h bridge/protocol.h bridge/module.h
    bridge/module_texts.h commands/interrupted.h hostapi/host_interface.h
    hostapi/matlab_interrupts.h)
set(QV5_BRIDGE_PROGRAM_SOURCES bridge/qv5_bridge.cpp bridge/bridge_call.cpp
    bridge/bridge_host.cpp bridge/messages.cpp bridge/protocol.cpp bridge/world.cpp
    bridge/world_rules.cpp bridge/instrument_lock.cpp)
# The folders the module's sources include from, here.
set(QV5_BRIDGE_MODULE_INCLUDES bridge commands hostapi)
