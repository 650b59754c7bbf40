// FBD and LD units compiled by the unit compiler: translated, parsed as IL,
// written to the FBD list file (encoded units left out) and timed.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/StdioFile.h"
#include "types/PlcVar.h"

namespace {

const wchar_t* const kFbdBody =
    L"$N:1^ 100,100\n$V:1^ 0,0,I @N A @P C:10 $E\n$V:2^ 0,0,I @N C @P C:11 $E\n"
    L"$O:3^ 0,0,30 @N AND @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n$V:4^ 0,0,O @N B @P C:12 $E\n"
    L"$C:10^ 0,0,1,1 @P V:1 O:3.IN1 $E\n$C:11^ 0,0,1,1 @P V:2 O:3.IN2 $E\n$C:12^ 0,0,1,1 @P O:3.OUT V:4 $E\n$E\n";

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
  CPlcProgram* Program(const wchar_t* name, const wchar_t* body, TYSOURCE language) {
    auto* unit = new CPlcProgram();
    unit->SetName(name);
    unit->SetSourceType(language);
    unit->SetSourceCode(CString(body));
    for (const wchar_t* variable : {L"A", L"B", L"C"}) {
      auto* v = new CPlcVar();
      v->SetName(variable);
      v->GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
      unit->AddVar(v);
    }
    module.AccessProgramsList().AddTail(unit);
    units.AddTail(unit);
    return unit;
  }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FBDUnitCompile, FbdUnitBecomesILAndIsListed) {
  Compiler c;
  CPlcProgram* plain = c.Program(L"Plain", kFbdBody, TYSOURCE_FBD);
  CPlcProgram* secret = c.Program(L"Secret", kFbdBody, TYSOURCE_FBD);
  secret->SetEncoded(true, nullptr, nullptr);
  const std::string path = ::testing::TempDir() + "fbd_list_" + std::to_string(::getpid()) + ".lst";
  CStdioFile list;
  ASSERT_TRUE(list.Open(CString(std::wstring(path.begin(), path.end()).c_str()),
                        CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText));
  c.parser.SetFBDLstFile(&list);
  const bool compiled = c.parser.ParseCode(&c.units, nullptr);
  c.parser.SetFBDLstFile(nullptr);
  list.Close();
  ASSERT_TRUE(compiled) << (c.errors.Empty() ? "" : "message");
  for (CPlcProgram* unit : {plain, secret}) {
    EXPECT_TRUE(unit->IsCompiled());
    EXPECT_EQ(unit->GetSrcType(), TYSOURCE_IL);
    EXPECT_EQ(unit->GetCode().GetInstrList().GetCount(), 3);
  }
  EXPECT_NE(plain->GetSourceCode().Find(L"(*** Network 1 ***)"), -1);
  EXPECT_GT(c.parser.GetCompileTicks(CPPlcModule::COMPILE_TICKS_FBD), 0u);
  const std::string listed = ReadAll(path);
  std::remove(path.c_str());
  EXPECT_NE(listed.find("Plain"), std::string::npos) << listed;
  EXPECT_NE(listed.find("LD\tA\t{R:\"1$O:3\"}"), std::string::npos) << listed;
  // The encoded unit's IL would stand there in clear.
  EXPECT_EQ(listed.find("Secret"), std::string::npos) << listed;
}

TEST(FBDUnitCompile, FailedTranslationKeepsTheSource) {
  Compiler c;
  CPlcProgram* unit = c.Program(L"Bad", L"$N:1^ 0,0 $V:7^ 10,20,X @N a @P * $E $E", TYSOURCE_FBD);
  EXPECT_FALSE(c.parser.ParseCode(&c.units, nullptr));
  ASSERT_EQ(c.errors.NumErrors(), 1);
  EXPECT_EQ(c.errors.begin()->letter, L'F');
  EXPECT_EQ(c.errors.begin()->code, 1041);
  EXPECT_EQ(unit->GetSrcType(), TYSOURCE_FBD);
  EXPECT_EQ(unit->GetSourceCode(), L"$N:1^ 0,0 $V:7^ 10,20,X @N a @P * $E $E");
  EXPECT_FALSE(unit->IsCompiled());
}

}  // namespace
