#include "build/PlcIfDefParser.h"

#include <gtest/gtest.h>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// A module whose objects the conditions name. ON1..ON3 exist, OFF1..OFF3 do not.
class IfDefTest : public ::testing::Test {
 protected:
  IfDefTest() : module(L"Mod", PLCMODULE_STANDARD) {
    for (const wchar_t* name : {L"ON1", L"ON2", L"ON3"}) AddFunction(name);
  }

  CPlcFunction* AddFunction(const wchar_t* name, bool excluded = false, const wchar_t* condition = L"") {
    auto* f = new CPlcFunction();
    f->SetName(name);
    f->SetExcludeFromBuild(excluded);
    f->SetExcludeFromBuildIfNotDefString(condition);
    module.AccessFunctionsList().AddTail(f);
    return f;
  }
  CPlcVar* AddGlobal(const wchar_t* name, const wchar_t* condition) {
    auto* v = new CPlcVar();
    v->SetName(name);
    module.AccessGlobalVarsList().AddTail(v);
    // After joining: a variable takes its group's settings when it joins.
    v->SetExcludeFromBuildIfNotDefString(condition);
    return v;
  }

  // The return code; the value through result.
  IfDefRetCode Eval(const wchar_t* condition, bool& result) {
    CPlcModuleSymbols symbols(&module, false, false);
    CPlcIfDefParser parser;
    return parser.Eval(condition, symbols, result);
  }
  // The value of a condition that must evaluate.
  bool Value(const wchar_t* condition) {
    bool result = false;
    EXPECT_EQ(Eval(condition, result), IFDEF_OK) << condition;
    return result;
  }

  CPlcModule module;
};

}  // namespace

TEST_F(IfDefTest, EmptyConditionsAreTrue) {
  for (const wchar_t* condition : {static_cast<const wchar_t*>(nullptr), L"", L"  \t\r\n "}) {
    bool result = false;
    EXPECT_EQ(Eval(condition, result), IFDEF_OK);
    EXPECT_TRUE(result);
  }
}

TEST_F(IfDefTest, NamesAreTrueWhenAnObjectTakesPartInTheBuild) {
  AddFunction(L"EXCLUDED", true);
  auto* fb = new CPlcFunctionBlock();
  fb->SetName(L"BLOCK");
  module.AccessFunctionBlocksList().AddTail(fb);
  auto* prog = new CPlcProgram();
  prog->SetName(L"MAINPRG");
  module.AccessProgramsList().AddTail(prog);

  EXPECT_TRUE(Value(L"ON1"));
  EXPECT_TRUE(Value(L"on1"));  // identifiers compare without regard to case
  EXPECT_TRUE(Value(L"BLOCK"));
  EXPECT_FALSE(Value(L"OFF1"));
  EXPECT_TRUE(Value(L"NOT OFF1"));
  EXPECT_FALSE(Value(L"NOT ON1"));
  // Excluded from the build: false.
  EXPECT_FALSE(Value(L"EXCLUDED"));
  EXPECT_TRUE(Value(L"NOT EXCLUDED"));
  // Programs are not searched.
  EXPECT_FALSE(Value(L"MAINPRG"));
}

TEST_F(IfDefTest, ObjectConditionsAreFollowed) {
  AddGlobal(L"G", L"B");
  EXPECT_FALSE(Value(L"G"));
  AddFunction(L"B");
  EXPECT_TRUE(Value(L"G"));
  // A chain: H depends on G, which depends on B.
  AddGlobal(L"H", L"G AND ON1");
  EXPECT_TRUE(Value(L"H"));
  EXPECT_FALSE(Value(L"NOT H"));
  AddFunction(L"C", false, L"OFF1 OR NOT ON2");
  EXPECT_FALSE(Value(L"C"));
}

TEST_F(IfDefTest, ConditionsThatDependOnThemselves) {
  AddFunction(L"X", false, L"Y");
  AddFunction(L"Y", false, L"X");
  AddFunction(L"SELF", false, L"ON1 AND SELF");
  bool result = false;
  EXPECT_EQ(Eval(L"X", result), IFDEF_RECURSIVE);
  EXPECT_EQ(Eval(L"ON1 OR Y", result), IFDEF_RECURSIVE);
  EXPECT_EQ(Eval(L"SELF", result), IFDEF_RECURSIVE);
  // Two mentions of one object, and two ways to one object, are no recursion.
  AddFunction(L"D");
  AddFunction(L"P", false, L"D");
  AddFunction(L"Q", false, L"D AND D");
  AddFunction(L"TOP", false, L"P AND Q");
  EXPECT_TRUE(Value(L"TOP AND TOP"));
}

TEST_F(IfDefTest, PrecedenceAndAssociativity) {
  struct Case {
    const wchar_t* condition;
    bool expected;
  };
  // ON* are true, OFF* false.
  const Case cases[] = {
      // AND binds more strongly than OR.
      {L"OFF1 AND OFF2 OR ON1 AND OFF3", false},
      {L"ON1 AND ON2 OR OFF1 AND OFF2", true},
      {L"OFF1 AND ON1 OR ON2", true},    // (A AND B) OR C
      {L"ON1 AND OFF1 OR OFF2", false},
      {L"ON1 OR OFF1 AND OFF2", true},   // A OR (B AND C)
      {L"OFF1 OR ON1 AND OFF2", false},
      {L"OFF1 OR ON1 AND ON2", true},
      {L"OFF1 OR OFF2 OR ON1", true},
      {L"ON1 AND ON2 AND OFF1", false},
      {L"ON1 AND ON2 AND ON3", true},
      // Parentheses.
      {L"(ON1 OR OFF1) AND OFF2", false},
      {L"ON1 AND (OFF1 OR ON2)", true},
      {L"((ON1))", true},
      {L"NOT OFF1 AND (OFF2 OR (ON1 AND NOT OFF3))", true},
      // NOT applies to the name that follows it.
      {L"NOT ON1 AND ON2", false},
      {L"NOT OFF1 OR OFF2", true},
      {L"NOT OFF1 AND NOT OFF2", true},
      // Comments and line breaks are white space.
      {L"ON1 (* OFF1 *) AND /* AND OFF2 */ ON2", true},
      {L"ON1\r\nAND\tOFF1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.condition), c.expected) << c.condition;
}

TEST_F(IfDefTest, MalformedConditions) {
  AddFunction(L"BAD", false, L"ON1 AND");
  const wchar_t* conditions[] = {
      L"ON1 AND", L"AND", L"OR ON1", L"ON1 ON2", L"(ON1", L"ON1)", L"()", L"NOT", L"NOT (ON1)",
      L"ON1 AND NOT", L"ON1 AND (", L"(* open comment", L"ON1 AND ( )", L"BAD", L"ON1 AND BAD",
  };
  ProgramErrorCapture capture;
  for (const wchar_t* condition : conditions) {
    bool result = false;
    EXPECT_EQ(Eval(condition, result), IFDEF_MALFORMED) << condition;
  }
  // Bad input is no internal inconsistency.
  EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(IfDefTest, LongConditionsEvaluate) {
  CString condition = L"OFF1";
  for (int i = 0; i < 500; ++i) condition += (i % 2) ? L" OR OFF2" : L" AND ON1";
  EXPECT_FALSE(Value(condition.GetString()));
  condition += L" OR ON2";
  EXPECT_TRUE(Value(condition.GetString()));
}

// Long chains and shared sub-conditions are followed without repeating work.
TEST_F(IfDefTest, DeepAndSharedObjectConditions) {
  constexpr int kChain = 2000;
  for (int i = 0; i < kChain; ++i) {
    CString name, condition;
    name.Format(L"C%d", i);
    condition.Format(L"C%d", i + 1);
    AddFunction(name.GetString(), false, condition.GetString());
  }
  AddFunction(L"C2000", false, L"ON1");
  EXPECT_TRUE(Value(L"C0"));

  // Each level names the next twice: 2^40 paths, 40 objects.
  for (int i = 0; i < 40; ++i) {
    CString name, condition;
    name.Format(L"D%d", i);
    condition.Format(L"D%d AND NOT NOT_THERE AND D%d", i + 1, i + 1);
    AddFunction(name.GetString(), false, condition.GetString());
  }
  AddFunction(L"D40", false, L"OFF1");
  EXPECT_FALSE(Value(L"D0"));
  EXPECT_TRUE(Value(L"NOT D0 AND NOT D5"));

  // A cycle at the end of a long chain is still found.
  AddFunction(L"E0", false, L"C10 AND E1");
  AddFunction(L"E1", false, L"D3 OR E0");
  bool result = false;
  EXPECT_EQ(Eval(L"E0", result), IFDEF_RECURSIVE);
}
