#include "instrument_functions.h"

InstrumentFunctionTable InstrumentFunctions;

const char *const kInstrumentFunctionNames[kInstrumentFunctionCount] = {
#define QV5_NAME(Name, Params) #Name,
    QV5_ENTRY_POINTS(QV5_NAME, QV5_NAME)
#undef QV5_NAME
};

// Every slot is overwritten, so nothing of an earlier library survives a binding. The detour
// through a plain function pointer keeps the cast free of function-type warnings.
void BindInstrumentFunctions(HMODULE library) {
#define QV5_BIND(Name, Params)                                                                     \
  InstrumentFunctions.Name =                                                                       \
      reinterpret_cast<Name##Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, #Name)));
  QV5_ENTRY_POINTS(QV5_BIND, QV5_BIND)
#undef QV5_BIND
}
