/*
 * Runs short ST bodies through CPlcSTSourceMap and compares the variable occurrences listed per
 * source row with hand-counted columns. The fixture builds a small module and its symbols; a test
 * hands a body to Process, which stores it in a unit and fills map_, and reads the result back
 * through Line or AllNames. Rows and columns count from zero. One map_ serves repeated runs within
 * a test, so a new run has to replace what the last one left.
 */
#include "build/PlcSTSourceMap.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "build/PlcMacro.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "parse/STGrammar.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

std::string Narrow(const wchar_t* text) { return WideToUtf8(text, std::wcslen(text)); }

// One occurrence as the tests write it.
struct Occurrence {
  std::wstring name;
  // Columns with begin included and end excluded: count at the start of a row is 0..5.
  int begin;
  int end;
  bool operator==(const Occurrence&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Occurrence& o) {
  return out << Narrow(o.name.c_str()) << " (" << o.begin << ".." << o.end << ")";
}

CPlcVar* NewVar(const wchar_t* name, const wchar_t* type, CLASSVAR cls = CLASSVAR_LOCAL) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

// Counter is the default unit of Process, Worker is the type of its timer instance, and gTotal
// belongs to the module, so its name is expected without an instance path.
class STSourceMapTest : public ::testing::Test {
 protected:
  STSourceMapTest() {
    CPlcIdent::SetCaseSensitivity(false);
    block_ = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"Counter");
    block_->SetSourceType(TYSOURCE_ST);
    for (const wchar_t* name : {L"count", L"step", L"i", L"j", L"x", L"s"}) block_->AddVar(NewVar(name, L"INT"));
    CPlcVar* a = NewVar(L"a", L"INT");
    for (int d = 0; d < 2; ++d) {
      a->GetDims()[d].SetMinIndex(0, false);
      a->GetDims()[d].SetMaxIndex(3, false);
    }
    block_->AddVar(a);
    block_->AddVar(NewVar(L"timer", L"Worker"));

    worker_ = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"Worker");
    worker_->AddVar(NewVar(L"in1", L"INT", CLASSVAR_INPUT));
    worker_->AddVar(NewVar(L"out1", L"INT", CLASSVAR_OUTPUT));

    module_.AccessGlobalVarsList().AddTail(NewVar(L"gTotal", L"INT"));
    // Built once the blocks, their variables and the global are in the module; macros and charts
    // that tests add later are used through this same object.
    symbols_ = std::make_unique<CPlcModuleSymbols>(&module_, false, false);
  }
  ~STSourceMapTest() override {
    // These settings are global, so a value left behind by one test would reach the next.
    CPlcIdent::SetCaseSensitivity(false);
    s_isExtendedST = false;
    s_bSTKeywordsNoCase = true;
  }

  template <class T>
  T* Add(CPlcObjList& list, const wchar_t* name) {
    T* object = new T();
    object->SetName(name);
    EXPECT_TRUE(list.AddTail(object));
    return object;
  }

  // Parameters match call arguments by position: SET2(count, step) with X and Y turns X := Y; into
  // count := step;. The macro joins the module once ProcessMacro has succeeded.
  void AddMacro(const wchar_t* name, std::initializer_list<const wchar_t*> params, const wchar_t* body) {
    auto* macro = new CPlcMacro();
    macro->SetName(name);
    macro->SetSourceType(TYSOURCE_ST);
    macro->SetSourceText(body);
    for (const wchar_t* p : params) {
      auto* var = new CPlcVar();
      var->SetOwner(macro);
      var->SetName(p);
      macro->GetParameters().AddTail(var);
    }
    ASSERT_TRUE(macro->ProcessMacro());
    module_.AccessMacrosList().AddTail(macro);
  }

  bool Process(const wchar_t* body, const wchar_t* path = L"", CPlcProgram* unit = nullptr) {
    // No unit means Counter, so a test for a missing unit has to call ProcessSource itself.
    if (unit == nullptr) unit = block_;
    unit->SetSourceCode(body);
    return map_.ProcessSource(unit, symbols_.get(), false, path);
  }

  // The occurrences of a line; empty when the line has no list.
  std::vector<Occurrence> Line(unsigned long row) const {
    std::vector<Occurrence> out;
    const CPlcSTSourceMap::VarList* list = map_.GetVarListFromSourceLine(row);
    if (list == nullptr) return out;
    for (const CSTSourceVarInfo& info : *list) {
      EXPECT_EQ(info.GetRow(), row);
      out.push_back({info.GetName().str(), info.GetPosition().begin, info.GetPosition().end});
    }
    return out;
  }

  // The names of every occurrence, line by line in map order.
  std::vector<std::wstring> AllNames() const {
    std::vector<std::wstring> out;
    // For a body of one line this is the order in which its statements were walked.
    for (const auto& [row, list] : map_)
      for (const CSTSourceVarInfo& info : list) out.push_back(info.GetName().str());
    return out;
  }

  // Declared before symbols_, which is given its address: members are destroyed in reverse order,
  // so the module outlives the symbols.
  CPlcModule module_{L"M1", PLCMODULE_STANDARD};
  CPlcFunctionBlock* block_ = nullptr;
  CPlcFunctionBlock* worker_ = nullptr;
  std::unique_ptr<CPlcModuleSymbols> symbols_;
  CPlcSTSourceMap map_;
};

using Names = std::vector<std::wstring>;

// An assignment lists its target first, then the operands from left to right, and a variable used
// twice gets two entries. The path goes in front of the block's own variables, also inside index
// text, but not in front of gTotal.
TEST_F(STSourceMapTest, RecordsTheOperandsOfEachLineWithRangesAndInstanceNames) {
  ASSERT_TRUE(Process(
      L"count := count + step;\n"
      L"gTotal := count * 2;\n"
      L"    a[i, j] := 0;\n"
      L"CASE count OF MAXSTEP: step := 0; END_CASE;\n"
      L"RETURN;",
      L"Main.Inst"));
  EXPECT_EQ(Line(0), (std::vector<Occurrence>{
                         {L"Main.Inst.count", 0, 5}, {L"Main.Inst.count", 9, 14}, {L"Main.Inst.step", 17, 21}}));
  EXPECT_EQ(Line(1), (std::vector<Occurrence>{{L"gTotal", 0, 6}, {L"Main.Inst.count", 10, 15}}));
  // The indexes come first; the access itself then covers its closing bracket.
  EXPECT_EQ(Line(2), (std::vector<Occurrence>{{L"Main.Inst.i", 6, 7},
                                              {L"Main.Inst.j", 9, 10},
                                              {L"Main.Inst.a[Main.Inst.i,Main.Inst.j]", 10, 11}}));
  // The selector and the branch are walked, the case value is not.
  EXPECT_EQ(Line(3), (std::vector<Occurrence>{{L"Main.Inst.count", 5, 10}, {L"Main.Inst.step", 23, 27}}));
  // RETURN names no variable, so its row has no list at all, and size() counts four rows, not
  // five.
  EXPECT_EQ(map_.GetVarListFromSourceLine(4), nullptr);
  EXPECT_EQ(map_.size(), 4u);

  std::vector<unsigned long> rows;
  for (const auto& entry : map_) rows.push_back(entry.first);
  EXPECT_EQ(rows, (std::vector<unsigned long>{0, 1, 2, 3}));
}

// The name is rebuilt without the blank after the comma, and the literal index 2 gets no entry.
// The closing bracket stands at column 11, hence 11..12.
TEST_F(STSourceMapTest, WithoutAnInstancePathNamesAreMarkedNowhere) {
  ASSERT_TRUE(Process(L"x := a[i, 2] + gTotal;"));
  EXPECT_EQ(Line(0), (std::vector<Occurrence>{{L"x", 0, 1}, {L"i", 7, 8}, {L"a[i,2]", 11, 12}, {L"gTotal", 15, 21}}));
}

// An access belongs to the row of its closing bracket: a[i,j] opens on row 0 but is listed on row
// 1. A tab counts as one column, so with the tab at column 8 the following i is 9..10.
TEST_F(STSourceMapTest, IndexesOfAnAccessOverTwoLinesStandOnTheirOwnLines) {
  ASSERT_TRUE(Process(L"x := a[i,\n j] + a[\ti ];"));
  EXPECT_EQ(Line(0), (std::vector<Occurrence>{{L"x", 0, 1}, {L"i", 7, 8}}));
  EXPECT_EQ(Line(1), (std::vector<Occurrence>{{L"j", 1, 2}, {L"a[i,j]", 2, 3}, {L"i", 9, 10}, {L"a[i]", 11, 12}}));
}

TEST_F(STSourceMapTest, WalksEveryStatementKindInOrder) {
  struct Case {
    const wchar_t* body;
    Names names;
  };
  // A loop condition comes before the loop body, even for REPEAT, where it is written last: i and
  // j of UNTIL precede the two i of the assignment. The instance timer and the parameter names in1
  // and out1 are not listed.
  const Case cases[] = {
      {L"IF count > 0 THEN x := 1; ELSIF step THEN x := i; ELSE s := j; END_IF;",
       {L"count", L"x", L"step", L"x", L"i", L"s", L"j"}},
      {L"FOR i := count TO j BY step DO x := i; END_FOR;", {L"i", L"count", L"j", L"step", L"x", L"i"}},
      {L"WHILE i < j DO i := i + 1; END_WHILE;", {L"i", L"j", L"i", L"i"}},
      {L"REPEAT i := i + 1; UNTIL i > j END_REPEAT;", {L"i", L"j", L"i", L"i"}},
      {L"WAITING count > step DO x := 1; END_WAITING;", {L"count", L"step", L"x"}},
      // Parameters: the value of an input, the receiver of an output.
      {L"timer(in1 := count + 1, out1 => x);", {L"count", L"x"}},
      {L"CASE s OF 1: x := i; 2, 3: x := j; ELSE x := 0; END_CASE;", {L"s", L"x", L"i", L"x", L"j", L"x"}},
      // A string with brackets names nothing; a computed index gives its operands.
      {L"s := 'a[i]';", {L"s"}},
      {L"a[i + 1, j] := 0;", {L"i", L"j"}},
      {L"EXIT; RETURN;", {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Process(c.body)) << Narrow(c.body);
    EXPECT_EQ(AllNames(), c.names) << Narrow(c.body);
  }
}

TEST_F(STSourceMapTest, SameVariableTwiceAndRowsAcrossLines) {
  ASSERT_TRUE(Process(L"\n\nx := x\n  + y2;", L"P"));
  EXPECT_EQ(map_.size(), 2u);
  EXPECT_EQ(Line(2), (std::vector<Occurrence>{{L"P.x", 0, 1}, {L"P.x", 5, 6}}));
  // y2 is no variable of the block: it stays as written.
  EXPECT_EQ(Line(3), (std::vector<Occurrence>{{L"y2", 4, 6}}));
}

// The action declares no v itself. The name is found through its owner, and that depends on the
// owner's source type, which the second half changes.
TEST_F(STSourceMapTest, ChartActionSeesTheChartsVariables) {
  auto* chart = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"Chart");
  chart->SetSourceType(TYSOURCE_SFC);
  chart->AddVar(NewVar(L"v", L"BOOL"));
  CPlcProgram action;
  action.SetName(L"Act");
  action.SetSourceType(TYSOURCE_ST);
  action.SetOwner(chart);
  ASSERT_TRUE(Process(L"v := NOT v;", L"P.Chart", &action));
  EXPECT_EQ(Line(0), (std::vector<Occurrence>{{L"P.Chart.v", 0, 1}, {L"P.Chart.v", 9, 10}}));

  // An ST owner does not lend its variables.
  chart->SetSourceType(TYSOURCE_ST);
  ASSERT_TRUE(Process(L"v := NOT v;", L"P.Chart", &action));
  EXPECT_EQ(AllNames(), (Names{L"v", L"v"}));
}

TEST_F(STSourceMapTest, SyntaxErrorAndReuseLeaveOnlyTheLastUnit) {
  ASSERT_TRUE(Process(L"count := 1;\nstep := 2;"));
  EXPECT_EQ(map_.size(), 2u);
  // A failed run also empties the map, so neither row of the earlier body survives.
  EXPECT_FALSE(Process(L"x := ;"));
  EXPECT_EQ(map_.size(), 0u);
  EXPECT_EQ(map_.begin(), map_.end());

  ASSERT_TRUE(Process(L"count := 1;\nstep := 2;"));
  ASSERT_TRUE(Process(L"x := i;"));
  EXPECT_EQ(map_.size(), 1u);
  EXPECT_EQ(AllNames(), (Names{L"x", L"i"}));

  // A copy keeps the occurrences.
  const CPlcSTSourceMap copy = map_;
  // map_ now holds s alone, while the copy must still show x and i.
  ASSERT_TRUE(Process(L"s := 1;"));
  ASSERT_NE(copy.GetVarListFromSourceLine(0), nullptr);
  EXPECT_EQ(copy.GetVarListFromSourceLine(0)->GetCount(), 2);
}

TEST_F(STSourceMapTest, MacroBodiesCountOnTheLineOfTheirCall) {
  AddMacro(L"SET2", {L"X", L"Y"}, L"X := Y;");
  // The call spans two lines; the line after it is the user's line 2 but the
  // expanded text's line 1, and its range counts on that line.
  ASSERT_TRUE(Process(L"SET2(count,\n step)\nstep := i;"));
  // Ranges count in the expanded text: " $$INITMACRO$0 count := step; $$ENDMACRO$1 ".
  EXPECT_EQ(Line(0), (std::vector<Occurrence>{{L"count", 15, 20}, {L"step", 24, 28}}));
  // The argument step was written on row 1 but is listed on row 0, where the call starts. Row 1
  // stays without a list, and the next statement keeps row 2.
  EXPECT_EQ(map_.GetVarListFromSourceLine(1), nullptr);
  EXPECT_EQ(Line(2), (std::vector<Occurrence>{{L"step", 0, 4}, {L"i", 8, 9}}));
  // The macro expansion worked on a copy.
  EXPECT_STREQ(block_->GetSourceCode().GetString(), L"SET2(count,\n step)\nstep := i;");
}

// WAITING must parse although the switch starts as false, and the switch must read false again
// afterwards. In the same way the run works on Counter while the symbols point at Worker, and has
// to leave them at Worker.
TEST_F(STSourceMapTest, LeavesTheGrammarSwitchesAndTheScopeAsTheyWere) {
  s_isExtendedST = false;
  ASSERT_TRUE(symbols_->SetPlcObjectContext(worker_));
  ASSERT_TRUE(Process(L"WAITING x DO x := 1; END_WAITING;"));
  EXPECT_FALSE(s_isExtendedST);
  EXPECT_EQ(symbols_->GetCurrentObject(), worker_);
}

// Each null argument reports one program error and returns false, hence a count of two.
TEST_F(STSourceMapTest, MissingUnitOrSymbolsIsAnInternalError) {
  ProgramErrorCapture capture;
  EXPECT_FALSE(map_.ProcessSource(nullptr, symbols_.get(), false, L""));
  block_->SetSourceCode(L"x := 1;");
  EXPECT_FALSE(map_.ProcessSource(block_, nullptr, false, L""));
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(map_.size(), 0u);
}

}  // namespace
