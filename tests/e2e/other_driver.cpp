// Stand-ins for a qv5_m.dll that is not the simulated instrument, for scopedriver's cases: one
// that loads and bears no mark, as the instrument maker's driver (no entry point is called),
// and, built with QV5_NEEDS_ABSENT, one that imports from a library which is not there.
#include "platform.h"

#ifdef QV5_NEEDS_ABSENT
extern "C" DLL_IMPORT int qv5_absent_library();
extern "C" DLL_EXPORT int qv5_needs_absent() { return qv5_absent_library(); }
#else
extern "C" DLL_EXPORT int qv5_other_driver() { return 0; }
#endif
