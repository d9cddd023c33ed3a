// A series' records in a MAT-file (Level 5, uncompressed) as they are taken, whole at every
// moment: `m`, `t` and `s` as the outputs would hold them for the records taken so far, and
// `request` and `began`, what the call was asked and when it began (UTC). It knows nothing of
// the host or the driver; the file operations are the platform's (platform.h). Why the file is
// whole at every moment is said in record_file.cpp, above its layout.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform.h"

// The longest name taken, in UTF-8 bytes with the closing zero.
const size_t kRecordFileNameBytes = 4096;

// What a series' file holds besides the records: the five inputs as given, and the UTC
// date and time the call began.
struct RecordFileRequest {
  double Inputs[5];
  SYSTEMTIME Began;
};

// One series' file while the call writes it; all zeros before it is made.
struct RecordFile {
  FileHandle File;
  bool Made;                                 // whole, under its own name beside NAME
  bool Named;                                // and under NAME: the user's from here on
  char Temporary[kRecordFileNameBytes + 24]; // its own name
  uint32_t Samples, Count;                   // per channel of one record; records in all
  uint32_t Taken;                            // the records the file shows
  int Visible;                               // the tail slot that `m` ends at
  uint32_t SlotStamps[2];                    // the stamps each tail slot holds
  double Stamps[2];    // those of the last two records, record k in Stamps[k % 2]
  double Settings[3];  // `s`, as the last commit wrote it into its slot
  long long LastFlush; // ms of a steady clock
};

// The largest element a reader takes: Octave reads an element's byte count as a signed 32-bit
// number, scipy and MATLAB as an unsigned one.
const uint64_t kLargestElementBytes = 2147483647;
// Whether a file holds COUNT records of SAMPLES per channel: its largest element, `m` with the
// data area and one tail slot, within kLargestElementBytes. That is (2 * SAMPLES + 1) * COUNT
// at most kRecordFileLimit.
bool RecordFileHolds(double samples, double count);
const uint64_t kRecordFileLimit = 268435405;

// Makes the file for NAME, whole with no records, under a name of its own in the same folder,
// if NAME is free: an existing file is never touched. S holds the rate and ranges asked for
// until SetRecordSettings. Nothing is left on failure.
FileFailure CreateRecordFile(RecordFile &file, const char *name, uint16_t samples, uint32_t count,
                             const RecordFileRequest &request);
// Gives the file NAME if NAME is still free, once the run is about to take its first record,
// so that a call that fails before leaves no file. The file is removed on failure.
FileFailure NameRecordFile(RecordFile &file, const char *name);
// The rate and ranges the driver left, which `s` holds from the next record on.
void SetRecordSettings(RecordFile &file, double rate, double range1, double range2);
// Adds one record, its two channels of `Samples` values each one after the other, and its stamp.
// On failure the file still shows the records before it.
FileFailure CommitRecord(RecordFile &file, const double *record, double stamp);
// Flushes and closes the file, which stays as the last commit left it; one never named is
// removed, as it holds nothing of the user's.
void CloseRecordFile(RecordFile &file);
