// Optimisation against what the module itself still refers to after a build:
// the forced allocations and the entries of its build set must never be left
// pointing at objects that optimisation took out (and the driver deletes).

#include <gtest/gtest.h>

#include <algorithm>

#include "BuildTestSupport.h"
#include "TestCaseName.h"
#include "build/PlcModuleBuildSet.h"

namespace {

using Names = std::vector<std::wstring>;

// Main is run by a task; Idle is run by nobody and is the only user of the
// structure Unused and of the block Tool; nothing calls Helper.
const wchar_t kModule[] =
    L"TYPE\n  Used : STRUCT v : INT; END_STRUCT\n  Unused : STRUCT v : INT; END_STRUCT\n"
    L"  Inner : STRUCT v : INT; END_STRUCT\n  Outer : STRUCT i : Inner; END_STRUCT\nEND_TYPE\n"
    L"FUNCTION_BLOCK Tool { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"
    L"FUNCTION Helper : INT { CODE:IL }\nVAR_INPUT x : INT; END_VAR\nLD x\nST Helper\nEND_FUNCTION\n"
    L"PROGRAM Main { CODE:IL }\nVAR u : Used; n : INT; END_VAR\nLD n\nST n\nEND_PROGRAM\n"
    L"PROGRAM Idle { CODE:IL }\nVAR s : Unused; t : Tool; END_VAR\nCAL t\nEND_PROGRAM\n"
    L"PROGRAM Main WITH Fast;\n";

const CPlcObjList& ListOf(const CPlcModule& module, const CPlcObject& object) {
  if (object.IsStruct()) return module.GetStructsList();
  if (object.IsFunctionBlock()) return module.GetFunctionBlocksList();
  if (object.IsFunction()) return module.GetFunctionsList();
  return module.GetProgramsList();
}

bool InUnused(const BuiltModule& m, const CPlcObject* object) {
  return m.driver->GetUnusedObjectsList().count(const_cast<CPlcObject*>(object)) != 0;
}

// Each forced object is one that no phase reaches on its own.
class ForcedObjectStays : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ForcedObjectStays, InTheModuleAfterOptimisation) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kModule)) << m.Messages();
  m.module.AddForcedAllocation(CPlcIdent(GetParam()));
  CPlcObject* forced = m.module.GetForcedAllocations().at(CPlcIdent(GetParam()));
  ASSERT_NE(forced, nullptr);
  ASSERT_TRUE(m.Build(true)) << m.Messages();

  EXPECT_FALSE(InUnused(m, forced));
  EXPECT_EQ(ListOf(m.module, *forced).FindByName(GetParam()), forced);
  // What nothing refers to still goes.
  EXPECT_FALSE(m.driver->GetUnusedObjectsList().empty());

  // Deleting the unused set leaves the forced allocation with a live object.
  m.driver.reset();
  for (const auto& [name, object] : m.module.GetForcedAllocations()) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(W(object->GetName().Get()), std::wstring(GetParam()));
    EXPECT_NE(object->GetParentList(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ForcedObjectStays, ::testing::Values(L"Tool", L"Helper", L"Unused", L"Idle"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           return testcase::Name(info.param);
                         });

TEST(Optimize, ForcedStructureIsAllocatedWithWhatItContains) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kModule)) << m.Messages();
  m.module.AddForcedAllocation(CPlcIdent(L"Outer"));
  ASSERT_TRUE(m.Build(true)) << m.Messages();
  const Names order = m.AllocationOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_NE(std::find(order.begin(), order.end(), L"Used"), order.end());
  EXPECT_LT(std::find(order.begin(), order.end(), L"Inner"), std::find(order.begin(), order.end(), L"Outer"));
  for (const wchar_t* name : {L"Inner", L"Outer"}) EXPECT_NE(m.module.GetStructsList().FindByName(name), nullptr);
  EXPECT_EQ(m.module.GetStructsList().FindByName(L"Unused"), nullptr);
}

TEST(Optimize, WithoutForcedStructuresTheAllocationIsUnchanged) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kModule)) << m.Messages();
  m.module.AddForcedAllocation(CPlcIdent(L"Helper"));
  ASSERT_TRUE(m.Build(true)) << m.Messages();
  EXPECT_EQ(m.AllocationOrder(), (Names{L"Used"}));
  EXPECT_EQ(m.BuildOrder(), (Names{L"Main"}));
}

// A build set merged in from a library keeps that library's orders and
// program dependencies; the objects they list stay in the module.
TEST(Optimize, ObjectsListedByTheBuildSetStay) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kModule)) << m.Messages();
  CPlcObject* idle = m.module.GetProgramsList().FindByName(L"Idle");
  CPlcObject* tool = m.module.GetFunctionBlocksList().FindByName(L"Tool");
  CPlcObject* unusedType = m.module.GetStructsList().FindByName(L"Unused");
  CPlcObject* helper = m.module.GetFunctionsList().FindByName(L"Helper");
  ASSERT_TRUE(idle != nullptr && tool != nullptr && unusedType != nullptr && helper != nullptr);
  CPlcModuleBuildSet& set = m.module.AccessBuildSet();
  set.AccessPOUBuildOrder().AddTail(helper);
  set.AccessDataAllocationOrder().AddTail(unusedType);
  set.AddProgramDependency(idle, tool);
  ASSERT_TRUE(m.Build(true)) << m.Messages();

  // Only the structures that nothing refers to leave the module.
  Names unused;
  for (const CPlcObject* object : m.driver->GetUnusedObjectsList()) unused.push_back(W(object->GetName().Get()));
  std::sort(unused.begin(), unused.end());
  EXPECT_EQ(unused, (Names{L"Inner", L"Outer"}));
  for (CPlcObject* object : {idle, tool, unusedType, helper})
    EXPECT_EQ(ListOf(m.module, *object).FindByName(object->GetName()), object);

  m.driver.reset();
  const CPlcModuleBuildSet& built = m.module.GetBuildSet();
  EXPECT_EQ(m.BuildOrder(), (Names{L"Helper", L"Main"}));
  EXPECT_EQ(m.AllocationOrder(), (Names{L"Unused", L"Used"}));
  const CPlcObjList* dependencies = built.GetProgramDependencies(CPlcIdent(L"Idle"));
  ASSERT_NE(dependencies, nullptr);
  EXPECT_EQ(BuiltModule::Names(*dependencies), (Names{L"Tool"}));
}

}  // namespace
