// The data phase of a build and the optimisation: which types need storage,
// in which order, recursive types, and what optimisation takes out.

#include <gtest/gtest.h>

#include <algorithm>

#include "BuildTestSupport.h"

namespace {

using Names = std::vector<std::wstring>;

// Names are compared as CPlcIdent rather than as plain text, so a match follows the identifier
// rules in force, including the case setting.
bool InUnused(const BuiltModule& m, const wchar_t* name) {
  for (const CPlcObject* object : m.driver->GetUnusedObjectsList())
    if (object->GetName() == CPlcIdent(name)) return true;
  return false;
}

// S1 is declared first but holds S2 by value, so S2 has to be laid out before the size of S1 is
// known. The expected order is therefore the reverse of the declaration order.
TEST(DataPhase, ContainedStructureIsAllocatedFirst) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"TYPE\n  S1 : STRUCT a : S2; b : INT; END_STRUCT\n  S2 : STRUCT x : INT; END_STRUCT\nEND_TYPE\n"
                     L"VAR_GLOBAL g : S1; END_VAR\n"))
      << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  EXPECT_EQ(m.AllocationOrder(), (Names{L"S2", L"S1"}));
  // The source holds types and a global variable but no program, so there is nothing to compile,
  // while the data phase still has work.
  EXPECT_TRUE(m.BuildOrder().empty());
}

// A pointer has the same size whatever it points to, so Node referring to itself through @Node is
// no by-value cycle. The type must appear once, without an error and without endless descent.
TEST(DataPhase, StructurePointingToItselfIsAllocatedOnce) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"TYPE\n  Node : STRUCT next : @Node; v : INT; END_STRUCT\nEND_TYPE\n"
                     L"VAR_GLOBAL head : Node; END_VAR\n"))
      << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  EXPECT_EQ(m.AllocationOrder(), (Names{L"Node"}));
  EXPECT_TRUE(m.Errors().empty()) << m.Messages();
}

// The global variable stores just a pointer, yet the structure behind it must still enter the
// allocation order.
TEST(DataPhase, StructureReachedOnlyThroughAPointerNeedsStorage) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"TYPE\n  Target : STRUCT v : INT; END_STRUCT\nEND_TYPE\n"
                     L"VAR_GLOBAL p : @Target; END_VAR\n"))
      << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  EXPECT_EQ(m.AllocationOrder(), (Names{L"Target"}));
}

// A holds B, B holds C and C holds A, so none of the three has a finite size. D leads into the
// cycle by holding A but does not lie on it, and so gets no error of its own.
TEST(DataPhase, ByValueCycleIsReportedForEachStructureOnIt) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"TYPE\n  A : STRUCT b : B; END_STRUCT\n  B : STRUCT c : C; END_STRUCT\n"
                     L"  C : STRUCT a : A; END_STRUCT\n  D : STRUCT a : A; END_STRUCT\nEND_TYPE\n"
                     L"VAR_GLOBAL g : D; END_VAR\n"))
      << m.Messages();
  EXPECT_FALSE(m.Build());
  std::vector<std::wstring> errors = m.Errors();
  // Sorting makes the comparison independent of the order in which the cycle is walked and
  // reported.
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (Names{L"X4098 A", L"X4098 B", L"X4098 C"})) << m.Messages();
  EXPECT_NE(m.Messages().find("Recursive data type"), std::string::npos) << m.Messages();
  // A failed data phase must not leave a build set that later steps could take for a finished one,
  // nor an internal placeholder object in its allocation order.
  EXPECT_FALSE(m.module.GetBuildSet().IsReady());
  EXPECT_EQ(m.module.GetBuildSet().GetAllocationOrder().FindByName(L"_$$DUMMY_DATA_OBJECT$$_"), nullptr);
}

// Main is the one program bound to a task. Idle is bound to none and is the sole user of Unused
// and Tool, so these three drop out together. Kept is reached through the global k, and Used
// through the variable of the binary block Lib, which nothing instantiates.
const wchar_t kReachable[] =
    L"TYPE\n  Used : STRUCT v : INT; END_STRUCT\n  Unused : STRUCT v : INT; END_STRUCT\nEND_TYPE\n"
    L"FUNCTION_BLOCK Tool { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"
    L"FUNCTION_BLOCK Kept { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"
    L"FUNCTION_BLOCK Lib { CODE:BINARY }\nVAR s : Used; END_VAR\nEND_FUNCTION_BLOCK\n"
    L"PROGRAM Main { CODE:IL }\nVAR u : INT; END_VAR\nLD u\nST u\nEND_PROGRAM\n"
    L"PROGRAM Idle { CODE:IL }\nVAR s : Unused; t : Tool; END_VAR\nCAL t\nEND_PROGRAM\n"
    L"VAR_GLOBAL k : Kept; END_VAR\n"
    L"PROGRAM Main WITH Fast;\n";

TEST(DataPhase, TypesOfUnreachableUnitsGetNoStorage) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kReachable)) << m.Messages();
  ASSERT_TRUE(m.Build(false)) << m.Messages();
  // The types of a block with binary code get storage; a block used as the type of
  // a global variable is allocated though it is never compiled.
  EXPECT_EQ(m.AllocationOrder(), (Names{L"Used", L"Kept"}));
  // Kept has IL code and storage, but no compiled code calls it, so Main stands alone in the build
  // order.
  EXPECT_EQ(m.BuildOrder(), (Names{L"Main"}));
  // Without optimisation nothing leaves the module.
  EXPECT_TRUE(m.driver->GetUnusedObjectsList().empty());
  EXPECT_NE(m.module.GetStructsList().FindByName(L"Unused"), nullptr);
}

TEST(DataPhase, OptimisationMovesWhatNoPhaseReachedIntoTheUnusedSet) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kReachable)) << m.Messages();
  ASSERT_TRUE(m.Build(true)) << m.Messages();
  EXPECT_TRUE(InUnused(m, L"Unused"));
  EXPECT_TRUE(InUnused(m, L"Idle"));
  EXPECT_TRUE(InUnused(m, L"Tool"));
  // Together with the three lookups above, the size shows that the unused set holds these objects
  // and no others.
  EXPECT_EQ(m.driver->GetUnusedObjectsList().size(), 3u);
  EXPECT_EQ(m.module.GetStructsList().FindByName(L"Unused"), nullptr);
  EXPECT_EQ(m.module.GetProgramsList().FindByName(L"Idle"), nullptr);
  EXPECT_EQ(m.module.GetFunctionBlocksList().FindByName(L"Tool"), nullptr);
  // Lib stays although nothing instantiates it, and Kept stays although it is not compiled: being
  // reached by the data phase is enough to remain in the module.
  for (const wchar_t* kept : {L"Kept", L"Lib"}) EXPECT_NE(m.module.GetFunctionBlocksList().FindByName(kept), nullptr);
  EXPECT_NE(m.module.GetStructsList().FindByName(L"Used"), nullptr);
  EXPECT_NE(m.module.GetProgramsList().FindByName(L"Main"), nullptr);
  // The removed objects no longer belong to a list of the module.
  for (const CPlcObject* object : m.driver->GetUnusedObjectsList()) EXPECT_EQ(object->GetParentList(), nullptr);
}

TEST(DataPhase, BlockInstancesOrderTheirTypes) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"TYPE\n  Cfg : STRUCT gain : INT; END_STRUCT\nEND_TYPE\n"
                     L"FUNCTION_BLOCK Ctl { CODE:IL }\nVAR_INPUT c : Cfg; END_VAR\nVAR n : INT; END_VAR\n"
                     L"LD n\nST n\nEND_FUNCTION_BLOCK\n"
                     L"PROGRAM Main { CODE:IL }\nVAR ctl : Ctl; END_VAR\nCAL ctl\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  // Ctl takes Cfg by value as an input, so Cfg comes first. Ctl itself needs storage because Main
  // declares an instance of it. Main does not appear, as it is a program and not the type of a
  // variable.
  EXPECT_EQ(m.AllocationOrder(), (Names{L"Cfg", L"Ctl"}));
}

}  // namespace
