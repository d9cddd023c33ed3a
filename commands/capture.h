// The one capture sequence both commands run, and what tells the two commands apart.
#pragma once

#include "instrument_functions.h"

#include "host_api.h"

struct CaptureCommand {
  const char *Usage;          // printed when the call has not exactly four inputs
  std::uint16_t Coupling;     // passed to SetCoupling for both channels
  const char *CouplingError1; // the failure texts of those two calls
  const char *CouplingError2;
  bool Stamp; // second output: the UTC time of day, in ms, at which the samples were read
};

// Loads the driver, opens the instrument, configures it from the four inputs, measures once
// into output slot 1, then closes the instrument and releases the driver, also on failure.
void RunCapture(const CaptureCommand &command, int nlhs, mxArray *plhs[], int nrhs,
                const mxArray *prhs[]);
