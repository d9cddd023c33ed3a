// The simulated QV5 instrument itself: its settings and its two test signals, as the exports
// change and read them.
#pragma once

#include <cstdint>

#include "instrument_functions.h"

// Result codes of the simulated driver besides 0, success.
enum : DriverResult {
  kNotOpen = 2,      // called before InitInstrument
  kNoInstrument = 3, // none connected, or already held by this client
  kBadValue = 4,     // a setting the instrument does not support
  kNotStarted = 5,   // GetMeasurement without StartMeasurement
  kUnsupported = 6,  // a feature this instrument lacks
  kBadSetting = 7,   // InitInstrument: a setting in the environment is malformed
};

const std::uint32_t kMaxRecordLength = 65535;
// Rates are this clock divided by a whole number that divides it, so that every rate is a whole
// number of Hz and the instrument samples at exactly the rate it reports.
const std::uint32_t kBaseClock = 100000000;

struct Instrument {
  bool Open;
  bool Started;
  // The signals run on while the instrument is open: a record starts where the one before it
  // ended, counted in samples since InitInstrument.
  std::uint64_t Position;
  std::uint32_t RecordLength;
  std::uint32_t Divider; // the sample rate is the base clock divided by this
  double Range[2];       // full scale, volts
  // Settings it keeps, as the driver's callers set them; the signals do not depend on them.
  std::uint32_t PostSamples, MeasureMode, TriggerSource, Coupling[2], AutoRanging[2];
};

extern Instrument qv5;

// The settings of a freshly opened instrument: 1 MHz, the 8 V ranges, the signals from their
// start.
void Reset();

// The divider of the highest rate at or below the request; 0 for a request of 0.
std::uint32_t RateDivider(std::uint32_t request);
// Takes as long as the record lasts at the current rate, RecordLength / rate, as the
// instrument does before its record is complete.
void AwaitRecord();
// Samples from now on at the base clock divided by DIVIDER.
void SetDivider(std::uint32_t divider);

// Selects the smallest range of the channel (1 or 2) that holds the request, in volts full
// scale, and returns it; 0 if none does.
double SelectRange(int channel, double request);

// The record of each channel from the current position on.
void WriteRecord(double *ch1, double *ch2);
