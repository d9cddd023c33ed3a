// The POSIX stand-ins for the Windows operations behave as the Windows ones do at their edges.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"

// A name the test program exports, as a host exports its operations.
extern "C" DLL_EXPORT int PlatformTestExported() { return 1; }

namespace {

// What the interposed nanosleep below was asked for, and how often it is to report an
// interruption (with Remainder left) before it lets a sleep finish.
std::vector<timespec> requested;
int interruptions = 0;
const timespec kRemainder = {0, 250};

} // namespace

// Takes the place of the C library's for the whole test program, Sleep's call included:
// nothing really sleeps, and what was asked for can be checked exactly.
extern "C" int nanosleep(const timespec *request, timespec *remaining) {
  requested.push_back(*request);
  if (interruptions > 0) {
    --interruptions;
    if (remaining) *remaining = kRemainder;
    errno = EINTR;
    return -1;
  }
  return 0;
}

namespace {

// While set, what the interposed clock_gettime below gives for the clock setClock.
bool clockSet = false;
clockid_t setClock = CLOCK_REALTIME;
timespec clockNow;

} // namespace

// Takes the place of the C library's for the whole test program: its own answers but while
// a test sets a clock: the real-time one, which GetSystemTime reads, or the monotonic one,
// which QueryPerformanceCounter reads.
extern "C" int clock_gettime(clockid_t clock, timespec *now) {
  if (clockSet && clock == setClock) {
    *now = clockNow;
    return 0;
  }
  static int (*const real)(clockid_t, timespec *) =
      reinterpret_cast<int (*)(clockid_t, timespec *)>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real(clock, now);
}

namespace {

// A moment of the real-time clock and the UTC date and time GetSystemTime makes of it: the
// milliseconds are the whole ones, a nanosecond short of the next counting as the one before.
struct ClockCase {
  time_t Seconds;
  long Nanoseconds;
  WORD Year, Month, Day, DayOfWeek, Hour, Minute, Second, Milliseconds;
};
const ClockCase kClock[] = {
    {0, 0, 1970, 1, 1, 4, 0, 0, 0, 0},
    {0, 999999, 1970, 1, 1, 4, 0, 0, 0, 0},
    {0, 1000000, 1970, 1, 1, 4, 0, 0, 0, 1},
    {0, 1999999, 1970, 1, 1, 4, 0, 0, 0, 1},
    {0, 500000000, 1970, 1, 1, 4, 0, 0, 0, 500},
    {0, 999999999, 1970, 1, 1, 4, 0, 0, 0, 999},
    {86399, 999999999, 1970, 1, 1, 4, 23, 59, 59, 999},
    {951868799, 998000000, 2000, 2, 29, 2, 23, 59, 59, 998},
    {1798156800 + 47107, 250000000, 2026, 12, 25, 5, 13, 5, 7, 250},
};

TEST(GetSystemTime, GivesTheUtcTimeInWholeMilliseconds) {
  for (const ClockCase &c : kClock) {
    clockNow = {c.Seconds, c.Nanoseconds};
    clockSet = true;
    SYSTEMTIME now;
    GetSystemTime(&now);
    clockSet = false;
    std::string what = std::to_string(c.Seconds) + " s " + std::to_string(c.Nanoseconds) + " ns";
    EXPECT_EQ(now.wYear, c.Year) << what;
    EXPECT_EQ(now.wMonth, c.Month) << what;
    EXPECT_EQ(now.wDay, c.Day) << what;
    EXPECT_EQ(now.wDayOfWeek, c.DayOfWeek) << what;
    EXPECT_EQ(now.wHour, c.Hour) << what;
    EXPECT_EQ(now.wMinute, c.Minute) << what;
    EXPECT_EQ(now.wSecond, c.Second) << what;
    EXPECT_EQ(now.wMilliseconds, c.Milliseconds) << what;
  }
}

// The performance counter counts the monotonic clock's nanoseconds, at its frequency of 1e9.
TEST(QueryPerformanceCounter, CountsTheMonotonicClockInNanoseconds) {
  const timespec kMoments[] = {{0, 0}, {0, 999999999}, {1, 0}, {4294967296, 5}};
  LARGE_INTEGER frequency;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000LL);
  for (const timespec &moment : kMoments) {
    clockNow = moment;
    setClock = CLOCK_MONOTONIC;
    clockSet = true;
    LARGE_INTEGER count;
    int answered = QueryPerformanceCounter(&count);
    clockSet = false;
    setClock = CLOCK_REALTIME;
    EXPECT_TRUE(answered);
    EXPECT_EQ(count.QuadPart, moment.tv_sec * 1000000000LL + moment.tv_nsec) << moment.tv_sec;
  }
}

struct SleepCase {
  unsigned Milliseconds;
  time_t Seconds;
  long Nanoseconds;
};
const SleepCase kSleeps[] = {
    {0, 0, 0},
    {1, 0, 1000000},
    {999, 0, 999000000},
    {1000, 1, 0},
    {1001, 1, 1000000},
    {1998, 1, 998000000},
    {123456, 123, 456000000},
    {4294967295u, 4294967, 295000000},
};

TEST(Sleep, AsksForTheMillisecondsAsSecondsAndNanoseconds) {
  for (const SleepCase &c : kSleeps) {
    requested.clear();
    Sleep(c.Milliseconds);
    ASSERT_EQ(requested.size(), 1u) << c.Milliseconds;
    EXPECT_EQ(requested[0].tv_sec, c.Seconds) << c.Milliseconds;
    EXPECT_EQ(requested[0].tv_nsec, c.Nanoseconds) << c.Milliseconds;
  }
}

TEST(Sleep, AnInterruptedSleepGoesOnForWhatWasLeft) {
  requested.clear();
  interruptions = 2;
  Sleep(1500);
  ASSERT_EQ(requested.size(), 3u);
  EXPECT_EQ(requested[0].tv_sec, 1);
  EXPECT_EQ(requested[0].tv_nsec, 500000000L);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(requested[i].tv_sec, kRemainder.tv_sec);
    EXPECT_EQ(requested[i].tv_nsec, kRemainder.tv_nsec);
  }
}

// A value against a buffer of SIZE: what is returned (the length without the terminator when
// it fits; else the size it needs, terminator included, and the buffer is not written).
struct EnvironmentCase {
  const char *Value;
  unsigned Size;
  unsigned Returned;
};
const EnvironmentCase kValues[] = {
    {"abc", 8, 3},      // room to spare
    {"abc", 4, 3},      // the value and its terminator fill the buffer exactly
    {"abcd", 4, 5},     // as long as the buffer: the terminator does not fit
    {"abcdefgh", 4, 9}, // far too long
    {"abc", 0, 4},      // no buffer at all
    {"a", 1, 2},        {"a", 2, 1},
};

TEST(GetEnvironmentVariableA, NeverWritesPastTheBufferAndSaysWhatItNeeds) {
  const char kName[] = "QV5_PLATFORM_TEST_VALUE";
  const char kUnwritten = '#';
  for (const EnvironmentCase &c : kValues) {
    ASSERT_TRUE(SetEnvironmentVariableA(kName, c.Value));
    std::vector<char> buffer(c.Size + 1, kUnwritten); // one byte past the given size
    unsigned returned = GetEnvironmentVariableA(kName, buffer.data(), c.Size);
    std::string what = std::string(c.Value) + " in " + std::to_string(c.Size);
    EXPECT_EQ(returned, c.Returned) << what;
    EXPECT_EQ(buffer[c.Size], kUnwritten) << what;
    if (returned < c.Size)
      EXPECT_STREQ(buffer.data(), c.Value) << what;
    else
      EXPECT_EQ(std::string(buffer.data(), c.Size), std::string(c.Size, kUnwritten)) << what;
  }
  ASSERT_TRUE(SetEnvironmentVariableA(kName, nullptr));
  char buffer[4] = {kUnwritten, kUnwritten, kUnwritten, kUnwritten};
  EXPECT_EQ(GetEnvironmentVariableA(kName, buffer, sizeof buffer), 0u);
  EXPECT_EQ(buffer[0], kUnwritten);
}

// Where a name is looked up, and whether GetProcAddress is to find it there. Every name is
// one the dynamic loader's own search (dlsym) finds through that handle, in the library or in
// what it depends on, so a refusal is GetProcAddress's own.
enum Where { kDriver, kOtherDriver, kProgram };
struct NameCase {
  Where In;
  const char *Name;
  bool Own;
};
const NameCase kNames[] = {
    {kDriver, "InitInstrument", true},
    {kDriver, "GetFuncGenOutputOn", true},
    {kDriver, "malloc", false}, // from the C library it depends on (or a sanitizer's)
    {kDriver, "strlen", false},
    {kOtherDriver, "InitInstrument", true}, // a library loaded before the last one
    {kOtherDriver, "malloc", false},
    {kProgram, "PlatformTestExported", true},
    {kProgram, "malloc", false}, // the program's whole global scope
    {kProgram, "dlopen", false},
};

struct Drivers {
  HMODULE Driver, Other;
};

void ExpectOnlyOwnNames(const Drivers &loaded) {
  for (const NameCase &c : kNames) {
    HMODULE library = c.In == kDriver        ? loaded.Driver
                      : c.In == kOtherDriver ? loaded.Other
                                             : GetModuleHandleA(nullptr);
    std::string what = std::string(c.Name) + " in " + std::to_string(int(c.In));
    void *anywhere = dlsym(library, c.Name);
    ASSERT_NE(anywhere, nullptr) << what;
    FARPROC found = GetProcAddress(library, c.Name);
    EXPECT_EQ(reinterpret_cast<void *>(found), c.Own ? anywhere : nullptr) << what;
  }
}

TEST(GetProcAddress, FindsOnlyNamesTheLibraryItselfDefines) {
  HMODULE other = LoadLibraryA(SIM_DRIVER);
  HMODULE driver = LoadLibraryA(SIM_PARTIAL_DRIVER);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(driver, nullptr);
  ASSERT_NE(other, driver);
  ExpectOnlyOwnNames({driver, other});
  // The same once the last one loaded is released, and for a library loaded again.
  FreeLibrary(driver);
  ExpectOnlyOwnNames({other, other});
  driver = LoadLibraryA(SIM_PARTIAL_DRIVER);
  ASSERT_NE(driver, nullptr);
  ExpectOnlyOwnNames({driver, other});
  EXPECT_EQ(GetProcAddress(driver, "NoSuchEntryPoint"), nullptr);
  FreeLibrary(driver);
  FreeLibrary(other);
}

TEST(ModuleOfAddress, IsTheLibraryOrProgramHoldingIt) {
  HMODULE driver = LoadLibraryA(SIM_DRIVER);
  ASSERT_NE(driver, nullptr);
  // A name of a library it depends on, where the dynamic loader's own answer says.
  const void *elsewhere = dlsym(driver, "malloc");
  Dl_info holder;
  ASSERT_NE(dladdr(elsewhere, &holder), 0);
  HMODULE dependency = GetModuleHandleA(holder.dli_fname);
  ASSERT_NE(dependency, nullptr);
  ASSERT_NE(dependency, driver);
  static int in_program_data = 0;
  int on_stack = 0;
  const void *entry = reinterpret_cast<const void *>(GetProcAddress(driver, "InitInstrument"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(ModuleOfAddress(entry), driver);
  EXPECT_EQ(ModuleOfAddress(elsewhere), dependency);
  EXPECT_EQ(ModuleOfAddress(reinterpret_cast<const void *>(&PlatformTestExported)),
            GetModuleHandleA(nullptr));
  EXPECT_EQ(ModuleOfAddress(&in_program_data), GetModuleHandleA(nullptr));
  EXPECT_EQ(ModuleOfAddress(&on_stack), nullptr);
  EXPECT_EQ(ModuleOfAddress(nullptr), nullptr);
  FreeLibrary(driver);
}

// The floating-point state a host keeps across a driver's operation: the x87 control word and
// exception flags and the SSE control register with its flags.
struct FloatingPointBits {
  unsigned short X87Control, X87Flags;
  unsigned Sse;
};
FloatingPointBits ReadBits() {
  FloatingPointBits bits;
  asm volatile("fnstcw %0\n\tfnstsw %1\n\tstmxcsr %2"
               : "=m"(bits.X87Control), "=m"(bits.X87Flags), "=m"(bits.Sse));
  bits.X87Flags &= 0x3f;
  return bits;
}
void WriteControl(unsigned short x87, unsigned sse) {
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(x87), "m"(sse));
}
// 0/0 on the x87 with invalid masked: its flag raised.
void RaiseX87Invalid() { asm volatile("fldz\n\tfldz\n\tfdivrp\n\tfstp %%st(0)" : : : "st"); }

const unsigned short kX87Default = 0x37f; // all masked, double extended, to nearest
const unsigned kSseDefault = 0x1f80;
const unsigned kSseInvalid = 0x1;

// What the host holds before the operation, and what the driver leaves: a control word other
// than the host's (0: the host's), its flags cleared, an invalid exception left pending and
// unmasked, an SSE register other than the host's (0: the host's).
struct FloatingPointCase {
  const char *What;
  bool HostX87Flag;
  unsigned HostSse;
  unsigned short DriverX87;
  bool DriverClears, DriverPending;
  unsigned DriverSse;
};
const FloatingPointCase kFloatingPoint[] = {
    {"nothing changed", false, kSseDefault, 0, false, false, 0},
    {"x87 control changed", false, kSseDefault, 0x0c7a, false, false, 0},
    {"an unmasked x87 exception left pending", false, kSseDefault, 0, false, true, 0},
    {"the host's x87 flag cleared", true, kSseDefault, 0, true, false, 0},
    {"the host's x87 flag cleared, control changed", true, kSseDefault, 0x0c7a, true, false, 0},
    {"a pending exception where the host had a flag", true, kSseDefault, 0, true, true, 0},
    {"SSE control changed, a flag raised", false, kSseDefault, 0, false, false, 0x6000 | 0x1d81},
    {"the host's SSE flag cleared", false, kSseDefault | kSseInvalid, 0, false, false, 0x1f80},
};

TEST(RestoreFloatingPoint, PutsBackWhatTheHostHadWhateverTheDriverLeft) {
  for (const FloatingPointCase &c : kFloatingPoint) {
    WriteControl(kX87Default, c.HostSse);
    if (c.HostX87Flag) RaiseX87Invalid();
    FloatingPointBits before = ReadBits();
    FloatingPointState saved;
    SaveFloatingPoint(&saved);
    if (c.DriverClears) asm volatile("fnclex");
    if (c.DriverPending) {
      RaiseX87Invalid();
      unsigned short unmasked = static_cast<unsigned short>(kX87Default & ~0x1);
      asm volatile("fldcw %0" : : "m"(unmasked));
    }
    if (c.DriverX87) asm volatile("fldcw %0" : : "m"(c.DriverX87));
    if (c.DriverSse) asm volatile("ldmxcsr %0" : : "m"(c.DriverSse));
    RestoreFloatingPoint(&saved);
    FloatingPointBits after = ReadBits();
    WriteControl(kX87Default, kSseDefault);
    EXPECT_EQ(after.X87Control, before.X87Control) << c.What;
    EXPECT_EQ(after.X87Flags, before.X87Flags) << c.What;
    EXPECT_EQ(after.Sse, before.Sse) << c.What;
  }
}

} // namespace
