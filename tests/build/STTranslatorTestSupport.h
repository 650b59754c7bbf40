/*
 * Builds a small module in memory and runs ST bodies through the translator, so that a test needs
 * just a body and its expectation. The fixture fills the module first and lays the symbols over
 * it; a translation then sets the unit's context and source, clears the errors and leaves its IL
 * in a shared string. Free helpers make variables and reduce IL text or error records to plain
 * strings that are easy to compare.
 */
#pragma once
// A module with a program Main, a function block FB and a few functions,
// and a translator over it, for the tests of the ST translator.

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "parse/PPlcSTCode.h"
#include "types/PlcVar.h"

namespace sttest {

// Opens the inherited flow computation to tests, which can then look at the statement tree itself
// instead of at IL text.
class FlowTranslator : public CPlcSTPreprocess {
 public:
  using CPlcSTPreprocess::CPlcSTPreprocess;
  using CPlcSTPreprocess::ComputeIfNextLines;

  // Parses a body and computes the next lines of its tree, without IL.
  bool Flow(CPlcProgram* unit, CPlcModuleSymbols* symbols, CPlcSTObjList& statements) {
    // The statements go into the caller's list, so the tree can still be examined after this local
    // parser is gone.
    CPPlcSTCode parser(false, false);
    parser.SetStatementList(&statements);
    if (!parser.ParseCode(unit->GetSourceCode().GetString(), unit, symbols)) return false;
    // PreProcess is bypassed here, so the unit is set by hand before the inherited steps run.
    // Linking comes before the flow graph is computed.
    pUnit = unit;
    LinkStatements(statements, nullptr);
    ComputeControlFlowGraph(statements);
    return true;
  }
};

// The caller receives a bare pointer and has to hand it to a unit or a list.
inline CPlcVar* NewVar(const wchar_t* name, const wchar_t* type, CLASSVAR cls = CLASSVAR_LOCAL) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

// The instructions of an IL text, one per line as "OP operand": no
// comments, pragmas, labels' indentation or header.
inline std::vector<std::wstring> Instructions(const CString& il) {
  std::vector<std::wstring> out;
  std::wstring text = il.str();
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find(L'\n', from);
    // The last line may lack a line feed; it then ends with the text, and the loop stops after it.
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(from, end - from);
    from = end + 1;
    const std::size_t pragma = line.find(L"\t{");
    if (pragma != std::wstring::npos) line.erase(pragma);
    const std::size_t start = line.find_first_not_of(L'\t');
    // Covers empty lines as well as lines made of tabs alone.
    if (start == std::wstring::npos) continue;
    line.erase(0, start);
    if (line.rfind(L"(*", 0) == 0 || line.rfind(L"{SRC:", 0) == 0) continue;
    std::wstring joined;
    bool gap = false;
    for (wchar_t c : line) {
      if (c == L'\t') {
        gap = true;
        continue;
      }
      // A run of tabs becomes one space, written when the next character arrives, so tabs at the
      // end of a line leave nothing behind.
      if (gap && !joined.empty()) joined += L' ';
      gap = false;
      joined += c;
    }
    out.push_back(joined);
  }
  return out;
}

class STTranslatorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = new CPlcProgram();
    main_->SetName(L"Main");
    ASSERT_TRUE(module_.AccessProgramsList().AddTail(main_));
    block_ = new CPlcFunctionBlock();
    block_->SetName(L"FB");
    ASSERT_TRUE(module_.AccessFunctionBlocksList().AddTail(block_));
    // The cast gives both list entries the same pointer type, which the braced list needs. Both
    // units get the same names, so a body can be moved from one to the other; arr exists in Main
    // alone.
    for (CPlcProgram* unit : {main_, static_cast<CPlcProgram*>(block_)})
      for (const wchar_t* name : {L"a", L"b", L"c", L"x", L"y", L"i", L"k"}) unit->AddVar(NewVar(name, L"INT"));
    main_->AddVar(NewVar(L"arr", L"INT"));

    auto* f = new CPlcFunction();  // one INT input, INT result
    f->SetName(L"F");
    f->AccessResultVar().GetType().SetType(L"INT");
    f->AddVar(NewVar(L"IN1", L"INT", CLASSVAR_INPUT));
    ASSERT_TRUE(module_.AccessFunctionsList().AddTail(f));
    auto* g = new CPlcFunction();  // two INT inputs
    g->SetName(L"G");
    g->AccessResultVar().GetType().SetType(L"INT");
    g->AddVar(NewVar(L"IN1", L"INT", CLASSVAR_INPUT));
    g->AddVar(NewVar(L"IN2", L"INT", CLASSVAR_INPUT));
    ASSERT_TRUE(module_.AccessFunctionsList().AddTail(g));
    auto* v = new CPlcFunction();  // no result
    v->SetName(L"V");
    v->SetVoid();
    v->AddVar(NewVar(L"IN1", L"INT", CLASSVAR_INPUT));
    ASSERT_TRUE(module_.AccessFunctionsList().AddTail(v));
    symbols_ = std::make_unique<CPlcModuleSymbols>(&module_, false, false);
  }

  // Without a unit the body goes into Main. The IL is left in il_ and the messages in errors_.
  bool Translate(const wchar_t* body, CPlcProgram* unit = nullptr) {
    if (!unit) unit = main_;
    EXPECT_TRUE(symbols_->SetPlcObjectContext(unit));
    unit->SetSourceCode(body);
    errors_.Reset();
    return translator_.PreProcess(unit, &il_, symbols_.get(), false);
  }

  // Needs at least one recorded message, since it dereferences the first position unchecked.
  const PLCERRREC& First() const { return *errors_.begin(); }

  CPlcModule module_{L"M1", PLCMODULE_STANDARD};
  CPlcProgram* main_ = nullptr;
  CPlcFunctionBlock* block_ = nullptr;
  // Declared after the module it points to, so it is destroyed before it.
  std::unique_ptr<CPlcModuleSymbols> symbols_;
  CPlcErrors errors_;
  FlowTranslator translator_{&errors_, false, false};
  CString il_;
};

using Lines = std::vector<std::wstring>;

// A record without a parameter gives an empty string, so tests can compare without a null check.
inline std::wstring Param(const PLCERRREC& record) { return record.param1 ? record.param1->str() : std::wstring(); }

}  // namespace sttest
