// The binder fills every slot from the library it is given, and only from it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "instrument_functions.h"

namespace {

// A table viewed as its 62 slots, in order; this module's own unless another is given.
const void *Slot(int i, const InstrumentFunctionTable &table = InstrumentFunctions) {
  const void *slots[kInstrumentFunctionCount];
  static_assert(sizeof slots == sizeof table, "every slot is one address");
  std::memcpy(slots, &table, sizeof slots);
  return slots[i];
}

// The table as the module starts, taken before any test runs: zero-initialised storage is
// in place before dynamic initialisation, so this copy sees what the first binding finds,
// whichever test runs first.
const InstrumentFunctionTable kAtStart = InstrumentFunctions;

// The names the partial build of the simulated driver leaves out, as the build lists them.
std::set<std::string> LeftOut() {
  std::istringstream list(SIM_PARTIAL_LACKS);
  std::set<std::string> names;
  for (std::string name; list >> name;)
    names.insert(name);
  return names;
}

// The driver's 62 entry-point names in slot order, as written out beside the tests.
std::vector<std::string> PinnedNames() {
  std::ifstream file(ENTRY_POINTS_FILE);
  std::vector<std::string> names;
  for (std::string name; std::getline(file, name);)
    names.push_back(name);
  return names;
}

TEST(BindInstrumentFunctions, SlotsHoldTheWrittenOutNamesInOrder) {
  std::vector<std::string> pinned = PinnedNames();
  ASSERT_EQ(pinned.size(), 62u);
  ASSERT_EQ(int(kInstrumentFunctionCount), 62);
  HMODULE full = LoadLibraryA(SIM_DRIVER);
  ASSERT_NE(full, nullptr);
  BindInstrumentFunctions(full);
  for (int i = 0; i < 62; ++i) {
    EXPECT_EQ(pinned[i], kInstrumentFunctionNames[i]) << i;
    EXPECT_EQ(Slot(i), reinterpret_cast<const void *>(GetProcAddress(full, pinned[i].c_str())))
        << pinned[i];
  }
  FreeLibrary(full);
}

TEST(BindInstrumentFunctions, TableStartsEmpty) {
  for (int i = 0; i < kInstrumentFunctionCount; ++i)
    EXPECT_EQ(Slot(i, kAtStart), nullptr) << i;
}

TEST(BindInstrumentFunctions, MissingNamesLeaveExactlyTheirSlotsAbsent) {
  const std::set<std::string> left_out = LeftOut();
  ASSERT_FALSE(left_out.empty());
  HMODULE partial = LoadLibraryA(SIM_PARTIAL_DRIVER);
  ASSERT_NE(partial, nullptr);
  BindInstrumentFunctions(partial);
  for (int i = 0; i < kInstrumentFunctionCount; ++i) {
    const char *name = kInstrumentFunctionNames[i];
    if (left_out.count(name))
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
