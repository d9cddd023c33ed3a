// The instrument's settings and its test signals. The signals have fixed frequencies in time,
// so the sample rate shows in the samples: channel 1 a 1.5 V sine of 10 kHz, channel 2 a 1 V
// square wave of 4 kHz, high first, both clipped to the range and quantised by a 12-bit
// converter. At a rate of the base clock divided by d, a signal of P clock periods repeats
// after P / gcd(d, P) samples, so each channel keeps one exact repeat as a table, made once
// per rate and range as far as records have needed it, and a record is copied from it.
#include "instrument.h"

#include <cmath>
#include <cstring>

Instrument qv5;

namespace {

const double kRanges[] = {0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80}; // full scale, volts
const int kAdcHalfScale = 2048;                                // a 12-bit converter

// One period of each signal in clock periods, and its amplitude.
const std::uint32_t kSineClocks = 10000;   // 10 kHz
const std::uint32_t kSquareClocks = 25000; // 4 kHz
const double kSineAmplitude = 1.5;
const double kSquareAmplitude = 1.0;

struct Signal {
  std::uint32_t Clocks;        // its period in clock periods
  std::uint32_t Length;        // samples until it repeats at the current rate
  std::uint32_t Step;          // per sample, the phase moves on by Step / Length of a period
  std::uint32_t Made;          // entries of the table made so far, from the first
  double Table[kSquareClocks]; // the longest repeat: a divider prime to the period
};

Signal signals[2] = {{kSineClocks, 0, 0, 0, {}}, {kSquareClocks, 0, 0, 0, {}}};

std::uint32_t CommonDivisor(std::uint32_t a, std::uint32_t b) {
  while (b) {
    std::uint32_t rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// A new rate or range: the table is made again as records need it.
void Retune(int ch) {
  Signal &signal = signals[ch];
  std::uint32_t common = CommonDivisor(qv5.Divider, signal.Clocks);
  signal.Length = signal.Clocks / common;
  signal.Step = qv5.Divider / common;
  signal.Made = 0;
}

double Quantise(double volts, double range) {
  long code = std::lround(volts / range * kAdcHalfScale);
  if (code < -kAdcHalfScale) code = -kAdcHalfScale;
  if (code > kAdcHalfScale - 1) code = kAdcHalfScale - 1;
  return code * range / kAdcHalfScale;
}

// Makes the table's entries up to END, each sample as the converter gives it.
void Make(int ch, std::uint32_t end) {
  const double pi = 3.14159265358979323846;
  Signal &signal = signals[ch];
  for (; signal.Made < end; ++signal.Made) {
    std::uint32_t phase =
        std::uint32_t(std::uint64_t(signal.Made) * signal.Step % signal.Length); // of Length
    double volts = ch == 0 ? kSineAmplitude * std::sin(2 * pi * phase / signal.Length)
                   : 2 * phase < signal.Length ? kSquareAmplitude
                                               : -kSquareAmplitude;
    signal.Table[signal.Made] = Quantise(volts, qv5.Range[ch]);
  }
}

// Fills COUNT samples of the channel from sample START on, a run of the table a copy.
void Repeat(int ch, double *out, std::uint32_t count, std::uint64_t start) {
  Signal &signal = signals[ch];
  std::uint32_t at = std::uint32_t(start % signal.Length);
  Make(ch, count < signal.Length - at ? at + count : signal.Length);
  while (count > 0) {
    std::uint32_t run = signal.Length - at;
    std::uint32_t chunk = count < run ? count : run;
    std::memcpy(out, signal.Table + at, chunk * sizeof(double));
    out += chunk;
    count -= chunk;
    at = 0;
  }
}

} // namespace

void Reset() {
  qv5.Started = false;
  qv5.Position = 0;
  qv5.RecordLength = 1000;
  qv5.PostSamples = 0;
  qv5.MeasureMode = 3;
  qv5.TriggerSource = 0;
  for (int ch = 0; ch < 2; ++ch) {
    qv5.Coupling[ch] = 0;
    qv5.AutoRanging[ch] = 0;
    qv5.Range[ch] = 8;
  }
  SetDivider(kBaseClock / 1000000);
}

// The clock is 2^8 5^8 Hz, so its rates are the 81 numbers 2^i 5^j up to it.
std::uint32_t RateDivider(std::uint32_t request) {
  std::uint32_t best = 0;
  for (std::uint32_t twos = 1; twos <= kBaseClock; twos *= 2)
    for (std::uint32_t rate = twos; rate <= kBaseClock; rate *= 5)
      if (kBaseClock % rate == 0 && rate <= request && rate > best) best = rate;
  return best ? kBaseClock / best : 0;
}

// Sleeps for the whole milliseconds of the wait, and waits out the rest of the last one, so
// that records shorter than a millisecond take their time too. Timed by the performance
// counter, not std::chrono: libstdc++'s clock brings its exception runtime into the Windows
// build, and with it a semaphore that every load of the library would leave behind.
void AwaitRecord() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  // The record's clock periods in counter ticks, rounded up.
  std::uint64_t clocks = std::uint64_t(qv5.RecordLength) * qv5.Divider;
  std::uint64_t ticks = std::uint64_t(frequency.QuadPart);
  std::uint64_t wait =
      clocks / kBaseClock * ticks + (clocks % kBaseClock * ticks + kBaseClock - 1) / kBaseClock;
  long long end = now.QuadPart + static_cast<long long>(wait);
  for (; now.QuadPart < end; QueryPerformanceCounter(&now)) {
    long long ms = (end - now.QuadPart) * 1000 / frequency.QuadPart;
    Sleep(ms > 1 ? static_cast<unsigned>(ms - 1) : 0);
  }
}

void SetDivider(std::uint32_t divider) {
  qv5.Divider = divider;
  Retune(0);
  Retune(1);
}

double SelectRange(int channel, double request) {
  for (double range : kRanges) {
    if (request > 0 && request <= range) {
      qv5.Range[channel - 1] = range;
      Retune(channel - 1);
      return range;
    }
  }
  return 0;
}

void WriteRecord(double *ch1, double *ch2) {
  Repeat(0, ch1, qv5.RecordLength, qv5.Position);
  Repeat(1, ch2, qv5.RecordLength, qv5.Position);
  qv5.Position += qv5.RecordLength;
}
