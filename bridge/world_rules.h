// What the bridge decides about the caller's world, with nothing of Windows in it, so that the
// tests reach each decision natively (tests/world_rules_test.cpp): where a call's folder and
// environment lie in the mapping, which variables Windows gave the bridge of its own, and what
// to change so that the bridge's environment is the caller's but for those. bridge/world.cpp
// applies the decisions to the bridge's process.
#pragma once

#include <cstdint>
#include <vector>

// One variable of an environment block, NAME=VALUE; a drive's own folder is one too, "=D:=D:\x".
struct Variable {
  const wchar_t *Entry;
  std::uint32_t NameUnits; // up to the "=" after the name
  std::uint32_t Order;     // a hash of the folded name, which the lists are sorted by first
};

// The variables of one block, in one order of their names, the first of each name. Names alike
// but for the case of ASCII letters are one, as Windows has them; names Windows also takes as
// one that differ otherwise are two here, which costs only a change more (the one is removed,
// then the other set).
typedef std::vector<Variable> Variables;
void ListVariables(const wchar_t *block, Variables &listed);

// What Windows gives the bridge's 32-bit process of its own in place of the caller's: the
// variables the bridge started with otherwise than the caller had them at its first call
// (PROCESSOR_ARCHITECTURE, PROCESSOR_ARCHITEW6432, ProgramFiles, CommonProgramFiles, and under
// Wine its loader's own), and those the caller had that the bridge did not start with. The
// driver sees the bridge's value (or none) while the caller's stays as it was then, as in a
// 32-bit host; a value the caller changes since is the caller's. A drive's folder is never one.
struct OwnVariable {
  Variable Name;                // the bridge's own, or the caller's where the bridge had none
  const wchar_t *Own, *Callers; // the values, or null for none
};
typedef std::vector<OwnVariable> OwnVariables;
void FindOwn(const Variables &started, const Variables &callers_first, OwnVariables &own);

// What makes the environment MINE the caller's CALLERS but for OWN: only what differs, so that
// a call costs time in proportion to the variables and one variable changed costs one change.
// Each change sets the variable of its name to Value, or with no Value removes it. What goes
// goes first, so that a name set is never removed after by a name Windows takes as the same.
struct EnvironmentChange {
  Variable Name;
  const wchar_t *Value;
};
typedef std::vector<EnvironmentChange> EnvironmentChanges;
void FindChanges(const Variables &mine, const Variables &callers, const OwnVariables &own,
                 EnvironmentChanges &changes);

// The caller's current folder and environment block as the call says they lie at the start of
// the mapping VIEW of BYTES: false unless both lie within it, the folder is shorter than
// FOLDER_ROOM units and the block ends with its two zeros.
struct CallersWorld {
  const wchar_t *Folder;
  std::uint32_t FolderUnits;
  const wchar_t *Environment;
};
bool FindCallersWorld(const unsigned char *view, std::uint64_t bytes, std::uint32_t folder_units,
                      std::uint32_t environment_units, std::uint32_t folder_room,
                      CallersWorld &world);
