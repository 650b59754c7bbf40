// SFC units compiled by the unit compiler: the chart with its bodies becomes
// the unit's IL, parsed like any IL body, listed in the SFC and MACRO list
// files (encoded units left out) and timed.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <unistd.h>

#include "SFCTestSupport.h"
#include "build/PlcMacro.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/StdioFile.h"
#include "types/PlcVar.h"

using namespace sfctest;

namespace {

// S0 runs A (IL, calling the macro SETB) until GO, S1 until STOP, then back.
const wchar_t* const kChart =
    L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 @CD A $E "
    L"$TR:T1^ 0,0,0 @PCD IN1 GO C:C0 0 @P OUT1 C:C1 0 $E $ACT:S1^ 0,0,0 @P IN1 C:C1 OUT1 C:C2 $E "
    L"$TR:T2^ 0,0,0 @PCD IN1 STOP C:C2 0 @P OUT1 C:C3 0 $E $J:J1^ 0,0 @N S0 @P C:C3 $E $E\n"
    L"INITIAL_STEP A : { CODE:IL }SETB(x) END_STEP\n";

// Holds what a ParseCode call needs. The parser gets pointers to the module, the message sink and
// the error list, so those members are declared before it and destroyed after it.
struct Compiler {
  CPlcModule module{L"TEST", PLCMODULE_STANDARD};
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule parser;
  CPlcObjList units{true, false, nullptr};

  // Registers the macro SETB, whose parameter V is replaced by the argument of the call: SETB(x)
  // expands to LD TRUE and ST x. Source text and parameter are in place before ProcessMacro runs.
  Compiler() {
    parser.SetModule(&module);
    parser.SetMsgParser(&sink);
    parser.SetErrors(&errors);
    parser.SetStdOpList(&CPlcOperator::GetOperators());
    parser.SetProgramsList(&module.GetProgramsList());
    auto* macro = new CPlcMacro();
    macro->SetName(L"SETB");
    macro->SetSourceType(TYSOURCE_IL);
    macro->SetSourceText(L"LD TRUE\nST V");
    auto* parameter = new CPlcVar();
    parameter->SetOwner(macro);
    parameter->SetName(L"V");
    macro->GetParameters().AddTail(parameter);
    EXPECT_TRUE(macro->ProcessMacro());
    module.AccessMacrosList().AddTail(macro);
  }
  // Builds a unit with an SFC body and enters it twice: in the module list for its type and in
  // units, the list handed to ParseCode. The returned pointer lets a test look at the unit after
  // the compile.
  template <class T = CPlcProgram>
  T* Unit(const wchar_t* name, const wchar_t* body) {
    auto* unit = new T();
    unit->SetName(name);
    unit->SetSourceType(TYSOURCE_SFC);
    unit->SetSourceCode(CString(body));
    // The chart uses these as BOOL: x is the macro argument, GO and STOP are the transition
    // conditions.
    for (const wchar_t* variable : {L"x", L"GO", L"STOP"}) {
      auto* v = new CPlcVar();
      v->SetName(variable);
      v->GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
      unit->AddVar(v);
    }
    // This is a plain if, so both branches are compiled for each T and a T pointer has to fit both
    // lists.
    if (std::is_same_v<T, CPlcProgram>)
      module.AccessProgramsList().AddTail(unit);
    else
      module.AccessFunctionBlocksList().AddTail(unit);
    units.AddTail(unit);
    return unit;
  }
  std::string Messages() const {
    std::string text;
    for (const PLCERRREC& record : errors) text += Narrow(CString(record.GetText())) + "\n";
    return text;
  }
};

// A list file in the temporary directory. The process id in its name keeps test processes that run
// at the same time apart, and the destructor removes the file.
struct ListFile {
  explicit ListFile(const char* name)
      : path(::testing::TempDir() + "sfc_" + name + "_" + std::to_string(::getpid()) + ".lst") {
    EXPECT_TRUE(file.Open(CString(std::wstring(path.begin(), path.end()).c_str()),
                          CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText));
  }
  ~ListFile() { std::remove(path.c_str()); }
  std::string Text() {
    // Closing flushes what the parser wrote before the path is read, so nothing may be written
    // through file afterwards.
    file.Close();
    return ReadAll(path);
  }
  std::string path;
  CStdioFile file;
};

TEST(SFCUnitCompile, ChartBecomesILAndIsListed) {
  Compiler c;
  CPlcProgram* plain = c.Unit(L"Plain", kChart);
  CPlcProgram* secret = c.Unit(L"Secret", kChart);
  secret->SetEncoded(true, nullptr, nullptr);
  ListFile sfc("sfc");
  ListFile macros("macro");
  c.parser.SetSFCLstFile(&sfc.file);
  c.parser.SetMACROLstFile(&macros.file);
  const bool compiled = c.parser.ParseCode(&c.units, nullptr);
  // The parser lets go of the files before the ASSERT can leave the test, because both ListFile
  // objects are destroyed before c.
  c.parser.SetSFCLstFile(nullptr);
  c.parser.SetMACROLstFile(nullptr);
  ASSERT_TRUE(compiled) << c.Messages();
  for (CPlcProgram* unit : {plain, secret}) {
    SCOPED_TRACE(Narrow(unit->GetName().Get()));
    EXPECT_TRUE(unit->IsCompiled());
    EXPECT_EQ(unit->GetSrcType(), TYSOURCE_IL);
    EXPECT_FALSE(unit->GetCode().GetInstrList().IsEmpty());
    for (const CPlcObject* variable : unit->GetVarList()) EXPECT_EQ(variable->GetOwner(), unit);
  }
  // The macro call of the IL action is expanded, each line marked with its source line.
  EXPECT_NE(plain->GetSourceCode().Find(L"{SRC:Plain/A}\n\tLD\tTRUE\t{L:1}\n\tST\tx\t{L:1}\n"), -1)
      << Narrow(plain->GetSourceCode());
  EXPECT_GT(c.parser.GetCompileTicks(CPPlcModule::COMPILE_TICKS_SFC), 0u);

  const std::string listed = sfc.Text();
  // With position 0, rfind matches only at the very start of the text.
  EXPECT_EQ(listed.rfind("PROGRAM Plain\n", 0), 0u) << listed;
  EXPECT_NE(listed.find("Plain$$SFC_ON"), std::string::npos) << listed;
  const std::string expanded = macros.Text();
  EXPECT_EQ(expanded.rfind("\nPROGRAM\tA\n\n", 0), 0u) << expanded;
  EXPECT_NE(expanded.find("$$INITMACRO$"), std::string::npos) << expanded;
  EXPECT_NE(expanded.find("\n\nEND_PROGRAM\n\n"), std::string::npos) << expanded;
  // The encoded unit's IL and expanded bodies would stand there in clear.
  EXPECT_EQ(listed.find("Secret"), std::string::npos) << listed;
  // The one allowed header starts at index 1, after a line end, so a search from 2 finds only a
  // further one, which would come from the encoded unit.
  EXPECT_EQ(expanded.find("PROGRAM\tA", 2), std::string::npos) << expanded;
}

TEST(SFCUnitCompile, FailedChartKeepsTheSource) {
  Compiler c;
  // The last number of S0 is 0 here, where kChart has 1, so no step is initial and the compile
  // fails.
  const wchar_t* const noInitialStep =
      L"$N:N1^ 0,0 $ACT:S0^ 0,0,0 @P IN1 * OUT1 C:C0 $E $TR:T1^ 0,0,0 @PCD IN1 GO C:C0 0 @P OUT1 C:C1 0 $E "
      L"$J:J1^ 0,0 @N S0 @P C:C1 $E $E";
  CPlcProgram* unit = c.Unit(L"Bad", noInitialStep);
  EXPECT_FALSE(c.parser.ParseCode(&c.units, nullptr));
  EXPECT_EQ(unit->GetSourceCode(), CString(noInitialStep));
  EXPECT_EQ(unit->GetSrcType(), TYSOURCE_SFC);
  ASSERT_FALSE(c.errors.Empty());
  EXPECT_EQ(c.errors.begin()->code, 1538);
  EXPECT_EQ(c.errors.begin()->letter, L'S');
}

TEST(SFCUnitCompile, BlockChartsTakeResetFromTheirInputs) {
  Compiler c;
  auto* block = c.Unit<CPlcFunctionBlock>(L"Fb", kChart);
  // The reset variable is declared as an input of the block, the hold variable is not. Of the two,
  // the compile must then generate only Fb_HOLD_SFC.
  auto* reset = new CPlcVar();
  reset->SetName(L"Fb_RESET_SFC");
  reset->GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
  block->AccessInputVars().AddTail(reset);
  c.parser.bSFCResetHold = true;
  ASSERT_TRUE(c.parser.ParseCode(&c.units, nullptr)) << c.Messages();
  const CString il = block->GetSourceCode();
  // Hold is tested first: when it is true, JMPC goes to ENDBLOCK_Fb before reset is loaded.
  EXPECT_EQ(il.Find(L"{SRC:Fb}\n\tLD\t\tFb_HOLD_SFC\n\tJMPC\tENDBLOCK_Fb\n\tLD\t\tFb_RESET_SFC\n"), 0) << Narrow(il);
  EXPECT_EQ(block->GetGeneratedVarsList().FindByName(L"Fb_RESET_SFC"), nullptr);
  EXPECT_NE(block->GetGeneratedVarsList().FindByName(L"Fb_HOLD_SFC"), nullptr);
}

}  // namespace
