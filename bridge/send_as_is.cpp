// qv5_bridge.exe sends its messages as written.
#include "protocol.h"

void Spoil(BridgeSizes &) {}
void Spoil(BridgeAnswer &) {}
void Spoil(BridgeHeader &) {}
