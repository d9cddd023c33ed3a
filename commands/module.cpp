// The entry point of one command's module; the build names the command (QV5_COMMAND).
#include "commands.h"

#define QV5_STRING(name) #name
#define QV5_NAME(name) QV5_STRING(name)

static constexpr int kCommand = CommandIndex(QV5_NAME(QV5_COMMAND));
static_assert(kCommand >= 0, "QV5_COMMAND names no command of commands.h");

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  RunCapture(kCommands[kCommand], nlhs, plhs, nrhs, prhs);
}
