// The build's list of commands, which CMake reads from commands.h to make a module for each,
// is the table itself: a descriptor CMake did not read, or read another name from, fails the
// build of every module here rather than going without a module or a test.
#include "commands.h"

#include "command_list.h"

namespace {

constexpr const char *kBuilt[] = {QV5_BUILT_COMMANDS};
constexpr int kBuiltCount = int(sizeof kBuilt / sizeof kBuilt[0]);

constexpr bool SameNamesInOrder() {
  for (int i = 0; i < kBuiltCount && i < kCommandCount; ++i)
    if (!SameName(kBuilt[i], kCommands[i].Name)) return false;
  return true;
}

static_assert(kBuiltCount == kCommandCount,
              "the build read another number of commands from commands.h than kCommands holds "
              "(read: " QV5_BUILT_COMMANDS_TEXT "); open each descriptor with {\"name\",");
static_assert(SameNamesInOrder(), "the build read other names from commands.h than kCommands "
                                  "holds (read: " QV5_BUILT_COMMANDS_TEXT ")");

} // namespace
