// The bridge's decisions about a caller's world (bridge/world_rules.h), natively: which
// variables Windows gave the bridge of its own, what changes make its environment the
// caller's (only what differs; its own kept while the caller keeps its value; a variable the
// caller had and the bridge did not at its start kept away; names alike but for ASCII case
// one; drives' folders "=D:" travelling; what goes before what is set), and the bounds a call's
// folder and environment must keep in the mapping. Under Wine, windows.bridge.world and
// windows.bridge.faults show the same through the driver's eyes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "world_rules.h"

namespace {

// An environment block of ENTRIES, with its closing zeros.
std::wstring Block(const std::vector<std::wstring> &entries) {
  std::wstring block;
  for (const std::wstring &entry : entries)
    block += entry + L'\0';
  return block + L'\0';
}

std::wstring Name(const Variable &name) { return std::wstring(name.Entry, name.NameUnits); }

// The changes as "-NAME" for a removal and "NAME=VALUE" for a value set, in their order.
std::vector<std::wstring> Said(const EnvironmentChanges &changes) {
  std::vector<std::wstring> said;
  for (const EnvironmentChange &change : changes)
    said.push_back(change.Value ? Name(change.Name) + L"=" + change.Value
                                : L"-" + Name(change.Name));
  return said;
}

// The changes in a form that leaves out their order within the removals and within the rest,
// which is the lists' own; the removals first.
std::vector<std::wstring> Normal(std::vector<std::wstring> changes) {
  auto sets = std::stable_partition(changes.begin(), changes.end(),
                                    [](const std::wstring &change) { return change[0] == L'-'; });
  std::sort(changes.begin(), sets);
  std::sort(sets, changes.end());
  return changes;
}

// Whether every removal comes before every value set.
bool RemovalsFirst(const std::vector<std::wstring> &changes) {
  bool set = false;
  for (const std::wstring &change : changes) {
    if (change[0] == L'-' && set) return false;
    set = set || change[0] != L'-';
  }
  return true;
}

std::string Narrow(const std::wstring &text) {
  std::string narrow;
  for (wchar_t unit : text)
    narrow += unit >= 32 && unit < 127 ? char(unit) : '?';
  return narrow;
}

// One call: the bridge's environment as it started and the caller's at its first call (which
// give the bridge's own variables), the bridge's environment now and the caller's in this call,
// and the changes that make the one the other.
struct ChangeCase {
  const char *What;
  std::vector<std::wstring> Started, CallersFirst, Mine, Callers, Changes;
};

std::vector<std::wstring> ChangesOf(const ChangeCase &test) {
  std::wstring started = Block(test.Started), first = Block(test.CallersFirst),
               mine = Block(test.Mine), callers = Block(test.Callers);
  Variables started_listed, first_listed, mine_listed, callers_listed;
  ListVariables(started.c_str(), started_listed);
  ListVariables(first.c_str(), first_listed);
  ListVariables(mine.c_str(), mine_listed);
  ListVariables(callers.c_str(), callers_listed);
  OwnVariables own;
  FindOwn(started_listed, first_listed, own);
  EnvironmentChanges changes;
  FindChanges(mine_listed, callers_listed, own, changes);
  return Said(changes);
}

const std::wstring kX86 = L"PROCESSOR_ARCHITECTURE=x86", kAmd64 = L"PROCESSOR_ARCHITECTURE=AMD64";
const std::wstring kFiles86 = L"ProgramFiles=C:\\Program Files (x86)",
                   kFiles = L"ProgramFiles=C:\\Program Files";
const std::wstring kW6432 = L"PROCESSOR_ARCHITEW6432=AMD64";

const ChangeCase kChangeCases[] = {
    {"the same environment changes nothing",
     {L"A=1", L"B=2"},
     {L"A=1", L"B=2"},
     {L"A=1", L"B=2"},
     {L"A=1", L"B=2"},
     {}},
    {"one variable changed is the one change",
     {L"A=1", L"B=2", L"C=3"},
     {L"A=1", L"B=2", L"C=3"},
     {L"A=1", L"B=2", L"C=3"},
     {L"A=1", L"B=two", L"C=3"},
     {L"B=two"}},
    {"a variable the caller added is set, one it removed goes",
     {},
     {},
     {L"A=1", L"B=2"},
     {L"A=1", L"C=3"},
     {L"-B", L"C=3"}},
    {"an empty value is a value", {}, {}, {L"A=", L"B=2"}, {L"B=", L"C="}, {L"-A", L"B=", L"C="}},
    {"a name that begins another's is another",
     {},
     {},
     {L"AB=1"},
     {L"A=1", L"ABC=1"},
     {L"-AB", L"A=1", L"ABC=1"}},
    {"names alike but for ASCII case are one",
     {},
     {},
     {L"Path=C:\\x", L"temp=T"},
     {L"PATH=C:\\x", L"TEMP=U"},
     {L"TEMP=U"}},
    {"names alike but for other case are two: the one goes before the other is set",
     {},
     {},
     {L"\u00e4=1", L"\u0436=2"},
     {L"\u00c4=1", L"\u0416=2"},
     {L"-\u00e4", L"-\u0436", L"\u00c4=1", L"\u0416=2"}},
    {"two names of one hash (of those the lists are ordered by) are two",
     {},
     {},
     {L"V42436=1", L"v1372000=1"},
     {L"V42436=1", L"V1372000=2"},
     {L"V1372000=2"}},
    {"blocks in any order, the first of each name",
     {},
     {},
     {L"B=2", L"A=1", L"a=old"},
     {L"a=1", L"b=2", L"B=other", L"A=other"},
     {}},
    {"an entry without a name is none", {}, {}, {L"A=1"}, {L"junk", L"=", L"A=1"}, {}},
    {"the bridge's bitness variables stay while the caller keeps its own",
     {kX86, kFiles86, L"A=1"},
     {kAmd64, kFiles, L"A=1"},
     {kX86, kFiles86, L"A=1"},
     {kAmd64, kFiles, L"A=2"},
     {L"A=2"}},
    {"a bitness variable the caller changed since is the caller's",
     {kX86, kFiles86},
     {kAmd64, kFiles},
     {kX86, kFiles86},
     {kAmd64, L"ProgramFiles=C:\\Mine"},
     {L"ProgramFiles=C:\\Mine"}},
    {"and the bridge's own again once the caller has its first value back",
     {kX86, kFiles86},
     {kAmd64, kFiles},
     {kX86, L"ProgramFiles=C:\\Mine"},
     {kAmd64, kFiles},
     {kFiles86}},
    {"a bitness variable the caller removed since goes",
     {kX86, kFiles86},
     {kAmd64, kFiles},
     {kX86, kFiles86},
     {kAmd64},
     {L"-ProgramFiles"}},
    {"a variable the bridge started with and the caller did not have stays",
     {kW6432, L"A=1"},
     {L"A=1"},
     {kW6432, L"A=1"},
     {L"A=1"},
     {}},
    {"and is the caller's once it sets one",
     {kW6432},
     {},
     {kW6432},
     {L"PROCESSOR_ARCHITEW6432=ARM64"},
     {L"PROCESSOR_ARCHITEW6432=ARM64"}},
    {"a variable the caller had and the bridge did not at its start stays away",
     {L"A=1"},
     {L"A=1", L"WINELOADER=w"},
     {L"A=1"},
     {L"A=1", L"WINELOADER=w"},
     {}},
    {"and comes once the caller changes it",
     {L"A=1"},
     {L"A=1", L"WINELOADER=w"},
     {L"A=1"},
     {L"A=1", L"WINELOADER=v"},
     {L"WINELOADER=v"}},
    {"and goes again once the caller has its first value back",
     {L"A=1"},
     {L"A=1", L"WINELOADER=w"},
     {L"A=1", L"WINELOADER=v"},
     {L"A=1", L"WINELOADER=w"},
     {L"-WINELOADER"}},
    {"a drive's folder travels, whatever the bridge started with",
     {L"=C:=C:\\bridge", L"A=1"},
     {L"=C:=C:\\host", L"A=1"},
     {L"=C:=C:\\bridge", L"A=1"},
     {L"=C:=C:\\host", L"A=1"},
     {L"=C:=C:\\host"}},
    {"a drive's folder set since is set, one the caller lacks goes",
     {L"=C:=C:\\bridge"},
     {},
     {L"=C:=C:\\bridge", L"=E:=E:\\"},
     {L"=D:=D:\\x"},
     {L"-=C:", L"-=E:", L"=D:=D:\\x"}},
    {"any characters",
     {},
     {},
     {L"\u0416\u0443\u0440\u043d\u0430\u043b=\u65e5\u672c"},
     {L"\u0416\u0443\u0440\u043d\u0430\u043b=\u4e2d\u6587", L"\u4e2d=\u0416"},
     {L"\u0416\u0443\u0440\u043d\u0430\u043b=\u4e2d\u6587", L"\u4e2d=\u0416"}},
};

TEST(WorldChanges, OnlyWhatDiffers) {
  for (const ChangeCase &test : kChangeCases) {
    std::vector<std::wstring> got = ChangesOf(test);
    EXPECT_TRUE(RemovalsFirst(got)) << test.What;
    EXPECT_EQ(Normal(got), Normal(test.Changes)) << test.What;
    if (Normal(got) != Normal(test.Changes) || !RemovalsFirst(got))
      for (const std::wstring &change : got)
        ADD_FAILURE() << test.What << ": got " << Narrow(change);
  }
}

// Sizes: a PATH of 32,766 units and an environment over 1 MiB, of which one variable changed.
TEST(WorldChanges, AnySize) {
  std::vector<std::wstring> mine, callers;
  std::wstring path = L"PATH=" + std::wstring(32761, L'p');
  ASSERT_EQ(path.size(), 32766u);
  for (int i = 0; i < 4000; ++i) {
    wchar_t name[32];
    std::swprintf(name, 32, L"QV5_%05d=", i);
    mine.push_back(name + std::wstring(150, L'v'));
  }
  callers = mine;
  callers[1234].back() = L'w';
  mine.push_back(L"PATH=short");
  callers.push_back(path);
  ASSERT_GT(Block(callers).size() * 2, std::size_t(1) << 20);
  std::vector<std::wstring> got = ChangesOf({"sizes", {}, {}, mine, callers, {}});
  EXPECT_EQ(Normal(got), Normal({path, callers[1234]}));
}

// A block out of order in which each name comes twice, in two cases: the first is the one
// taken, however many there are (a sort that keeps no order of equal names fails here).
TEST(WorldChanges, FirstOfEachNameInALargeBlock) {
  std::vector<std::wstring> callers, first;
  for (int i = 99; i >= 0; --i) {
    wchar_t name[32];
    std::swprintf(name, 32, L"V%02d=", i);
    callers.push_back(name + std::wstring(L"first"));
    first.insert(first.begin(), name + std::wstring(L"first"));
  }
  for (int i = 0; i < 100; ++i) {
    wchar_t name[32];
    std::swprintf(name, 32, L"v%02d=", i);
    callers.push_back(name + std::wstring(L"second"));
  }
  EXPECT_EQ(Normal(ChangesOf({"twice", {}, {}, {}, callers, {}})), Normal(first));
}

// Where the folder and the block lie in a mapping of units, and what a call says of them.
struct BoundsCase {
  const char *What;
  std::wstring Mapping;
  std::uint64_t Bytes; // of the mapping; ~0: all of it
  std::uint32_t FolderUnits, EnvironmentUnits, FolderRoom;
  bool Fits;
};

const std::uint64_t kAll = ~std::uint64_t(0);
const std::wstring kLaidOut = std::wstring(L"C:\\x") + L"A=1" + L'\0' + L'\0'; // 4 + 5 units
const std::wstring kZeros = std::wstring(L"ab") + L'\0' + L'\0';

const BoundsCase kBoundsCases[] = {
    {"the folder and block as the call says", kLaidOut, kAll, 4, 5, 32768, true},
    {"no folder", kLaidOut.substr(4), kAll, 0, 5, 32768, true},
    {"an empty block", std::wstring(L"C:\\x") + L'\0' + L'\0', kAll, 4, 2, 32768, true},
    {"the block a byte past the mapping", kLaidOut, 9 * sizeof(wchar_t) - 1, 4, 5, 32768, false},
    {"the block a unit past the mapping", kLaidOut + L'\0', 9 * sizeof(wchar_t), 4, 6, 32768,
     false},
    {"the folder and block past the mapping, by a sum over 32 bits", kLaidOut, kAll, 4, 0xfffffffdu,
     32768, false},
    {"a folder one unit shorter than the room", kLaidOut, kAll, 4, 5, 5, true},
    {"a folder as long as the room", kLaidOut, kAll, 4, 5, 4, false},
    // after a folder that ends with zeros, which a block too short would be read into
    {"a block of one unit", kZeros, kAll, 3, 1, 32768, false},
    {"a block of none", kZeros, kAll, 4, 0, 32768, false},
    {"a block without its last zero", kLaidOut.substr(0, 8) + L'B', kAll, 4, 5, 32768, false},
    {"a block without the zero before its last", kLaidOut, kAll, 4, 4, 32768, false},
};

TEST(WorldBounds, FolderAndEnvironmentInTheMapping) {
  for (const BoundsCase &test : kBoundsCases) {
    // The mapping lies in memory of its own, so that the sanitizer sees a read past it.
    std::vector<wchar_t> mapping(test.Mapping.begin(), test.Mapping.end());
    const unsigned char *view = reinterpret_cast<const unsigned char *>(mapping.data());
    std::uint64_t bytes = test.Bytes == kAll ? mapping.size() * sizeof(wchar_t) : test.Bytes;
    CallersWorld world = {nullptr, 0, nullptr};
    bool fits = FindCallersWorld(view, bytes, test.FolderUnits, test.EnvironmentUnits,
                                 test.FolderRoom, world);
    EXPECT_EQ(fits, test.Fits) << test.What;
    if (fits && test.Fits) {
      EXPECT_EQ(world.Folder, mapping.data()) << test.What;
      EXPECT_EQ(world.FolderUnits, test.FolderUnits) << test.What;
      EXPECT_EQ(world.Environment, mapping.data() + test.FolderUnits) << test.What;
    }
  }
}

} // namespace
