#include "script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Settings settings;

namespace {

const int kMaxFaults = 16;

struct Fault {
  char Name[32];
  DriverResult Code;
  unsigned long Nth;   // fail only the Nth call of the name since InitInstrument; 0: every call
  unsigned long Calls; // calls of the name so far
};

Fault faults[kMaxFaults];
int faultCount;
char tracePath[1024];

bool ReadSetting(const char *name, char *value, unsigned size) {
  unsigned length = GetEnvironmentVariableA(name, value, size);
  return length > 0 && length < size;
}

bool ReadFlag(const char *name) {
  char value[8];
  return ReadSetting(name, value, sizeof value) && value[0] == '1';
}

// QV5_SIM_FPU's level: 1, 2 or 3 as its value starts, else 0.
char ReadFpuLevel() {
  char value[8];
  if (!ReadSetting("QV5_SIM_FPU", value, sizeof value)) return 0;
  return value[0] >= '1' && value[0] <= '3' ? char(value[0] - '0') : 0;
}

// A setting that cannot be read as meant is said on standard error, and opening then fails.
bool Malformed(const char *setting, const char *what) {
  std::fprintf(stderr, "qv5_m.dll (simulated): %s: %s\n", setting, what);
  return false;
}

// "Name[@N][:code][,...]"; no code means 1, and @N fails only the Nth call. A code must be a
// driver result, 1 to 65535.
bool ReadFaults(const char *list) {
  faultCount = 0;
  while (*list && faultCount < kMaxFaults) {
    Fault &fault = faults[faultCount];
    std::size_t length = std::strcspn(list, "@:,");
    std::size_t kept = length < sizeof fault.Name - 1 ? length : sizeof fault.Name - 1;
    std::memcpy(fault.Name, list, kept);
    fault.Name[kept] = '\0';
    list += length;
    fault.Code = 1;
    fault.Nth = 0;
    fault.Calls = 0;
    if (*list == '@') fault.Nth = std::strtoul(list + 1, const_cast<char **>(&list), 10);
    if (*list == ':') {
      const char *digits = list + 1;
      unsigned long code = std::strtoul(digits, const_cast<char **>(&list), 0);
      if (list == digits || code < 1 || code > 65535 || (*list && *list != ','))
        return Malformed("QV5_SIM_FAIL", "a code must be a number from 1 to 65535");
      fault.Code = static_cast<DriverResult>(code);
    }
    list += std::strcspn(list, ",");
    if (*list == ',') ++list;
    if (kept > 0) ++faultCount;
  }
  return true;
}

// QV5_SIM_FPU=1: like some drivers, this one leaves the floating-point control changed when
// it loads and after every call: divide-by-zero and invalid unmasked, single precision,
// rounding toward zero. Its own arithmetic runs before that, so its signals stay the same.
// QV5_SIM_FPU=2: the same, and an invalid exception left pending: the x87 computes 0/0 while
// invalid is still masked and unmasks it after, and the SSE invalid flag stays raised.
// QV5_SIM_FPU=3: only the x87 denormal flag left raised, the control as it was, as a driver
// whose arithmetic meets a denormal does.
void SpoilFloatingPoint() {
  if (!settings.SpoilFloatingPoint) return;
  if (settings.SpoilFloatingPoint == 3) {
    static volatile double denormal = 4.9e-324;
    double operand = denormal;
    asm volatile("fldl %0\n\tfstp %%st(0)" : : "m"(operand) : "st");
    return;
  }
  bool pending = settings.SpoilFloatingPoint == 2;
  std::uint16_t x87;
  asm volatile("fnclex\n\tfnstcw %0" : "=m"(x87));
  if (pending) asm volatile("fldz\n\tfldz\n\tfdivrp\n\tfstp %%st(0)" : : : "st");
  x87 = static_cast<std::uint16_t>((x87 & ~0x0f05u) | 0x0c00u);
  asm volatile("fldcw %0" : : "m"(x87));
  std::uint32_t sse;
  asm volatile("stmxcsr %0" : "=m"(sse));
  sse = (sse & ~0x2bfu) | 0x6000u | (pending ? 0x1u : 0u);
  asm volatile("ldmxcsr %0" : : "m"(sse));
}

__attribute__((constructor)) void Loaded() {
  if (ReadFlag("QV5_SIM_LEAK")) LeakAtLoad();
  settings.SpoilFloatingPoint = ReadFpuLevel();
  SpoilFloatingPoint();
}

// And again as the library is released, as a driver's own clean-up may; an instrument left
// open is let go with it.
__attribute__((destructor)) void Unloaded() {
  SpoilFloatingPoint();
  ReleaseDevice();
}

} // namespace

SpoilOnReturn::~SpoilOnReturn() { SpoilFloatingPoint(); }

void ReadSettings() {
  char value[1024];
  faultCount = 0;
  settings.Valid = true;
  if (ReadSetting("QV5_SIM_FAIL", value, sizeof value)) settings.Valid = ReadFaults(value);
  settings.Absent = ReadFlag("QV5_SIM_ABSENT");
  settings.ForceFrequency = ReadSetting("QV5_SIM_FREQUENCY", value, sizeof value);
  if (settings.ForceFrequency)
    settings.ForcedFrequency = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
  settings.KeepSensitivity = ReadFlag("QV5_SIM_KEEP_SENSITIVITY");
  settings.SpoilFloatingPoint = ReadFpuLevel();
  settings.OpenMs =
      ReadSetting("QV5_SIM_OPEN_MS", value, sizeof value) ? std::strtoul(value, nullptr, 10) : 0;
  settings.Unpaced = ReadFlag("QV5_SIM_UNPACED");
  if (!ReadSetting("QV5_SIM_TRACE", tracePath, sizeof tracePath)) tracePath[0] = '\0';
  if (!ReadSetting("QV5_SIM_CRASH", settings.CrashIn, sizeof settings.CrashIn))
    settings.CrashIn[0] = '\0';
  if (!ReadSetting("QV5_SIM_WORLD", settings.WorldPath, sizeof settings.WorldPath))
    settings.WorldPath[0] = '\0';
  if (!ReadSetting("QV5_SIM_DEVICE", settings.DevicePath, sizeof settings.DevicePath))
    settings.DevicePath[0] = '\0';
}

// Settings passed by address are traced as the value they hold on entry; output addresses and
// sample buffers are left out.
void Trace(const char *name, std::initializer_list<double> args) {
  if (!tracePath[0]) return;
  std::FILE *file = std::fopen(tracePath, "a");
  if (!file) return;
  std::fputs(name, file);
  for (double arg : args)
    std::fprintf(file, " %.17g", arg);
  std::fputc('\n', file);
  std::fclose(file);
}

// Written through as a null pointer that the compiler cannot see is null.
volatile std::uintptr_t nowhere = 0;

DriverResult Scripted(const char *name) {
  if (std::strcmp(settings.CrashIn, name) == 0) *reinterpret_cast<volatile int *>(nowhere) = 1;
  for (int i = 0; i < faultCount; ++i) {
    Fault &fault = faults[i];
    if (std::strcmp(fault.Name, name) != 0) continue;
    ++fault.Calls;
    if (fault.Nth == 0 || fault.Calls == fault.Nth) return fault.Code;
  }
  return 0;
}
