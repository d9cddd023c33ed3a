// What every host interface (hostapi/*/host_api.h) provides to the commands, and the one rule
// they share for an input read as a number.
//
// Each host_api.h includes platform.h and this header, and provides:
// - `mxArray`, `mxREAL`, `mxGetPr`, `mxCreateDoubleMatrix`, `mexPrintf` and `mexErrMsgTxt`,
//   the last of which does not return, nor may `mxCreateDoubleMatrix` when memory runs out;
// - for a module's host, the declaration of the module's exported `mexFunction`;
// - `HostInputChecks`, what a call finds out once about the host's input checks, with
//   `FindHostInputChecks()` to find it, and `FactsOf(checks, input)`, what the host can tell
//   of one input. A fact the host cannot tell is given as the rule below would pass it;
// - `HostInputText(input, text, size)`, an input's text as UTF-8 with a closing zero in TEXT
//   of SIZE bytes: false where the input is no char row, holds a zero, does not fit, or the
//   host cannot tell;
// - `HostReadyForDriver()`, called once the outputs are made, just before the driver is
//   loaded: where the bridge's caller makes its own arrays and the instrument is taken;
// - `HostError(id, text)`, which ends the call with TEXT and, where the host can carry one,
//   the identifier ID (`mexErrMsgIdAndTxt`); it does not return (see the rule of leaving);
// - `HostInterruptPending(taken, records)`, whether the user has pressed Ctrl-C and the host
//   has not yet acted on it, TAKEN of the call's RECORDS taken so far; false in a host that
//   cannot tell. Asked before the instrument is opened, once it is set up and between
//   records, so it must cost next to nothing;
// - `HostTakeInterrupt(nlhs, text)`, called once an interrupted call holds nothing and has
//   emptied its output slots, TEXT the error that says after which record: where the host
//   raises its own interrupt (Octave) it says TEXT and raises it, and does not return; true
//   where the host itself reports the interrupt as it usually does once the call returns (the
//   call then returns), false where the call is to end with the error instead; where the
//   host's own flag would stop the next call too, the error stands for it and the flag is
//   cleared;
// - `HostWarning(id, text)`, the host's warning with the identifier ID where it has one (so
//   that `warning('off', id)` silences it), its plain warning where it has only that, nothing
//   where it has none. It may be given at any moment of a call: before `HostReadyForDriver`
//   or after it (between records), in a call that made no array as in one that made some,
//   and every host that has a warning gives each one. The text is on the screen before the
//   call waits on: when it returns, or through the bridge once the module has it;
// - `kHostTextInUtf8`, whether the host reads a text output as UTF-8 (else as the system's
//   8-bit code page), `HostMakeText(text)`, a char row of TEXT, and `HostMakeTruth(value)`, a
//   logical scalar; where the host cannot make the class, the double the host would convert
//   it to (the text's character codes, 1 or 0).
//
// The rule of leaving: `HostError`, `mexErrMsgTxt` and a failed `mxCreateDoubleMatrix` may
// leave the call without unwinding a C++ frame (MATLAB's and the bridge's leave by longjmp),
// so no frame of a call may hold an object with a destructor, nor anything that must be given
// back: what a call holds (the driver) it releases itself before it ends the call.
//
// The rule of the outputs: a command asks an array it made for its address (`mxGetPr`) only
// after `HostReadyForDriver()`, once the host has made them all. Until then an output may have
// no address (the bridge lays them all out in its mapping at that step, so that each call's
// command runs once).
#pragma once

#include <stddef.h>

struct InputFacts {
  bool Double, Complex, Sparse, Logical;
  size_t Elements;
};

// A real, non-sparse, non-logical double array with at least one element.
inline bool IsRealDouble(const InputFacts &input) {
  return input.Double && !input.Complex && !input.Sparse && !input.Logical && input.Elements >= 1;
}

// LENGTH UTF-16 units of a MATLAB text as UTF-8 with a closing zero in TEXT of SIZE bytes, for
// the hosts whose characters are UTF-16 (HostInputText): false where the text holds a zero or
// half of a pair, or does not fit.
inline bool Utf16AsUtf8(const unsigned short *units, size_t length, char *text, size_t size) {
  size_t out = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned long code = units[i];
    if (code >= 0xd800 && code < 0xdc00 && i + 1 < length && units[i + 1] >= 0xdc00 &&
        units[i + 1] < 0xe000)
      code = 0x10000 + ((code - 0xd800) << 10) + (units[++i] - 0xdc00);
    else if (code == 0 || (code >= 0xd800 && code < 0xe000))
      return false; // a zero, or half of a pair
    int bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (out + bytes >= size) return false;
    if (bytes == 1) {
      text[out++] = char(code);
      continue;
    }
    text[out++] = char((bytes == 2   ? 0xc0
                        : bytes == 3 ? 0xe0
                                     : 0xf0) |
                       (code >> (6 * (bytes - 1))));
    for (int b = bytes - 2; b >= 0; --b)
      text[out++] = char(0x80 | ((code >> (6 * b)) & 0x3f));
  }
  if (out >= size) return false;
  text[out] = 0;
  return true;
}
