#pragma once

#include "platform.h"

// Milliseconds since UTC midnight of a broken-down UTC time: 0 up to 86399999.
inline int TimeOfDayMs(const SYSTEMTIME &utc) {
  return utc.wHour * 3600000 + utc.wMinute * 60000 + utc.wSecond * 1000 + utc.wMilliseconds;
}
