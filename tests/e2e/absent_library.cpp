// The library the needs-absent stand-in imports from, built where no search finds it.
#include "platform.h"

extern "C" DLL_EXPORT int qv5_absent_library() { return 0; }
