// The host's warning operations and mexEvalString, which R11 lacks: the host built without
// them (mexhost_four) stands for R11, where a module warns of nothing; the one built with
// MEXHOST_PLAIN_WARNING alone stands for a host that has only the warning without an
// identifier. As the real ones, mexWarnMsgIdAndTxt takes the text as a format.
#include <cstdarg>
#include <cstdio>

#include "mex_host.h"

extern "C" {

#ifndef MEXHOST_PLAIN_WARNING
DLL_EXPORT void mexWarnMsgIdAndTxt(const char *id, const char *format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  HostWarn(id ? id : "", text);
}
#endif

DLL_EXPORT void mexWarnMsgTxt(const char *text) { HostWarn("", text); }

// Only "drawnow;" means anything here: what the call has said so far is written out now.
DLL_EXPORT int mexEvalString(const char *command) {
  if (std::string(command) != "drawnow;") return 1;
  HostDrawNow();
  return 0;
}
}
