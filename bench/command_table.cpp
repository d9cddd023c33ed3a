// Writes the table of commands the Octave benchmark runs, bench_commands.m, from commands.h:
// each capture, its inputs after the four (one record where it takes a count), and the most
// outputs it gives.
#include <cstdio>

#include "commands.h"

int main() {
  std::printf("function table = bench_commands ()\n"
              "  %% Made by the build from commands/commands.h (bench/command_table.cpp): each\n"
              "  %% capture, its inputs after the four, and the most outputs it gives.\n"
              "  table = {");
  for (int i = 0, written = 0; i < kCommandCount; ++i)
    if (IsCapture(kCommands[i]))
      std::printf("%s\"%s\", {%s}, %d", written++ ? "; " : "", kCommands[i].Name,
                  CaptureInputs(kCommands[i]) > 4 ? "1" : "", MostOutputs(kCommands[i]));
  std::printf("};\nend\n");
  return 0;
}
