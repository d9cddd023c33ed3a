// The module's side: the texts and identifiers a 64-bit module gives of its bridge, each error
// with its identifier; the interrupted text is the capture's (interrupted.h).
#pragma once

#include "interrupted.h"
#include "protocol.h"

struct ModuleError {
  const char *Id, *Text;
};
const ModuleError kNotStarted = {"qv5:bridgeNotStarted",
                                 "ERROR : qv5_bridge.exe could not be started\n"};
const ModuleError kEnded = {"qv5:bridgeEnded", "ERROR : qv5_bridge.exe ended during the call\n"};
const ModuleError kBroken = {"qv5:bridgeBroken", "ERROR : qv5_bridge.exe gave a broken answer\n"};
const ModuleError kOtherVersion = {kBridgeVersionId, kBridgeOtherVersionText};
const ModuleError kOutOfMemory = {kBridgeOutOfMemoryId, kBridgeOutOfMemoryText};
const ModuleError kInterruptedWaiting = {
    kInterruptedId, "ERROR : interrupted while qv5_bridge.exe ended the call before\n"};
