// For the native test of the link's rules: the POSIX platform layer's declarations in place of
// the system's windows.h, which bridge/messages.h includes for host_interface.h's look-up.
#pragma once

#include "platform.h"
