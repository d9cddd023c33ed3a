// qv5_bridge.exe sends and reads its messages as written.
#include "bridge.h"

void Spoil(BridgeSizes &) {}
void Spoil(BridgeAnswer &) {}
void Spoil(BridgeHeader &) {}
void Spoil(BridgeHello &) {}
void Spoil(BridgeWarning &) {}
void Spoil(BridgeReader &) {}
void Spoil(BridgeKind) {}
void SpoilQuestion(std::uint32_t) {}
