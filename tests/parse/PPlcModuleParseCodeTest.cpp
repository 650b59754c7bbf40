// CPPlcModule::ParseCode: compiling a list of units into their IL code.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "build/PlcCode.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/ProgramError.h"

namespace {

std::wstring W(const CString& text) { return std::wstring(text.GetString()); }

template <class T>
T* AddUnit(CPlcObjList& list, const wchar_t* name, TYSOURCE language, const wchar_t* body) {
  auto* unit = new T();
  unit->SetName(name);
  unit->SetSourceType(language);
  unit->SetSourceCode(CString(body));
  list.AddTail(unit);
  return unit;
}

// Wires a parser to a module, a message sink and an error list. Members are destroyed in reverse
// order, so the parser goes before the objects whose addresses it was given; keep those declared
// ahead of it.
struct Compiler {
  CPlcModule module{L"TEST", PLCMODULE_STANDARD};
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule parser;
  CPlcObjList units{true, false, nullptr};

  Compiler() {
    parser.SetModule(&module);
    parser.SetMsgParser(&sink);
    parser.SetErrors(&errors);
    parser.SetStdOpList(&CPlcOperator::GetOperators());
    parser.SetProgramsList(&module.GetProgramsList());
  }
  CPlcProgram* Program(const wchar_t* name, const wchar_t* body, TYSOURCE language = TYSOURCE_IL) {
    // The unit stands in two lists: the programs of the module, which the parser is also given,
    // and units, which is what Compile works through.
    CPlcProgram* unit = AddUnit<CPlcProgram>(module.AccessProgramsList(), name, language, body);
    units.AddTail(unit);
    return unit;
  }
  bool Compile() { return parser.ParseCode(&units, nullptr); }
};

std::vector<std::wstring> Instructions(const CPlcProgram& unit) {
  std::vector<std::wstring> out;
  for (const CPlcObject* object : unit.GetCode().GetInstrList()) out.push_back(W(object->GetAsInstruction()->ToString()));
  return out;
}

TEST(ParseCode, EmptyListCompilesNothing) {
  Compiler c;
  EXPECT_TRUE(c.Compile());
  EXPECT_TRUE(c.parser.GetPouSourceTypeMap().empty());
}

// The two needs are shown in steps: first both are absent, then only the sink. A refused compile
// must not touch the unit, whose text would otherwise have gained its {SRC:P} line.
TEST(ParseCode, NeedsAModuleAndAMessageSink) {
  Compiler c;
  CPlcProgram* unit = c.Program(L"P", L"LD 1\n");
  CPPlcModule bare;
  EXPECT_FALSE(bare.ParseCode(&c.units, nullptr));
  bare.SetModule(&c.module);
  EXPECT_FALSE(bare.ParseCode(&c.units, nullptr));
  EXPECT_FALSE(unit->IsCompiled());
  EXPECT_EQ(W(unit->GetSourceCode()), L"LD 1\n");
}

TEST(ParseCode, ILBodyGetsItsSourcePragmaAndAFinalLineFeed) {
  Compiler c;
  CPlcProgram* unit = c.Program(L"P", L"LD 1\nST x");
  ASSERT_TRUE(c.Compile()) << c.errors.GetNextErrorString().GetString();
  // The line in front names the unit, and the line feed absent at the end is added. Text that
  // already ends in one gets no second, as the method body "LD 2\n" shows further down.
  EXPECT_EQ(W(unit->GetSourceCode()), L"{SRC:P}\nLD 1\nST x\n");
  EXPECT_TRUE(unit->IsCompiled());
  EXPECT_EQ(Instructions(*unit), (std::vector<std::wstring>{L"LD 1", L"ST x"}));
  EXPECT_EQ(unit->GetSrcType(), TYSOURCE_IL);
  EXPECT_EQ(c.parser.GetPouSourceTypeMap().at(CString(L"P")), TYSOURCE_IL);
}

TEST(ParseCode, InstructionPositionsRunOnFromUnitToUnit) {
  Compiler c;
  CPlcProgram* first = c.Program(L"A", L"LD 1\nST x\n");
  CPlcProgram* second = c.Program(L"B", L"LD 2\nST y\n");
  ASSERT_TRUE(c.Compile());
  // Positions start at 0 and count instructions across the whole list of units: A holds 0 and 1,
  // so B starts at 2.
  EXPECT_EQ(first->GetCode().GetInstrList().back()->GetAsInstruction()->GetPosition(), 1);
  EXPECT_EQ(second->GetCode().GetInstrList().front()->GetAsInstruction()->GetPosition(), 2);
}

TEST(ParseCode, BlockIsFollowedByItsMethods) {
  Compiler c;
  auto* block = AddUnit<CPlcFunctionBlock>(c.module.AccessFunctionBlocksList(), L"FB", TYSOURCE_IL, L"LD 1\n");
  for (const wchar_t* name : {L"M1", L"M2"}) {
    auto* method = new CPlcMethod(block);
    method->SetName(name);
    method->SetSourceType(TYSOURCE_IL);
    method->SetSourceCode(CString(L"LD 2\n"));
    ASSERT_TRUE(block->AddMethod(method));
  }
  // Only the block is listed. Its methods are reached through it and compiled right after it, in
  // the order they were added.
  c.units.AddTail(block);
  ASSERT_TRUE(c.Compile());
  const CPlcProgram* m1 = block->GetMethods().front()->GetAsPOU();
  const CPlcProgram* m2 = block->GetMethods().back()->GetAsPOU();
  EXPECT_TRUE(block->IsCompiled());
  EXPECT_TRUE(m1->IsCompiled());
  EXPECT_TRUE(m2->IsCompiled());
  // One compile context: block, then M1, then M2.
  EXPECT_EQ(block->GetCode().GetInstrList().front()->GetAsInstruction()->GetPosition(), 0);
  EXPECT_EQ(m1->GetCode().GetInstrList().front()->GetAsInstruction()->GetPosition(), 1);
  EXPECT_EQ(m2->GetCode().GetInstrList().front()->GetAsInstruction()->GetPosition(), 2);
  // The source line of a method carries the name of its block in front of its own.
  EXPECT_EQ(W(m1->GetSourceCode()), L"{SRC:FB.M1}\nLD 2\n");
}

TEST(ParseCode, SkippedUnitsKeepNoCodeAndAreNoError) {
  Compiler c;
  CPlcProgram* binary = c.Program(L"Bin", L"", TYSOURCE_BINARY);
  CPlcProgram* embedded = c.Program(L"Emb", L"", TYSOURCE_EMBEDDED);
  auto* internal = AddUnit<CPlcFunction>(c.module.AccessFunctionsList(), L"Internal", TYSOURCE_IL, L"LD 1\n");
  internal->SetCodeGenInternal(true);
  c.units.AddTail(internal);
  ASSERT_TRUE(c.Compile());
  const std::vector<const CPlcProgram*> skipped{binary, embedded, internal};
  for (const CPlcProgram* unit : skipped) {
    EXPECT_FALSE(unit->IsCompiled());
    EXPECT_TRUE(unit->GetCode().IsEmpty());
  }
  // A skipped unit keeps its text as it was, without a {SRC:...} line.
  EXPECT_EQ(W(internal->GetSourceCode()), L"LD 1\n");
  EXPECT_TRUE(c.errors.Empty());
}

TEST(ParseCode, CompiledProgramsAreSkippedOnlyWhenAsked) {
  Compiler c;
  CPlcProgram* unit = c.Program(L"P", L"LD 1\n");
  ASSERT_TRUE(c.Compile());
  // With the flag set, P counts as done: the compile succeeds and the code stays at one
  // instruction. Without it the same unit is refused, and its code is again left alone.
  c.parser.bSkipCompiledPrograms = true;
  EXPECT_TRUE(c.Compile());
  EXPECT_EQ(unit->GetCode().GetInstrList().GetCount(), 1);
  // Compiling a unit that has code again is an internal error.
  c.parser.bSkipCompiledPrograms = false;
  ProgramErrorCapture internal;
  EXPECT_FALSE(c.Compile());
  EXPECT_EQ(internal.Records().size(), 1u);
  EXPECT_EQ(unit->GetCode().GetInstrList().GetCount(), 1);
}

TEST(ParseCode, EncodedBodyIsOverwrittenBeforeItIsReplaced) {
  Compiler c;
  CPlcProgram* unit = c.Program(L"Secret", L"LD 42\nST x\n");
  unit->SetEncoded(true, nullptr, nullptr);
  std::vector<bool> allWiped;
  // Each call must show at least one byte and nothing but 0xEE. Starting from count > 0 keeps an
  // empty buffer from passing as wiped.
  CPlcProgram::SetWipeObserverForTest([&allWiped](const unsigned char* bytes, std::size_t count) {
    bool wiped = count > 0;
    for (std::size_t i = 0; i < count; ++i) wiped = wiped && bytes[i] == 0xEE;
    allWiped.push_back(wiped);
  });
  const bool compiled = c.Compile();
  // The observer is taken off before the first ASSERT, which may leave the function: it holds a
  // reference to allWiped and would otherwise outlive it.
  CPlcProgram::SetWipeObserverForTest(nullptr);
  ASSERT_TRUE(compiled);
  ASSERT_FALSE(allWiped.empty());
  for (bool wiped : allWiped) EXPECT_TRUE(wiped);
  EXPECT_EQ(W(unit->GetSourceCode()), L"{SRC:Secret}\nLD 42\nST x\n");
}

TEST(ParseCode, SyntaxErrorStopsTheCompile) {
  Compiler c;
  CPlcProgram* bad = c.Program(L"Bad", L"LD 1\n: :\n");
  CPlcProgram* next = c.Program(L"Next", L"LD 1\n");
  EXPECT_FALSE(c.Compile());
  EXPECT_EQ(c.errors.NumErrors(), 1);
  EXPECT_EQ(c.errors.begin()->letter, L'C');
  EXPECT_FALSE(bad->IsCompiled());
  // The units after the failing one are not touched.
  EXPECT_FALSE(next->IsCompiled());
  EXPECT_EQ(W(next->GetSourceCode()), L"LD 1\n");
}

TEST(ParseCode, CancellationStopsAtTheNextUnitWithoutMessage) {
  Compiler c;
  CPlcProgram* unit = c.Program(L"P", L"LD 1\n");
  CAsyncState host;
  c.parser.GetAsyncState().Connect(host);
  // The break is requested before the compile begins, so even the first unit is left alone.
  // Cancelling returns false just as an error does, but the empty error list tells the two apart.
  host.RequestBreak();
  EXPECT_FALSE(c.Compile());
  EXPECT_FALSE(unit->IsCompiled());
  EXPECT_TRUE(c.errors.Empty());
}

TEST(ParseCode, MissingInstructionLinesFollowTheLastLineSeen) {
  CPlcObjList list(false, false, nullptr);
  // A 0 is a line not known. It becomes the last known line plus one, counted from 0 at the start:
  // the first two give 1, and those after 12 give 13. Filled-in lines do not count on, so the last
  // is 13 and not 14.
  for (int line : {0, 0, 12, 0, 0}) {
    auto* instr = new CPlcInstr();
    instr->AccessSourceRef().m_nSrcLine = line;
    list.AddTail(instr);
  }
  CPPlcModule::AdjustInstrSourceLines(&list);
  std::vector<int> lines;
  for (const CPlcObject* object : list) lines.push_back(object->GetSourceRef().m_nSrcLine);
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 12, 13, 13}));
  // There is no list to fill here; the call just has to return.
  CPPlcModule::AdjustInstrSourceLines(nullptr);
}

}  // namespace

namespace {

TEST(ParseCode, DirectAddressesBecomeVariablesOfTheUnit) {
  Compiler c;
  CPlcProgram* unit = c.Program(L"P", L"LD %IX0.0\nST %QX0.1\nLD %IX0.0\n");
  ASSERT_TRUE(c.Compile()) << c.errors.GetNextErrorString().GetString();
  EXPECT_EQ(unit->GetCode().GetInstrList().GetCount(), 3);
  // Three instructions use two addresses: %IX0.0 occurs twice but gives one variable, which is
  // found under the address itself as its name.
  EXPECT_EQ(unit->GetDirectVarList().GetCount(), 2);
  EXPECT_NE(unit->GetDirectVarList().FindByName(L"%IX0.0"), nullptr);
}

}  // namespace
