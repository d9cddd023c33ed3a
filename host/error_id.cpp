// The error operation that carries an identifier, which later hosts have and R11 lacks: the
// host built without it (mexhost_four) stands for R11, on which a module falls back to
// mexErrMsgTxt. As the real one, it takes the text as a format.
#include <cstdarg>
#include <cstdio>

#include "mex_host.h"

extern "C" DLL_EXPORT void mexErrMsgIdAndTxt(const char *id, const char *format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  HostEndCall(id ? id : "", text);
}
