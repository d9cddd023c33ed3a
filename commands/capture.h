// The one capture sequence every command runs, and what tells the commands apart.
#pragma once

#include "instrument_functions.h"

#include "host_api.h"

struct CaptureCommand {
  const char *Usage;          // printed when the call has not exactly Inputs inputs
  int Inputs;                 // 4; 5 when the fifth is the number of records
  std::uint16_t Coupling;     // passed to SetCoupling for both channels
  const char *CouplingError1; // the failure texts of those two calls
  const char *CouplingError2;
  bool Stamp; // second output: for each record, the UTC time of day in ms at which it was read
};

// Loads the driver, opens the instrument, configures it from the inputs, takes each record
// into its two columns of output slot 1, then closes the instrument and releases the driver,
// also on failure.
void RunCapture(const CaptureCommand &command, int nlhs, mxArray *plhs[], int nrhs,
                const mxArray *prhs[]);
