// The unit phase of a build: which units are compiled, in how many passes,
// the dependencies found in their instructions, recursion and program calls.

#include <gtest/gtest.h>

#include <algorithm>

#include "BuildTestSupport.h"
#include "build/PlcCode.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "platform/ProgramError.h"

namespace {

using Names = std::vector<std::wstring>;

// Counts exact matches, so a message reported twice shows up as 2 instead of passing as found.
int Count(const std::vector<std::wstring>& keys, const std::wstring& key) {
  return static_cast<int>(std::count(keys.begin(), keys.end(), key));
}

// Main calls B and B calls F, while Idle calls B as well. The last line gives a task to Main
// alone, so Idle is declared and correct but not reached from any task.
const wchar_t kCalls[] =
    L"FUNCTION F : INT { CODE:IL }\nVAR_INPUT a : INT; END_VAR\nLD a\nADD 1\nST F\nEND_FUNCTION\n"
    L"FUNCTION_BLOCK B { CODE:IL }\nVAR x : INT; END_VAR\nLD x\nF\nST x\nEND_FUNCTION_BLOCK\n"
    L"PROGRAM Main { CODE:IL }\nVAR b : B; END_VAR\nCAL b\nEND_PROGRAM\n"
    L"PROGRAM Idle { CODE:IL }\nVAR b : B; END_VAR\nCAL b\nEND_PROGRAM\n"
    L"PROGRAM Main WITH Fast;\n";

TEST(UnitPhase, CompilesOnlyWhatTheTaskProgramsReach) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kCalls)) << m.Messages();
  // Copied before the build, because compiling a unit replaces its source with the IL.
  const CString idleSource = m.Unit(L"Idle")->GetSourceCode();
  ASSERT_TRUE(m.Build()) << m.Messages();
  // Called units come before their callers: F, then B, then Main.
  EXPECT_EQ(m.BuildOrder(), (Names{L"F", L"B", L"Main"}));
  EXPECT_TRUE(m.Unit(L"Main")->IsCompiled());
  EXPECT_TRUE(m.Unit(L"B")->IsCompiled());
  EXPECT_TRUE(m.Unit(L"F")->IsCompiled());
  // An unreachable program keeps its body and gets no code.
  EXPECT_FALSE(m.Unit(L"Idle")->IsCompiled());
  EXPECT_TRUE(m.Unit(L"Idle")->GetCode().IsEmpty());
  EXPECT_EQ(W(m.Unit(L"Idle")->GetSourceCode()), W(idleSource));
  EXPECT_TRUE(m.module.GetBuildSet().IsReady());
  // The driver's root objects never stay in the module's lists.
  EXPECT_EQ(m.module.GetBuildSet().GetBuildOrder().FindByName(L"_$$DUMMY_POU_OBJECT$$_"), nullptr);
  EXPECT_EQ(m.module.GetBuildSet().GetAllocationOrder().FindByName(L"_$$DUMMY_DATA_OBJECT$$_"), nullptr);
  // Main depends on B and, through it, on F.
  const CPlcObjList* deps = m.module.GetBuildSet().GetProgramDependencies(m.Unit(L"Main"));
  ASSERT_NE(deps, nullptr);
  EXPECT_NE(deps->FindByName(L"B"), nullptr);
  EXPECT_NE(deps->FindByName(L"F"), nullptr);
}

TEST(UnitPhase, SourceBecomesTheILWithTheUnitsSourcePragma) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kCalls)) << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  // A task program is named without its task; a body without a final line
  // feed gets one.
  EXPECT_EQ(W(m.Unit(L"Main")->GetSourceCode()), L"{SRC:Main}\n\nCAL b\n");
  EXPECT_EQ(W(m.Unit(L"F")->GetSourceCode()), L"{SRC:F}\n\nLD a\nADD 1\nST F\n");
  EXPECT_EQ(W(m.Unit(L"Main")->GetCode().GetInstrList().front()->GetSourceRef().GetSourceName()), L"Main");
  EXPECT_EQ(W(m.Unit(L"B")->GetCode().GetInstrList().front()->GetSourceRef().GetSourceName()), L"B");
}

TEST(UnitPhase, CompiledCodeIsKeptCompactUntilItIsRead) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kCalls)) << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  // The dependencies above were read from the compact form: the objects are
  // made only for a caller of the instruction list.
  for (const wchar_t* name : {L"Main", L"B", L"F"}) EXPECT_TRUE(m.Unit(name)->GetCode().IsCompacted()) << name;
  // The bare call F in the source comes back with an operator in front, as F F.
  EXPECT_EQ(W(m.Unit(L"B")->GetCode().ToString()), L"\tLD x\n\tF F\n\tST x\n");
  const CPlcObjList& code = m.Unit(L"F")->GetCode().GetInstrList();
  // The call one line above expanded the code, and the compact form is given up in the process.
  EXPECT_FALSE(m.Unit(L"F")->GetCode().IsCompacted());
  ASSERT_EQ(code.GetCount(), 3);
  // The rebuilt objects must be complete: operation, operands, owner, parent list and source name
  // are all expected to survive the compact form. Index 1 is the ADD between LD and ST.
  const CPlcInstr* add = code[1u]->GetAsInstruction();
  EXPECT_EQ(add->GetOpCode(), PLC_OPT_ADD);
  EXPECT_EQ(add->GetOwner(), m.Unit(L"F"));
  EXPECT_EQ(add->GetParentList(), &code);
  ASSERT_EQ(add->GetOprList().size(), 1u);
  EXPECT_EQ(W(add->GetOprList()[0]->GetName().Get()), L"1");
  EXPECT_EQ(W(add->GetSourceRef().GetSourceName()), L"F");
}

TEST(UnitPhase, EachPassHasAFreshCompileContext) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kCalls)) << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  // Main, B and F are compiled in three passes: positions restart each time.
  for (const wchar_t* name : {L"Main", L"B", L"F"}) {
    const CPlcObjList& code = m.Unit(name)->GetCode().GetInstrList();
    ASSERT_FALSE(code.empty()) << name;
    // If the context were carried over, the units compiled later would start at the position where
    // the one before had stopped.
    EXPECT_EQ(code.front()->GetAsInstruction()->GetPosition(), 0) << name;
  }
}

TEST(UnitPhase, ProgramRunByATaskAndForcedIsCompiledOnce) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kCalls)) << m.Messages();
  // Main now has two reasons to be compiled, its task and the forced allocation.
  m.module.AddForcedAllocation(CPlcIdent(L"Main"));
  ASSERT_TRUE(m.Build()) << m.Messages();
  EXPECT_EQ(m.BuildOrder(), (Names{L"F", L"B", L"Main"}));
  EXPECT_EQ(m.Unit(L"Main")->GetCode().GetInstrList().GetCount(), 1);
  EXPECT_EQ(W(m.Unit(L"Main")->GetSourceCode()), L"{SRC:Main}\n\nCAL b\n");
}

TEST(UnitPhase, ForcedProgramCalledByATaskProgramIsCompiledOnce) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"PROGRAM Helper { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nADD 1\nST n\nEND_PROGRAM\n"
                     L"PROGRAM Main { CODE:IL }\nHelper\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  // Helper has no task but is reached in two ways, as a forced unit and as a callee of Main.
  m.module.AddForcedAllocation(CPlcIdent(L"Helper"));
  // Catches internal errors during the build, which would not appear among the user's messages.
  ProgramErrorCapture internal;
  ASSERT_TRUE(m.Build()) << m.Messages();
  EXPECT_TRUE(internal.Records().empty());
  EXPECT_EQ(m.BuildOrder(), (Names{L"Helper", L"Main"}));
  EXPECT_EQ(m.Unit(L"Helper")->GetCode().GetInstrList().GetCount(), 3);
  // The source names the program without an operator, and the compiler turns that into a program
  // call.
  EXPECT_EQ(m.Unit(L"Main")->GetCode().GetInstrList().front()->GetAsInstruction()->GetOpCode(), PLC_OPT_PCAL);
}

TEST(UnitPhase, UnitsCallingEachOtherAreRecursive) {
  BuiltModule m;
  // A and B hold instances of each other, so neither can be ordered before the other.
  ASSERT_TRUE(m.Load(L"FUNCTION_BLOCK A { CODE:IL }\nVAR b : B; END_VAR\nCAL b\nEND_FUNCTION_BLOCK\n"
                     L"FUNCTION_BLOCK B { CODE:IL }\nVAR a : A; END_VAR\nCAL a\nEND_FUNCTION_BLOCK\n"
                     L"PROGRAM Main { CODE:IL }\nVAR a : A; END_VAR\nCAL a\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  EXPECT_FALSE(m.Build());
  const std::vector<std::wstring> errors = m.Errors();
  // A key is made of the letter, the code and the parameter. Both members of the circle are
  // reported once; Main leads into the circle without being part of it and is not reported.
  EXPECT_EQ(Count(errors, L"X4097 A"), 1) << m.Messages();
  EXPECT_EQ(Count(errors, L"X4097 B"), 1) << m.Messages();
  EXPECT_EQ(Count(errors, L"X4097 Main"), 0) << m.Messages();
  EXPECT_NE(m.Messages().find("Recursive POU"), std::string::npos) << m.Messages();
  EXPECT_FALSE(m.module.GetBuildSet().IsReady());
  // The temporary root has to be taken out of the list on the failing path as well.
  EXPECT_EQ(m.module.GetBuildSet().GetBuildOrder().FindByName(L"_$$DUMMY_POU_OBJECT$$_"), nullptr);
}

TEST(UnitPhase, CallOfATaskProgramIsReportedOncePerCallingUnit) {
  BuiltModule m;
  // Main runs under its own task and is also called by two other task programs, twice by P1 and
  // once by P2.
  ASSERT_TRUE(m.Load(L"PROGRAM Main { CODE:IL }\nLD 1\nEND_PROGRAM\n"
                     L"PROGRAM P1 { CODE:IL }\nMain\nMain\nEND_PROGRAM\n"
                     L"PROGRAM P2 { CODE:IL }\nMain\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\nPROGRAM P1 WITH Slow;\nPROGRAM P2 WITH Slow;\n"))
      << m.Messages();
  // The phase goes on: the build completes with the messages.
  EXPECT_TRUE(m.Build()) << m.Messages();
  // Three calls give two messages, one for P1 and one for P2, because repeats within a unit are
  // dropped. The parameter is the called program, so both keys look alike.
  EXPECT_EQ(m.Errors(), (Names{L"C16397 Main", L"C16397 Main"})) << m.Messages();
  // Task programs come last, by name.
  EXPECT_EQ(m.BuildOrder(), (Names{L"Main", L"P1", L"P2"}));
}

TEST(UnitPhase, BinaryFunctionAddsNoDependency) {
  BuiltModule m;
  // Lib has no IL to compile. It is called by Wrap and also directly by Main, so both kinds of
  // caller are covered.
  ASSERT_TRUE(m.Load(L"FUNCTION Lib : INT { CODE:BINARY }\nVAR_INPUT a : INT; END_VAR\nEND_FUNCTION\n"
                     L"FUNCTION Wrap : INT { CODE:IL }\nVAR_INPUT a : INT; END_VAR\nLD a\nLib\nST Wrap\nEND_FUNCTION\n"
                     L"PROGRAM Main { CODE:IL }\nVAR r : INT; END_VAR\nLD 1\nLib\nWrap\nST r\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  // Lib is missing from the order although two units call it, because there is nothing to compile
  // for it.
  EXPECT_EQ(m.BuildOrder(), (Names{L"Wrap", L"Main"}));
  EXPECT_FALSE(m.Unit(L"Lib")->IsCompiled());
  EXPECT_TRUE(m.Unit(L"Lib")->GetCode().IsEmpty());
  // A function that calls nothing but binary code is a leaf.
  EXPECT_TRUE(m.Unit(L"Wrap")->GetAsFunction()->IsLeaf());
}

TEST(UnitPhase, CompilingUnreachedUnitsLeavesBinaryCodeOut) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"FUNCTION Lib : INT { CODE:BINARY }\nVAR_INPUT a : INT; END_VAR\nEND_FUNCTION\n"
                     L"FUNCTION_BLOCK Timer { CODE:BINARY }\nVAR_INPUT IN : BOOL; END_VAR\nEND_FUNCTION_BLOCK\n"
                     L"FUNCTION_BLOCK Own { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"))
      << m.Messages();
  // No program is declared, so the build reaches nothing and still succeeds, which leaves all
  // three units for the next call.
  ASSERT_TRUE(m.Build()) << m.Messages();
  // The start value cannot be a count, so the check below also proves that the call wrote one.
  int compiled = -1;
  EXPECT_TRUE(m.driver->CompileUnreachedUnits(compiled)) << m.Messages();
  // Only the IL block is compiled and counted.
  EXPECT_EQ(compiled, 1);
  EXPECT_TRUE(m.Unit(L"Own")->IsCompiled());
  EXPECT_FALSE(m.Unit(L"Lib")->IsCompiled());
  EXPECT_FALSE(m.Unit(L"Timer")->IsCompiled());
}

TEST(UnitPhase, UnitsThatDoNotTranslateAreNamed) {
  struct Case {
    const wchar_t* text;
    wchar_t letter;
    int code;
    const char* shown;
  };
  const Case cases[] = {
      {L"PROGRAM Main { CODE:SFC }\nEND_PROGRAM\nPROGRAM Main WITH Fast;\n", L'S', 1537, ""},
      {L"PROGRAM Main\nLD 1\nEND_PROGRAM\nPROGRAM Main WITH Fast;\n", L'C', 16398, "no language"},
  };
  // Each case gets a module of its own, since a failed build leaves messages behind.
  for (const Case& c : cases) {
    BuiltModule m;
    ASSERT_TRUE(m.Load(c.text)) << m.Messages();
    const CString before = m.Unit(L"Main")->GetSourceCode();
    EXPECT_FALSE(m.Build());
    CString key;
    // Builds the key in the form that Errors returns, such as "S1537 Main".
    key.Format(L"%c%04d Main", c.letter, c.code);
    EXPECT_EQ(m.Errors(), (Names{key.GetString()})) << m.Messages();
    EXPECT_NE(m.Messages().find(c.shown), std::string::npos) << m.Messages();
    // Neither unit got as far as having IL, so the text that was loaded must still be there.
    EXPECT_EQ(W(m.Unit(L"Main")->GetSourceCode()), W(before));
    EXPECT_FALSE(m.module.GetBuildSet().IsReady());
  }
}

TEST(UnitPhase, STUnitsCompileThroughTheirIL) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"PROGRAM Main { CODE:ST }\nVAR x : INT; END_VAR\nx := 1;\nEND_PROGRAM\nPROGRAM Main WITH Fast;\n"))
      << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  CPlcProgram* main = m.Unit(L"Main");
  EXPECT_TRUE(main->IsCompiled());
  // The unit is still marked as ST although its source text is now IL, so the type tells what was
  // written and not what the text holds.
  EXPECT_EQ(main->GetSrcType(), TYSOURCE_ST);
  // The result 0 means that the source begins with this text. The body has no WAITING, so the
  // placeholder is left in place.
  EXPECT_EQ(main->GetSourceCode().Find(L"{SRC:Main}\n(*$WAITSWITCH$*)\n"), 0) << W(main->GetSourceCode());
  EXPECT_FALSE(main->GetCode().GetInstrList().empty());

  // A failed translation leaves the source as it was.
  BuiltModule bad;
  // The expression after the assignment is missing, so the translation stops with a syntax error
  // before any IL can replace the source.
  ASSERT_TRUE(bad.Load(L"PROGRAM Main { CODE:ST }\nVAR x : INT; END_VAR\nx := ;\nEND_PROGRAM\nPROGRAM Main WITH Fast;\n"))
      << bad.Messages();
  const CString before = bad.Unit(L"Main")->GetSourceCode();
  EXPECT_FALSE(bad.Build());
  EXPECT_EQ(W(bad.Unit(L"Main")->GetSourceCode()), W(before));
  EXPECT_FALSE(bad.Unit(L"Main")->IsCompiled());
  EXPECT_NE(bad.Messages().find("S1312"), std::string::npos) << bad.Messages();
}

TEST(UnitPhase, FailedMacroProcessingLeavesTheSourceAsItWas) {
  BuiltModule m;
  // A condition that does not parse fails the macro processing of the body.
  ASSERT_TRUE(m.Load(L"PROGRAM Main { CODE:IL }\nVAR n : INT; END_VAR\n{IFDEF:(}\nLD n\n{ENDIF}\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  m.env.bPreprocessAlways = true;
  // Taken before the build, so that a half-processed body would be noticed in the comparison.
  const CString before = m.Unit(L"Main")->GetSourceCode();
  EXPECT_FALSE(m.Build());
  // The failure gives one message, and no follow-up errors come from compiling the body.
  ASSERT_EQ(m.errors.NumErrors(), 1) << m.Messages();
  EXPECT_EQ(m.errors.begin()->letter, L'C');
  EXPECT_EQ(W(m.Unit(L"Main")->GetSourceCode()), W(before));
  EXPECT_FALSE(m.Unit(L"Main")->IsCompiled());
}

TEST(UnitPhase, ILSyntaxErrorIsOneMessageWithTheOffendingToken) {
  BuiltModule m;
  // The bracket after n has no opening partner, which makes it the token where parsing stops.
  ASSERT_TRUE(m.Load(L"PROGRAM Main { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n )\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  EXPECT_FALSE(m.Build());
  // One error stands for the whole body; the parser adds no further messages after the first.
  ASSERT_EQ(m.errors.NumErrors(), 1) << m.Messages();
  const PLCERRREC& record = *m.errors.begin();
  EXPECT_EQ(record.letter, L'C');
  ASSERT_TRUE(record.param1 != nullptr);
  EXPECT_EQ(W(*record.param1), L")");
  EXPECT_FALSE(m.Unit(L"Main")->IsCompiled());
}

TEST(UnitPhase, CancelledBuildStopsBeforeTheNextUnit) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kCalls)) << m.Messages();
  CAsyncState cancel;
  // The request is made before the build starts, so even the first unit must not be compiled.
  cancel.RequestBreak();
  m.env.pAsyncState = &cancel;
  EXPECT_FALSE(m.Build());
  EXPECT_FALSE(m.Unit(L"Main")->IsCompiled());
  EXPECT_FALSE(m.module.GetBuildSet().IsReady());
  // A cancelled build is no fault of the source, so it leaves a general message and no error.
  EXPECT_EQ(m.errors.NumErrors(), 0);
  EXPECT_GE(m.errors.NumGenericMsgs(), 1);
}

TEST(UnitPhase, MethodCallThroughAReferenceReachesEveryHeir) {
  BuiltModule m;
  // The three blocks do not refer to each other in their text; the chain is set up by hand after
  // loading. Main has just a pointer to Base, so the block behind it can be Base or an heir.
  ASSERT_TRUE(m.Load(L"FUNCTION_BLOCK Base { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"
                     L"FUNCTION_BLOCK Mid { CODE:IL }\nVAR m : INT; END_VAR\nLD m\nST m\nEND_FUNCTION_BLOCK\n"
                     L"FUNCTION_BLOCK Leaf { CODE:IL }\nVAR k : INT; END_VAR\nLD k\nST k\nEND_FUNCTION_BLOCK\n"
                     L"PROGRAM Main { CODE:IL }\nVAR p : @Base; END_VAR\np^.Run\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  m.Unit(L"Mid")->GetAsFunctionBlock()->SetExtends(CPlcIdent(L"Base"));
  m.Unit(L"Leaf")->GetAsFunctionBlock()->SetExtends(CPlcIdent(L"Mid"));
  // Set before the build, which needs to know the heirs of Base to follow the call.
  m.env.bFBExtendsMap = true;
  ASSERT_TRUE(m.Build()) << m.Messages();
  // Reached only dynamically: compiled, in the order, and not a dependency of Main.
  for (const wchar_t* name : {L"Base", L"Mid", L"Leaf"}) EXPECT_TRUE(m.Unit(name)->IsCompiled()) << name;
  const CPlcObjList* deps = m.module.GetBuildSet().GetProgramDependencies(m.Unit(L"Main"));
  // There may be no list at all for Main, so null is accepted along with a list that lacks Base.
  EXPECT_TRUE(deps == nullptr || deps->FindByName(L"Base") == nullptr);
  // A base comes before its heirs, through two levels, and Main is last even though it has no
  // direct dependency on them.
  EXPECT_EQ(m.BuildOrder(), (Names{L"Base", L"Mid", L"Leaf", L"Main"}));
}

TEST(UnitPhase, MethodCallThroughAPlainInstanceReachesTheBlockOnly) {
  BuiltModule m;
  // Main holds an instance of Base and not a pointer, so the block that is called is known at
  // build time.
  ASSERT_TRUE(m.Load(L"FUNCTION_BLOCK Base { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"
                     L"FUNCTION_BLOCK Mid { CODE:IL }\nVAR m : INT; END_VAR\nLD m\nST m\nEND_FUNCTION_BLOCK\n"
                     L"PROGRAM Main { CODE:IL }\nVAR b : Base; END_VAR\nb.Run\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  m.Unit(L"Mid")->GetAsFunctionBlock()->SetExtends(CPlcIdent(L"Base"));
  m.env.bFBExtendsMap = true;
  ASSERT_TRUE(m.Build()) << m.Messages();
  EXPECT_EQ(m.BuildOrder(), (Names{L"Base", L"Main"}));
  // Mid extends Base and the map of heirs is on, so it is left out because of the kind of call and
  // not for lack of information.
  EXPECT_FALSE(m.Unit(L"Mid")->IsCompiled());
}

TEST(UnitPhase, BlockDependsOnTheBlockItExtends) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"FUNCTION_BLOCK Base { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"
                     L"FUNCTION_BLOCK Mid { CODE:IL }\nVAR m : INT; END_VAR\nLD m\nST m\nEND_FUNCTION_BLOCK\n"
                     L"PROGRAM Main { CODE:IL }\nVAR b : Mid; END_VAR\nCAL b\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  // Mid's code does not call Base, so the extension is the one link between them. The map of heirs
  // is not switched on here, and the dependency is found all the same.
  m.Unit(L"Mid")->GetAsFunctionBlock()->SetExtends(CPlcIdent(L"Base"));
  ASSERT_TRUE(m.Build()) << m.Messages();
  // Main names Mid alone; Base is pulled in through it and has to come first.
  EXPECT_EQ(m.BuildOrder(), (Names{L"Base", L"Mid", L"Main"}));
  // Both blocks need storage; the base is allocated first.
  EXPECT_EQ(m.AllocationOrder(), (Names{L"Base", L"Mid"}));
}

TEST(UnitPhase, BlockReachedThroughAnInterfaceAssignmentIsCompiledAsARoot) {
  BuiltModule m;
  // The two blocks are reached in different ways, Impl by moving an instance to an interface
  // variable and Other by LDP0. Neither is called with CAL.
  ASSERT_TRUE(m.Load(L"FUNCTION_BLOCK Impl { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"
                     L"FUNCTION_BLOCK Other { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_FUNCTION_BLOCK\n"
                     L"PROGRAM Main { CODE:IL }\nVAR f : Impl; o : Other; i : IRun; END_VAR\nMOVE f, i\nLDP0 o\n"
                     L"END_PROGRAM\nPROGRAM Main WITH Fast;\n"))
      << m.Messages();
  // The interface is added by hand after loading and before the build, because the declaration of
  // i refers to it by name.
  auto* itf = new CPlcInterface();
  itf->SetName(L"IRun");
  ASSERT_TRUE(m.module.AccessInterfacesList().AddTail(itf));
  ASSERT_TRUE(m.Build()) << m.Messages();
  EXPECT_TRUE(m.Unit(L"Impl")->IsCompiled());
  EXPECT_TRUE(m.Unit(L"Other")->IsCompiled());
  // The blocks come before Main although Main does not depend on them, as the next check shows.
  EXPECT_EQ(m.BuildOrder(), (Names{L"Impl", L"Other", L"Main"}));
  // Not a dependency of the assigning unit: the POU root holds it.
  EXPECT_EQ(m.module.GetBuildSet().GetProgramDependencies(m.Unit(L"Main")), nullptr);
  // Both blocks need storage, as instances of Main and as dynamic roots.
  EXPECT_EQ(m.AllocationOrder(), (Names{L"Impl", L"Other"}));
}

}  // namespace
