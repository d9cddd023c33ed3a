// The error of a call that a Ctrl-C ended, with its identifier: written here once for the
// capture and for the 64-bit module, which says it for its bridge when it returns at once.
#pragma once

#include <cstdio>

const char kInterruptedId[] = "qv5:interrupted";
const unsigned kInterruptedRoom = 64; // the room of the text below, with its zero

// The error saying that the call stopped after record TAKEN of RECORDS, into TEXT.
inline void InterruptedText(char (&text)[kInterruptedRoom], unsigned taken, unsigned records) {
  std::snprintf(text, sizeof text, "ERROR : interrupted after record %u of %u\n", taken, records);
}
