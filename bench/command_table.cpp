// Writes the table of commands the Octave benchmark runs, bench_commands.m, from commands.h:
// each command, its inputs after the four (one record where it takes a count), and the most
// outputs it gives.
#include <cstdio>

#include "commands.h"

int main() {
  std::printf("function table = bench_commands ()\n"
              "  %% Made by the build from commands/commands.h (bench/command_table.cpp): each\n"
              "  %% command, its inputs after the four, and the most outputs it gives.\n"
              "  table = {");
  for (int i = 0; i < kCommandCount; ++i)
    std::printf("%s\"%s\", {%s}, %d", i ? "; " : "", kCommands[i].Name,
                CaptureInputs(kCommands[i]) > 4 ? "1" : "", MostOutputs(kCommands[i]));
  std::printf("};\nend\n");
  return 0;
}
