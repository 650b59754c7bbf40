// The unit phase on several threads (CPlcModulePreprocessor::SetThreadCount)
// leaves the module as one thread does: the same build order, the same code
// in every unit, instruction numbers and label targets included, the same
// messages in the same order, the same source types and the same leaf
// functions.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuildTestSupport.h"
#include "build/PlcCode.h"
#include "core/PlcFunction.h"

namespace {

std::wstring Fixture(const std::string& name) {
  std::ifstream in(std::string(RK_TEST_DATA_DIR) + "/build-threads/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  return std::wstring(bytes.begin(), bytes.end());  // the fixtures are ASCII
}

// What a build leaves that the threads must not change.
struct Outcome {
  bool built = false;
  std::vector<std::wstring> order;
  std::vector<std::wstring> code;       // per unit of the order: IL text, then the source
  std::vector<std::int32_t> positions;  // every instruction's number and label target, unit by unit
  std::vector<std::wstring> messages;
  std::vector<std::wstring> sourceTypes;
  std::vector<std::wstring> leaves;  // the functions that call no other unit
};

Outcome BuildOn(const std::wstring& text, int threads, bool programsVisible = false) {
  BuiltModule built;
  built.env.bProgramsVisible = programsVisible;
  Outcome outcome;
  if (!built.Load(text.c_str())) {
    ADD_FAILURE() << built.Messages();
    return outcome;
  }
  built.driver = std::make_unique<CPlcModulePreprocessor>(&built.module, &built.errors,
                                                          &CPlcOperator::GetOperators(), built.env, built.files);
  built.driver->SetThreadCount(threads);
  outcome.built = built.driver->Execute(false);
  outcome.order = built.BuildOrder();
  for (const PLCERRREC& record : built.errors) outcome.messages.push_back(record.GetText());
  for (const auto& [name, type] : *built.driver->GetPouSourceTypeMap())
    outcome.sourceTypes.push_back(std::wstring(name.GetString()) + L"=" + std::to_wstring(type));
  for (const CPlcObjList* list : {&built.module.GetProgramsList(), &built.module.GetFunctionBlocksList(),
                                  &built.module.GetFunctionsList()}) {
    for (CPlcObject* object : *list) {
      CPlcProgram* unit = object->GetAsPOU();
      if (unit == nullptr || !unit->IsCompiled()) continue;
      outcome.code.push_back(unit->GetName().Get().GetString());
      outcome.code.push_back(unit->GetCode().ToString().GetString());
      outcome.code.push_back(unit->GetSourceCode().GetString());
      for (const CPlcObject* instr : unit->GetCode().GetInstrList())
        outcome.positions.push_back(static_cast<const CPlcInstr*>(instr)->GetPosition());
      for (const CPlcObject* label : unit->GetCode().GetLabelList())
        outcome.positions.push_back(static_cast<const CPlcLabel*>(label)->GetTarget());
      if (const CPlcFunction* function = unit->GetAsFunction(); function != nullptr && function->IsLeaf())
        outcome.leaves.push_back(unit->GetName().Get().GetString());
    }
  }
  return outcome;
}

TEST(UnitPhaseThreads, ModulesBuildOnSeveralThreadsAsOnOne) {
  // passes.st builds; errors.st fails in its first pass; dependencies.st
  // builds with the messages, root blocks and leaf flags that collecting
  // the dependencies of a pass of several units leaves.
  for (const char* fixture : {"passes.st", "errors.st", "dependencies.st"}) {
    SCOPED_TRACE(fixture);
    const std::wstring text = Fixture(fixture);
    ASSERT_FALSE(text.empty());
    const Outcome one = BuildOn(text, 1);
    for (const int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      const Outcome more = BuildOn(text, threads);
      EXPECT_EQ(more.built, one.built);
      EXPECT_EQ(more.order, one.order);
      EXPECT_EQ(more.messages, one.messages);
      // After a pass that failed, the units of the pass after the failing
      // one may be compiled as well on several threads.
      if (!one.built) continue;
      EXPECT_EQ(more.code, one.code);
      EXPECT_EQ(more.positions, one.positions);
      EXPECT_EQ(more.sourceTypes, one.sourceTypes);
      EXPECT_EQ(more.leaves, one.leaves);
    }
  }
}

bool Compiled(const Outcome& outcome, const std::wstring& unit) {
  for (std::size_t i = 0; i + 2 < outcome.code.size(); i += 3)
    if (outcome.code[i] == unit) return true;
  return false;
}

TEST(UnitPhaseThreads, BlocksCompiledAheadOfTheirPassLeaveWhatTheirPassLeaves) {
  // While a pass of one program compiles, the other threads compile the
  // blocks it calls. The build still compiles no unit that one thread does
  // not, and merges the blocks in the order of their pass: ahead.st builds,
  // ahead-errors.st fails at the block its pass lists first, and in
  // ahead-task-call.st the dependencies of Helper end at its call of Main,
  // also where that call is nested and a block call follows it at the top
  // level (ahead-nested-task-call.st), which the ST parse does not tell.
  struct Case {
    const char* fixture;
    bool programsVisible;
    bool builds;
    const wchar_t* message;      // a text in the messages of every build, or null
    const wchar_t* compiled;     // a unit every build compiles
    const wchar_t* notCompiled;  // a unit none compiles, or null
  };
  const Case cases[] = {
      {"ahead.st", false, true, nullptr, L"Counter", L"Lamp"},
      {"ahead-errors.st", false, false, L"BAD2", L"Bad2", nullptr},
      {"ahead-task-call.st", true, true, L"16397", L"Before", L"After"},
      {"ahead-nested-task-call.st", true, true, L"16397", L"Before", L"After"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::wstring text = Fixture(c.fixture);
    ASSERT_FALSE(text.empty());
    const Outcome one = BuildOn(text, 1, c.programsVisible);
    EXPECT_EQ(one.built, c.builds);
    if (c.message != nullptr) {
      ASSERT_EQ(one.messages.size(), 1u);
      EXPECT_NE(one.messages[0].find(c.message), std::wstring::npos) << one.messages[0];
    }
    for (const int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      const Outcome more = BuildOn(text, threads, c.programsVisible);
      EXPECT_EQ(more.built, one.built);
      EXPECT_EQ(more.order, one.order);
      EXPECT_EQ(more.messages, one.messages);
      if (c.notCompiled != nullptr) {
        EXPECT_FALSE(Compiled(more, c.notCompiled));
      }
      if (!one.built) continue;
      EXPECT_TRUE(Compiled(more, c.compiled));
      EXPECT_EQ(more.code, one.code);
      EXPECT_EQ(more.positions, one.positions);
      EXPECT_EQ(more.sourceTypes, one.sourceTypes);
      EXPECT_EQ(more.leaves, one.leaves);
    }
  }
}

TEST(UnitPhaseThreads, ThreadCountBelowOneCountsAsOne) {
  BuiltModule built;
  built.driver = std::make_unique<CPlcModulePreprocessor>(&built.module, &built.errors,
                                                          &CPlcOperator::GetOperators(), built.env, built.files);
  EXPECT_EQ(built.driver->GetThreadCount(), 1);
  built.driver->SetThreadCount(0);
  EXPECT_EQ(built.driver->GetThreadCount(), 1);
  built.driver->SetThreadCount(-3);
  EXPECT_EQ(built.driver->GetThreadCount(), 1);
  built.driver->SetThreadCount(6);
  EXPECT_EQ(built.driver->GetThreadCount(), 6);
}

}  // namespace
