// The table's look-up by name: each command of kCommands is found at its own place, and a
// name that is none of them (a part of one, one with more after it, another case, empty) is
// found nowhere, so that no caller runs a command it was not asked for.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "commands.h"

namespace {

TEST(CommandIndex, FindsEachCommandAtItsPlace) {
  ASSERT_GT(kCommandCount, 0);
  for (int i = 0; i < kCommandCount; ++i) {
    EXPECT_EQ(CommandIndex(kCommands[i].Name), i) << kCommands[i].Name;
    EXPECT_EQ(FindCommand(kCommands[i].Name), &kCommands[i]) << kCommands[i].Name;
  }
}

TEST(CommandIndex, FindsNoCommandForAnyOtherName) {
  for (int i = 0; i < kCommandCount; ++i) {
    std::string name = kCommands[i].Name;
    std::string upper = name;
    for (char &c : upper)
      c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string others[] = {
        name.substr(0, name.size() - 1), name + "s", name + " ", " " + name, upper, name.substr(1)};
    for (const std::string &other : others) {
      EXPECT_EQ(CommandIndex(other.c_str()), -1) << other;
      EXPECT_EQ(FindCommand(other.c_str()), nullptr) << other;
    }
  }
  for (const char *other : {"", "scope", "nosuchcommand", "scopegrab\n"}) {
    EXPECT_EQ(CommandIndex(other), -1) << other;
    EXPECT_EQ(FindCommand(other), nullptr) << other;
  }
}

} // namespace
