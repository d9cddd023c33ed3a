// The caller's world in the bridge: each call runs in the caller's environment and current
// folder, as a module in the caller's process would, and between calls the bridge waits in a
// folder of its own, so that it holds no folder of the user's. What it decides is in
// world_rules.h; bridge/world.cpp does it to this process.
#pragma once

#include <cstdint>

#include "protocol.h"

// The bridge's own world as it starts: its environment, to tell its own variables by at the
// first call, and its folder, the program's, or where that cannot be entered the system's.
void KeepOwnWorld();

// Takes the caller's folder and environment from the start of the mapping VIEW of BYTES, as the
// call says they lie there, and makes the environment the bridge's; false when they do not lie
// there as it says.
bool TakeFolderAndEnvironment(const BridgeCall &request, const unsigned char *view,
                              std::uint64_t bytes);

// The caller's folder, entered just before the driver loads (nothing before it opens a file).
// The bridge leaves it for its own once a wait for the module has lasted a turn of the channel
// (kChannelTurnMs): so that calls that follow one another in one folder cost no change of
// folder (under Wine each costs about 0.3 ms), and the user's folder is the user's again to
// rename or remove 50 ms after a call, or after a call the host ended while making its arrays.
// A folder that cannot be entered (removed since) leaves the driver in the bridge's own, never
// in the one of a call before.
void EnterCallersFolder();
void LeaveCallersFolder();
