// The binder fills every slot from the library it is given, and only from it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "instrument_functions.h"

namespace {

// The table viewed as its 62 slots, in order.
const void *Slot(int i) {
  const void *slots[kInstrumentFunctionCount];
  static_assert(sizeof slots == sizeof InstrumentFunctions, "every slot is one address");
  std::memcpy(slots, &InstrumentFunctions, sizeof slots);
  return slots[i];
}

// The names the partial build of the simulated driver leaves out.
const std::set<std::string> kLeftOut = {"GetSerialNumber", "SetTriggerSource", "FillFuncGenMemory"};

TEST(BindInstrumentFunctions, TableStartsEmpty) {
  for (int i = 0; i < kInstrumentFunctionCount; ++i)
    EXPECT_EQ(Slot(i), nullptr) << i;
}

TEST(BindInstrumentFunctions, MissingNamesLeaveExactlyTheirSlotsAbsent) {
  HMODULE partial = LoadLibraryA(SIM_PARTIAL_DRIVER);
  ASSERT_NE(partial, nullptr);
  BindInstrumentFunctions(partial);
  for (int i = 0; i < kInstrumentFunctionCount; ++i) {
    const char *name = kInstrumentFunctionNames[i];
    if (kLeftOut.count(name))
      EXPECT_EQ(Slot(i), nullptr) << name;
    else
      EXPECT_EQ(Slot(i), reinterpret_cast<const void *>(GetProcAddress(partial, name))) << name;
  }
  FreeLibrary(partial);
}

TEST(BindInstrumentFunctions, RebindingTheSameLibraryGivesTheSameTable) {
  HMODULE full = LoadLibraryA(SIM_DRIVER);
  ASSERT_NE(full, nullptr);
  BindInstrumentFunctions(full);
  InstrumentFunctionTable first = InstrumentFunctions;
  BindInstrumentFunctions(full);
  EXPECT_EQ(std::memcmp(&first, &InstrumentFunctions, sizeof first), 0);
  for (int i = 0; i < kInstrumentFunctionCount; ++i)
    EXPECT_NE(Slot(i), nullptr) << i;
  FreeLibrary(full);
}

TEST(BindInstrumentFunctions, NoStaleAddressAfterAFullerLibrary) {
  HMODULE full = LoadLibraryA(SIM_DRIVER);
  HMODULE partial = LoadLibraryA(SIM_PARTIAL_DRIVER);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(partial, nullptr);
  ASSERT_NE(full, partial);
  BindInstrumentFunctions(full);
  BindInstrumentFunctions(partial);
  for (int i = 0; i < kInstrumentFunctionCount; ++i)
    EXPECT_EQ(Slot(i),
              reinterpret_cast<const void *>(GetProcAddress(partial, kInstrumentFunctionNames[i])))
        << kInstrumentFunctionNames[i];
  FreeLibrary(partial);
  FreeLibrary(full);
}

} // namespace
