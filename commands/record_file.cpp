#include "record_file.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

// Why the file is whole at every moment.
//
// A Level 5 file is a 128-byte header and then elements, each a tag (type, byte count) and
// that many bytes; readers (Octave's load, scipy's loadmat, MATLAB's) step from one element to
// the next by the byte count, and a matrix element's subelements (flags, dimensions, name,
// data) may leave unused bytes before its end, which they skip. A file is whole when its last
// element ends exactly where the file ends. So the file is laid out once, at its final size:
//
//   header | m: its 56-byte head, then room for all the records | slot 0 | slot 1
//
// and each tail slot holds `request`, `began`, `s` and `t` (`t` with room for every stamp, its
// last element, whose byte count reaches the end of the file). Only `m`'s head says which slot
// a reader sees: ending `m` at slot 0 makes slot 1 unused bytes of slot 0's `t`; ending it at
// slot 1 makes slot 0 unused bytes of `m`. A record is committed by writing its samples after
// the last one (inside `m`'s unused bytes), bringing the slot not seen up to date (it lacks
// the last two stamps at most, and `s`: two writes), and then by one write of `m`'s head
// (its byte count, dimensions and data byte count, 52 bytes inside the first page), which a
// process killed at any moment either made or did not: no kill of the host, the driver or the
// bridge leaves a file a reader refuses. A write that fails (a full disk) fails before that
// last one, and leaves the last commit as it was. The file is made whole under a name of its
// own and only then given the user's name, without replacing, so that the name never shows a
// file that is not whole and never replaces one. It is flushed to the disk when it is given
// its name, at least every kFlushMs while records come, and when it is closed: a power cut may
// lose the last seconds, never the file's form where the disk kept its writes in order.
namespace {

const uint32_t miINT8 = 1, miUINT16 = 4, miINT32 = 5, miUINT32 = 6, miDOUBLE = 9, miMATRIX = 14;
const uint32_t mxCHAR_CLASS = 4, mxDOUBLE_CLASS = 6;
const uint64_t kHeaderBytes = 128;
const uint64_t kMatrixAt = kHeaderBytes;
// A matrix element's head: tag, flags, dimensions, a name of up to 4 characters in the small
// form, and the data's tag; a name of 5 to 8 characters takes 8 bytes more.
const uint64_t kHeadBytes = 56;
const uint64_t kDataAt = kMatrixAt + kHeadBytes;
// Within a slot: `request` (1x5), `began` (1x23 characters), `s` (1x3), then `t`.
const int kBeganChars = 23;
const uint64_t kRequestAt = 0, kBeganAt = kRequestAt + 64 + 40, kSettingsAt = kBeganAt + 64 + 48,
               kStampsAt = kSettingsAt + kHeadBytes + 24, kSlotFixedBytes = kStampsAt + kHeadBytes;
const long long kFlushMs = 2000;

uint64_t SlotBytes(uint32_t count) { return kSlotFixedBytes + 8 * uint64_t(count); }
uint64_t SlotAt(const RecordFile &file, int slot) {
  return kDataAt + 16 * uint64_t(file.Samples) * file.Count + slot * SlotBytes(file.Count);
}
uint64_t FileBytes(const RecordFile &file) { return SlotAt(file, 2); }

long long SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Little-endian words into a buffer, as the header's "IM" says the file is.
struct Bytes {
  unsigned char Data[128];
  size_t Length;
};
void Put32(Bytes &out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.Data[out.Length++] = static_cast<unsigned char>(value >> (8 * i));
}
void PutDouble(Bytes &out, double value) {
  std::memcpy(out.Data + out.Length, &value, 8);
  out.Length += 8;
}

// A matrix element's head up to its data's tag; ELEMENT is its byte count after the tag.
void PutHead(Bytes &out, uint64_t element, uint32_t type, uint32_t rows, uint32_t columns,
             const char *name, uint32_t data_type, uint32_t data_bytes) {
  Put32(out, miMATRIX);
  Put32(out, uint32_t(element));
  Put32(out, miUINT32), Put32(out, 8), Put32(out, type), Put32(out, 0);
  Put32(out, miINT32), Put32(out, 8), Put32(out, rows), Put32(out, columns);
  uint32_t length = uint32_t(std::strlen(name));
  unsigned char padded[8] = {};
  std::memcpy(padded, name, length);
  if (length <= 4) {
    Put32(out, length << 16 | miINT8);
    std::memcpy(out.Data + out.Length, padded, 4), out.Length += 4;
  } else {
    Put32(out, miINT8), Put32(out, length);
    std::memcpy(out.Data + out.Length, padded, 8), out.Length += 8;
  }
  Put32(out, data_type);
  Put32(out, data_bytes);
}

bool Write(RecordFile &file, uint64_t at, const void *data, size_t bytes, FileFailure *why) {
  return WriteFileAt(file.File, at, data, bytes, why);
}

// `m`'s head with TAKEN records, ending at SLOT.
Bytes MatrixHead(const RecordFile &file, uint32_t taken, int slot) {
  Bytes head = {{}, 0};
  PutHead(head, SlotAt(file, slot) - kMatrixAt - 8, mxDOUBLE_CLASS, file.Samples, 2 * taken, "m",
          miDOUBLE, 16 * file.Samples * taken);
  return head;
}

// `s`'s data and `t`'s head with TAKEN stamps, in SLOT: one stretch of the file.
Bytes SettingsAndStampsHead(const RecordFile &file, uint32_t taken, int slot) {
  Bytes out = {{}, 0};
  for (double value : file.Settings)
    PutDouble(out, value);
  // Slot 0's `t` reaches over slot 1 to the end of the file, slot 1's to the end of the file.
  uint64_t element = FileBytes(file) - (SlotAt(file, slot) + kStampsAt) - 8;
  PutHead(out, element, mxDOUBLE_CLASS, 1, taken, "t", miDOUBLE, 8 * taken);
  return out;
}

// A whole slot with no stamps.
bool WriteSlot(RecordFile &file, int slot, const RecordFileRequest &request, FileFailure *why) {
  uint64_t at = SlotAt(file, slot);
  Bytes out = {{}, 0};
  PutHead(out, 64 + 40 - 8, mxDOUBLE_CLASS, 1, 5, "request", miDOUBLE, 40);
  for (double value : request.Inputs)
    PutDouble(out, value);
  if (!Write(file, at + kRequestAt, out.Data, out.Length, why)) return false;
  char began[kBeganChars + 1];
  const SYSTEMTIME &t = request.Began;
  std::snprintf(began, sizeof began, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear % 10000u,
                t.wMonth % 100u, t.wDay % 100u, t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u,
                t.wMilliseconds % 1000u);
  out.Length = 0;
  PutHead(out, 64 + 48 - 8, mxCHAR_CLASS, 1, kBeganChars, "began", miUINT16, 2 * kBeganChars);
  for (int i = 0; i < kBeganChars; i += 2)
    Put32(out,
          uint32_t(static_cast<unsigned char>(began[i])) |
              (i + 1 < kBeganChars ? uint32_t(static_cast<unsigned char>(began[i + 1])) << 16 : 0));
  if (!Write(file, at + kBeganAt, out.Data, out.Length, why)) return false;
  out.Length = 0;
  // `s`'s data comes with `t`'s head, in one stretch.
  PutHead(out, kHeadBytes - 8 + 24, mxDOUBLE_CLASS, 1, 3, "s", miDOUBLE, 24);
  if (!Write(file, at + kSettingsAt, out.Data, out.Length, why)) return false;
  Bytes tail = SettingsAndStampsHead(file, 0, slot);
  return Write(file, at + kSettingsAt + kHeadBytes, tail.Data, tail.Length, why);
}

bool WriteHeader(RecordFile &file, FileFailure *why) {
  char header[kHeaderBytes];
  std::memset(header, ' ', 116);
  int length = std::snprintf(header, 116,
                             "MATLAB 5.0 MAT-file, written by scopeseries, QV5 "
                             "records as they were taken");
  header[length] = ' ';
  std::memset(header + 116, 0, 8);        // no subsystem data
  header[124] = 0x00, header[125] = 0x01; // version 0x0100
  header[126] = 'I', header[127] = 'M';   // little-endian
  return Write(file, 0, header, sizeof header, why);
}

// Makes the whole file with no records under TEMP.
FileFailure WriteEmpty(RecordFile &file, const RecordFileRequest &request) {
  FileFailure why = kFileDone;
  Bytes head = MatrixHead(file, 0, 0);
  bool done = SetFileSize(file.File, FileBytes(file), &why) && WriteHeader(file, &why) &&
              Write(file, kMatrixAt, head.Data, head.Length, &why) &&
              WriteSlot(file, 0, request, &why) && WriteSlot(file, 1, request, &why);
  if (done && !FlushFile(file.File)) done = false, why = kFileOther;
  return done ? kFileDone : why;
}

} // namespace

bool RecordFileHolds(double samples, double count) {
  return std::isless((2 * std::trunc(samples) + 1) * std::trunc(count), kRecordFileLimit + 1.0);
}

FileFailure CreateRecordFile(RecordFile &file, const char *name, uint16_t samples, uint32_t count,
                             const RecordFileRequest &request) {
  file = RecordFile();
  if (FileNameTaken(name)) return kFileExists;
  file.Samples = samples, file.Count = count;
  for (int i = 0; i < 3; ++i)
    file.Settings[i] = request.Inputs[i == 0 ? 0 : i + 1];
  // A name of our own beside it, never one that is taken.
  FileFailure why = kFileExists;
  for (int attempt = 0; attempt < 100 && why == kFileExists; ++attempt) {
    std::snprintf(file.Temporary, sizeof file.Temporary, "%s.%d.part", name, attempt);
    file.File = CreateNewFile(file.Temporary, &why);
  }
  if (why != kFileDone) return why;
  file.Made = true;
  why = WriteEmpty(file, request);
  if (why != kFileDone) {
    CloseRecordFile(file);
    return why;
  }
  file.LastFlush = SteadyMs();
  return kFileDone;
}

FileFailure NameRecordFile(RecordFile &file, const char *name) {
  FileFailure why = NameFileNoReplace(file.Temporary, name);
  if (why != kFileDone) {
    CloseRecordFile(file);
    return why;
  }
  file.Named = true;
  return kFileDone;
}

void SetRecordSettings(RecordFile &file, double rate, double range1, double range2) {
  file.Settings[0] = rate, file.Settings[1] = range1, file.Settings[2] = range2;
}

FileFailure CommitRecord(RecordFile &file, const double *record, double stamp) {
  uint32_t k = file.Taken;
  int slot = 1 - file.Visible;
  uint64_t record_bytes = 16 * uint64_t(file.Samples);
  file.Stamps[k % 2] = stamp;
  FileFailure why = kFileDone;
  if (!Write(file, kDataAt + record_bytes * k, record, size_t(record_bytes), &why)) return why;
  uint64_t slot_at = SlotAt(file, slot);
  Bytes tail = SettingsAndStampsHead(file, k + 1, slot);
  if (!Write(file, slot_at + kSettingsAt + kHeadBytes, tail.Data, tail.Length, &why)) return why;
  // The slot not seen was seen at the commit before the last: it lacks at most two stamps.
  double missing[2];
  uint32_t from = file.SlotStamps[slot], n = 0;
  for (uint32_t j = from; j <= k; ++j)
    missing[n++] = file.Stamps[j % 2];
  if (!Write(file, slot_at + kStampsAt + kHeadBytes + 8 * uint64_t(from), missing, 8 * n, &why))
    return why;
  // The one write that shows the record: `m`'s byte count, dimensions and data byte count.
  Bytes head = MatrixHead(file, k + 1, slot);
  if (!Write(file, kMatrixAt + 4, head.Data + 4, head.Length - 4, &why)) return why;
  file.SlotStamps[slot] = k + 1;
  file.Visible = slot;
  file.Taken = k + 1;
  long long now = SteadyMs();
  if (now - file.LastFlush >= kFlushMs) {
    FlushFile(file.File);
    file.LastFlush = now;
  }
  return kFileDone;
}

void CloseRecordFile(RecordFile &file) {
  if (!file.Made) return;
  if (file.Named) FlushFile(file.File);
  CloseFile(file.File);
  if (!file.Named) RemoveFile(file.Temporary);
  file.Made = false;
}
