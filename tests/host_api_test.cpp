// Where the R11 host interface finds the input checks: first in the module that holds the
// host's arrays (the one providing mxGetPr, here host_arrays_fixture), then in the host's
// program (this test), which answers differently. A check found in the wrong one first, or
// one looked for in the arrays' module alone, gives another answer here.
#include <gtest/gtest.h>

#include "host_api.h"

// The program's own answers: one check both have, two only the program has.
extern "C" DLL_EXPORT bool mxIsSparse(const mxArray *) { return false; }
extern "C" DLL_EXPORT bool mxIsLogical(const mxArray *) { return true; }
extern "C" DLL_EXPORT int mxGetNumberOfElements(const mxArray *) { return 7; }

namespace {

const mxArray *const kAnyArray = nullptr; // the answers above do not look at it

TEST(FindHostInputChecks, TakesTheArraysModulesAnswerThenTheProgramsThenSkips) {
  HostInputChecks checks = FindHostInputChecks();
  ASSERT_NE(checks.IsSparse, nullptr);
  EXPECT_TRUE(checks.IsSparse(kAnyArray)) << "the program's answer came before the arrays'";
  ASSERT_NE(checks.IsComplex, nullptr) << "the arrays' module was not looked in";
  EXPECT_TRUE(checks.IsComplex(kAnyArray));
  ASSERT_NE(checks.IsLogical, nullptr) << "the program was not looked in";
  EXPECT_TRUE(checks.IsLogical(kAnyArray));
  ASSERT_NE(checks.NumberOfElements, nullptr) << "the program was not looked in";
  EXPECT_EQ(checks.NumberOfElements(kAnyArray), 7);
  EXPECT_EQ(checks.IsDouble, nullptr) << "neither has mxIsDouble";
  // What the commands then make of an input: sparse and complex as the arrays' module says.
  InputFacts facts = FactsOf(checks, kAnyArray);
  EXPECT_TRUE(facts.Double); // a check the host lacks passes
  EXPECT_TRUE(facts.Complex);
  EXPECT_TRUE(facts.Sparse);
  EXPECT_TRUE(facts.Logical);
  EXPECT_EQ(facts.Elements, 7u);
}

// A host whose program holds the arrays, and one whose arrays' module is not known: the
// program answers.
TEST(HostOperation, AsksTheProgramWhereTheArraysAreItsOwnOrUnknown) {
  HMODULE program = GetModuleHandleA(nullptr);
  for (HostModules host : {HostModules{program, program}, HostModules{nullptr, program}}) {
    auto sparse = HostOperation<bool (*)(const mxArray *)>(host, "mxIsSparse");
    ASSERT_NE(sparse, nullptr);
    EXPECT_FALSE(sparse(kAnyArray));
    EXPECT_EQ(HostOperation<bool (*)(const mxArray *)>(host, "mxIsComplex"), nullptr);
  }
}

} // namespace
