// The one capture sequence every command runs, and what tells the commands apart.
#pragma once

#include "instrument_functions.h"

#include "host_api.h"

// What a command runs: the capture sequence, or only a look at which driver answers.
enum class CommandRuns : unsigned char { Capture, DriverLookup };

struct CaptureCommand {
  const char *Name;       // as the user calls it, for the text on too many outputs
  const char *Usage;      // printed when the call has not exactly CaptureInputs inputs
  bool TakesCount;        // a fifth input: the number of records
  std::uint16_t Coupling; // passed to SetCoupling for both channels
  bool Stamp; // second output: for each record, the UTC time of day in ms at which it was read
  CommandRuns Runs = CommandRuns::Capture; // left out for a capture
};

// A driver lookup takes no inputs and gives the driver's path and whether it is simulated.
inline bool IsCapture(const CaptureCommand &command) {
  return command.Runs == CommandRuns::Capture;
}
inline int CaptureInputs(const CaptureCommand &command) {
  return !IsCapture(command) ? 0 : command.TakesCount ? 5 : 4;
}
// A command that takes a count may take the name of a file after it, which its records go to
// as they are taken (record_file.h).
inline int MostInputs(const CaptureCommand &command) {
  return CaptureInputs(command) + (command.TakesCount ? 1 : 0);
}

// The last output, after the samples and the stamps: the sample frequency and the two
// sensitivities as the driver left them once the instrument was configured.
inline int SettingsSlot(const CaptureCommand &command) { return command.Stamp ? 2 : 1; }
inline int MostOutputs(const CaptureCommand &command) {
  return IsCapture(command) ? SettingsSlot(command) + 1 : 2;
}

// Runs what the descriptor says. A capture loads the driver, opens the instrument, configures
// it from the inputs, takes each record into its two columns of output slot 1 (and into the
// file named, if any), then closes the instrument and releases the driver, also on failure. A
// driver lookup loads the driver, reads where it was loaded from and whether it bears the
// simulated instrument's mark, and releases it without opening the instrument. More outputs
// than the command gives end the call before anything else.
void RunCapture(const CaptureCommand &command, int nlhs, mxArray *plhs[], int nrhs,
                const mxArray *prhs[]);
