// The bridge's decisions about the caller's world (world_rules.h): the blocks listed in one
// order of their folded names, and each difference found in one walk along them.
#include "world_rules.h"

#include <algorithm>
#include <cwchar>

namespace {

std::uint32_t Folded(wchar_t unit) {
  return unit >= L'a' && unit <= L'z' ? std::uint32_t(unit - 32) : std::uint32_t(unit);
}

// The order of the lists is that of a hash of the folded name (FNV-1a), then of the names:
// it tells two names apart in one comparison of numbers, where the names themselves, often of
// one prefix (QV5_BENCH_00001, ...), take a dozen units each, and a block arrives in any order
// (under Wine in that of the Unix environment), so that every call sorts both.
std::uint32_t OrderOf(const wchar_t *name, std::uint32_t units) {
  std::uint32_t hash = 2166136261u;
  for (std::uint32_t i = 0; i < units; ++i)
    hash = (hash ^ Folded(name[i])) * 16777619u;
  return hash;
}

// Below 0, 0 or above 0 as A's name comes before B's, is the same or comes after.
int CompareNames(const Variable &a, const Variable &b) {
  if (a.Order != b.Order) return a.Order < b.Order ? -1 : 1;
  std::uint32_t units = a.NameUnits < b.NameUnits ? a.NameUnits : b.NameUnits;
  for (std::uint32_t i = 0; i < units; ++i) {
    if (a.Entry[i] == b.Entry[i]) continue;
    std::uint32_t x = Folded(a.Entry[i]), y = Folded(b.Entry[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.NameUnits < b.NameUnits ? -1 : a.NameUnits > b.NameUnits ? 1 : 0;
}
bool NameBefore(const Variable &a, const Variable &b) { return CompareNames(a, b) < 0; }
bool SameName(const Variable &a, const Variable &b) { return CompareNames(a, b) == 0; }

// The name's units of ENTRY, or 0 for an entry without one.
std::uint32_t NameUnits(const wchar_t *entry) {
  const wchar_t *equals = std::wcschr(entry + 1, L'=');
  return equals ? std::uint32_t(equals - entry) : 0;
}

const wchar_t *ValueOf(const Variable *variable) {
  return variable ? variable->Entry + variable->NameUnits + 1 : nullptr;
}

bool SameValue(const wchar_t *a, const wchar_t *b) {
  return a == b || (a && b && std::wcscmp(a, b) == 0);
}

bool Removes(const EnvironmentChange &change) { return !change.Value; }

// The variable of LISTED at AT when its name is NAME's, and AT moved past it; else null.
const Variable *Take(const Variables &listed, std::size_t &at, const Variable &name) {
  return at < listed.size() && SameName(listed[at], name) ? &listed[at++] : nullptr;
}

} // namespace

void ListVariables(const wchar_t *block, Variables &listed) {
  listed.clear();
  for (const wchar_t *at = block; *at; at += std::wcslen(at) + 1) {
    std::uint32_t units = NameUnits(at);
    if (units != 0) listed.push_back({at, units, OrderOf(at, units)});
  }
  std::stable_sort(listed.begin(), listed.end(), NameBefore);
  listed.erase(std::unique(listed.begin(), listed.end(), SameName), listed.end());
}

void FindOwn(const Variables &started, const Variables &callers_first, OwnVariables &own) {
  own.clear();
  std::size_t s = 0, c = 0;
  while (s < started.size() || c < callers_first.size()) {
    const Variable &name = c == callers_first.size() ||
                                   (s < started.size() && NameBefore(started[s], callers_first[c]))
                               ? started[s]
                               : callers_first[c];
    const Variable *mine = Take(started, s, name), *theirs = Take(callers_first, c, name);
    if (name.Entry[0] != L'=' && !SameValue(ValueOf(mine), ValueOf(theirs)))
      own.push_back({mine ? *mine : *theirs, ValueOf(mine), ValueOf(theirs)});
  }
}

void FindChanges(const Variables &mine, const Variables &callers, const OwnVariables &own,
                 EnvironmentChanges &changes) {
  changes.clear();
  std::size_t m = 0, c = 0, o = 0;
  for (;;) {
    // The least name not yet walked past in any of the three, and which of them have it.
    bool more_mine = m < mine.size(), more_callers = c < callers.size();
    if (!more_mine && !more_callers && o == own.size()) break;
    int order = !more_mine ? 1 : !more_callers ? -1 : CompareNames(mine[m], callers[c]);
    const Variable *least = !more_mine && !more_callers ? nullptr
                            : order <= 0                ? &mine[m]
                                                        : &callers[c];
    int own_order = o == own.size() ? 1 : !least ? -1 : CompareNames(own[o].Name, *least);
    const OwnVariable *kept = own_order <= 0 ? &own[o++] : nullptr;
    const Variable *had = own_order >= 0 && order <= 0 ? &mine[m++] : nullptr;
    const Variable *theirs = own_order >= 0 && order >= 0 ? &callers[c++] : nullptr;
    const wchar_t *wanted = ValueOf(theirs);
    Variable name = theirs ? *theirs : had ? *had : kept->Name;
    if (kept) {
      if (SameValue(wanted, kept->Callers)) wanted = kept->Own;
      name = kept->Name;
    }
    if (!SameValue(ValueOf(had), wanted)) changes.push_back({name, wanted});
  }
  std::stable_partition(changes.begin(), changes.end(), Removes);
}

bool FindCallersWorld(const unsigned char *view, std::uint64_t bytes, std::uint32_t folder_units,
                      std::uint32_t environment_units, std::uint32_t folder_room,
                      CallersWorld &world) {
  std::uint64_t units = std::uint64_t(folder_units) + environment_units;
  if (units * sizeof(wchar_t) > bytes || folder_units >= folder_room || environment_units < 2)
    return false;
  const wchar_t *start = reinterpret_cast<const wchar_t *>(view);
  const wchar_t *block = start + folder_units;
  if (block[environment_units - 1] != L'\0' || block[environment_units - 2] != L'\0') return false;
  world = {start, folder_units, block};
  return true;
}
