// Every command, described once: the modules, the bridge, the fuzzer and the benchmarks take
// their commands from this table, and the build and the tests their list of commands, read by
// CMake from the name each descriptor opens with (laid out as it may be) and checked against
// this table as each module compiles (command_list_check.cpp). Each field is named where it is
// written, in the order of CaptureCommand (capture.h).
#pragma once

#include "capture.h"

inline constexpr CaptureCommand kCommands[] = {
    // [samples, settings] = scopegrab(samplefreq, #samples, sensitivity1, sensitivity2): one
    // two-channel capture, and the rate and ranges it was taken at.
    {/*Name=*/"scopegrab",
     /*Usage=*/
     "Four input arguments required for measurements : \n"
     " >>scopegrab(samplefreq,#samples,sensitivity1,sensitivity2)\n",
     /*TakesCount=*/false, /*Coupling=*/0, /*Stamp=*/false},
    // [samples, stamp, settings] = scopestamp(...): the capture of scopegrab with coupling 1,
    // and the UTC time of day in ms at which it was read out. Its usage text names scopegrab
    // and closes after the line break: kept as the design has it.
    {/*Name=*/"scopestamp",
     /*Usage=*/
     "Four input arguments required for measurements : \n"
     " >>scopegrab(samplefreq,#samples,sensitivity1,sensitivity2\n)",
     /*TakesCount=*/false, /*Coupling=*/1, /*Stamp=*/true},
    // [samples, stamps, settings] = scopeseries(..., count[, filename]): count captures of
    // scopegrab from one opening, record k in columns 2k-1 and 2k, and the time at which each
    // was read out; with a filename, each record also goes to that file as it is taken.
    {/*Name=*/"scopeseries",
     /*Usage=*/
     "Five or six input arguments required for measurements : \n"
     " >>scopeseries(samplefreq,#samples,sensitivity1,sensitivity2,count[,filename])\n",
     /*TakesCount=*/true, /*Coupling=*/0, /*Stamp=*/true},
    // [path, simulated] = scopedriver: the full path of the qv5_m.dll a capture would load now
    // and whether it is the simulated instrument; the instrument is not opened.
    {/*Name=*/"scopedriver",
     /*Usage=*/"No input arguments taken : \n >>[path,simulated]=scopedriver\n",
     /*TakesCount=*/false, /*Coupling=*/0, /*Stamp=*/false, /*Runs=*/CommandRuns::DriverLookup},
};

inline constexpr bool SameName(const char *a, const char *b) {
  while (*a && *a == *b)
    ++a, ++b;
  return *a == *b;
}

inline constexpr int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

// The place of the command of that name in the table, or -1.
inline constexpr int CommandIndex(const char *name) {
  for (int i = 0; i < kCommandCount; ++i)
    if (SameName(kCommands[i].Name, name)) return i;
  return -1;
}

// The command of that name, or null.
inline const CaptureCommand *FindCommand(const char *name) {
  int index = CommandIndex(name);
  return index < 0 ? nullptr : &kCommands[index];
}
