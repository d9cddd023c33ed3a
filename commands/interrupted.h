// The error of a call that a Ctrl-C ended, with its identifier: written here once for the
// capture and for the 64-bit module, which says it for its bridge when it returns at once.
#pragma once

#include <cstddef>
#include <cstdio>

const char kInterruptedId[] = "qv5:interrupted";
const unsigned kInterruptedRoom = 64; // the room of the text below without a file, with its zero

// The error saying that the call stopped after record TAKEN of RECORDS, into TEXT of ROOM
// bytes; with FILE, that the records taken are in that file.
inline void InterruptedText(char *text, std::size_t room, unsigned taken, unsigned records,
                            const char *file = nullptr) {
  if (file)
    std::snprintf(text, room,
                  "ERROR : interrupted after record %u of %u; the records taken are in %s\n", taken,
                  records, file);
  else
    std::snprintf(text, room, "ERROR : interrupted after record %u of %u\n", taken, records);
}
