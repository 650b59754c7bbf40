// FBD and LD units compiled by the unit compiler: translated, parsed as IL,
// written to the FBD list file (encoded units left out) and timed.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "FBDTestSupport.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "fbd/PlcFBDCode.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/StdioFile.h"
#include "types/PlcVar.h"

namespace {

// Sends networks in their serialized text form through CPPlcModule::ParseCode and checks the units
// that come out: source type, IL text, instruction count and messages. Compiler holds the parser
// with everything it points to, and its Program method adds units that must all be in place before
// ParseCode runs. Var, Wire and TwoInputOperator write the network text piece by piece. A
// connection is always written twice, once at the pin and once at the wire, and the two must
// agree. The body below computes A AND C into B.
const wchar_t* const kFbdBody =
    L"$N:1^ 100,100\n$V:1^ 0,0,I @N A @P C:10 $E\n$V:2^ 0,0,I @N C @P C:11 $E\n"
    L"$O:3^ 0,0,30 @N AND @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n$V:4^ 0,0,O @N B @P C:12 $E\n"
    L"$C:10^ 0,0,1,1 @P V:1 O:3.IN1 $E\n$C:11^ 0,0,1,1 @P V:2 O:3.IN2 $E\n$C:12^ 0,0,1,1 @P O:3.OUT V:4 $E\n$E\n";

// The parser keeps pointers to module, sink and errors. They are declared before it and are
// therefore destroyed after it. A copy of this struct would have a parser that still points into
// the original.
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
  // Adds a unit with the given body and eight fixed variables. A body may use only these names
  // unless the test adds more variables to the returned unit.
  CPlcProgram* Program(const wchar_t* name, const wchar_t* body, TYSOURCE language, TYVAR type = TYVAR_BOOL) {
    auto* unit = new CPlcProgram();
    unit->SetName(name);
    unit->SetSourceType(language);
    unit->SetSourceCode(CString(body));
    for (const wchar_t* variable : {L"A", L"B", L"C", L"D", L"E", L"Q", L"Y", L"Z"}) {
      auto* v = new CPlcVar();
      v->SetName(variable);
      // E, Q and Z stay BOOL whatever type is asked for. With TYVAR_INT, A to D and Y become INT,
      // while E can still drive an enable input and Z can take the result of a comparison.
      v->GetType().SetType(variable[0] == L'E' || variable[0] == L'Q' || variable[0] == L'Z' ? TYVAR_BOOL : type,
                           TYVAR_NONE, 0);
      unit->AddVar(v);
    }
    // The unit goes into two lists: the module's programs, which the parser was given in the
    // constructor, and units, which the tests pass to ParseCode.
    module.AccessProgramsList().AddTail(unit);
    units.AddTail(unit);
    return unit;
  }
};

// Returns an empty string when the file cannot be opened, so the searches for expected text then
// fail.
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
  // Both units have the same body, so a difference in the list file can only come from this flag
  // or the name.
  secret->SetEncoded(true, nullptr, nullptr);
  // The process id keeps test runs at the same time from writing to one file.
  const std::string path = ::testing::TempDir() + "fbd_list_" + std::to_string(::getpid()) + ".lst";
  CStdioFile list;
  ASSERT_TRUE(list.Open(CString(std::wstring(path.begin(), path.end()).c_str()),
                        CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText));
  c.parser.SetFBDLstFile(&list);
  const bool compiled = c.parser.ParseCode(&c.units, nullptr);
  // The list file is a local that is closed next, so the parser must let go of it first.
  c.parser.SetFBDLstFile(nullptr);
  // Closing writes out what is still buffered, before the file is read back.
  list.Close();
  ASSERT_TRUE(compiled) << (c.errors.Empty() ? "" : "message");
  for (CPlcProgram* unit : {plain, secret}) {
    EXPECT_TRUE(unit->IsCompiled());
    EXPECT_EQ(unit->GetSrcType(), TYSOURCE_IL);
    // Load A, AND with C, store to B: three instructions. The encoded unit is compiled just like
    // the plain one and is only kept out of the list.
    EXPECT_EQ(unit->GetCode().GetInstrList().GetCount(), 3);
  }
  // The generated IL has replaced the network as the unit's source, so the comment of network 1 is
  // found there.
  EXPECT_NE(plain->GetSourceCode().Find(L"(*** Network 1 ***)"), -1);
  EXPECT_GT(c.parser.GetCompileTicks(CPPlcModule::COMPILE_TICKS_FBD), 0u);
  const std::string listed = ReadAll(path);
  std::remove(path.c_str());
  EXPECT_NE(listed.find("Plain"), std::string::npos) << listed;
  // The tag after the instruction leads back to the drawing: network 1, box O:3 of the body above.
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
  // The unit must keep both its type and its text. IL in their place after a failure would lose
  // the network.
  EXPECT_EQ(unit->GetSrcType(), TYSOURCE_FBD);
  EXPECT_EQ(unit->GetSourceCode(), L"$N:1^ 0,0 $V:7^ 10,20,X @N a @P * $E $E");
  EXPECT_FALSE(unit->IsCompiled());
}

// Var(L"1", L"A", true, L"10") gives "$V:1^ 0,0,I @N A @P C:10 $E". The last argument is the
// identifier of the wire, without its "C:".
std::wstring Var(const wchar_t* id, const wchar_t* name, bool read, const wchar_t* wire) {
  return std::wstring(L"$V:") + id + L"^ 0,0," + (read ? L"I" : L"O") + L" @N " + name + L" @P C:" + wire + L" $E\n";
}

// The ends are passed complete, with kind and pin: from "V:1" to "O:3.IN1". The box at each end
// must name this wire in turn.
std::wstring Wire(const wchar_t* id, const std::wstring& from, const std::wstring& to) {
  return std::wstring(L"$C:") + id + L"^ 0,0,1,1 @P " + from + L" " + to + L" $E\n";
}

// Operator 3 over A and B (B negated when asked), its result into Y.
std::wstring TwoInputOperator(const wchar_t* name, bool negatedB, const wchar_t* enable = nullptr) {
  // Wires 10 and 11 carry A and B, wire 12 the result and wire 9 the enable signal. The "!" before
  // a wire negates that input.
  std::wstring text = L"$N:1^ 100,100\n" + Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") +
                      L"$O:3^ 0,0,30 @N " + name + L" @PI " + (enable ? L"EN C:9 " : L"") + L"IN1 C:10 IN2 " +
                      (negatedB ? L"! " : L"") + L"C:11 @PO OUT C:12 $E\n" + Var(L"4", L"Y", false, L"12") +
                      Wire(L"10", L"V:1", L"O:3.IN1") + Wire(L"11", L"V:2", L"O:3.IN2") + Wire(L"12", L"O:3.OUT", L"V:4");
  // The EN pin above already names wire 9, so its box and wire have to follow under the same
  // condition.
  if (enable != nullptr) text += Var(L"5", enable, true, L"9") + Wire(L"9", L"V:5", L"O:3.EN");
  return text + L"$E\n";
}

// The operator of TwoInputOperator with its EN fed by an expression box of
// the given text, as the editor stores it.
std::wstring EnabledByExpression(const wchar_t* name, const wchar_t* text) {
  // "5" is the identifier TwoInputOperator gives to the enable variable. E only holds the place
  // until the expression box takes over its wiring.
  return fbdtest::WithExpressionBox(TwoInputOperator(name, false, L"E"), L"5", text);
}

// The IL that the translation writes is read by the IL parser of the build.
TEST(FBDUnitCompile, GeneratedILParses) {
  Compiler c;
  c.Program(L"Comparison", TwoInputOperator(L"EQ", true).c_str(), TYSOURCE_FBD);
  c.Program(L"Chain", TwoInputOperator(L"ADD", false, L"E").c_str(), TYSOURCE_FBD, TYVAR_INT);
  c.Program(L"Enabled", EnabledByExpression(L"ADD", L"E AND Q").c_str(), TYSOURCE_FBD, TYVAR_INT);
  // Three inputs make a chained comparison. A, B and C are INT here, so the BOOL result goes to Z
  // and not to Y.
  c.Program(L"Compare", std::wstring(L"$N:1^ 100,100\n" + Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") +
                                     Var(L"5", L"C", true, L"13") +
                                     L"$O:3^ 0,0,30 @N GT @PI IN1 C:10 IN2 C:11 IN3 C:13 @PO OUT C:12 $E\n" +
                                     Var(L"4", L"Z", false, L"12") + Wire(L"10", L"V:1", L"O:3.IN1") +
                                     Wire(L"11", L"V:2", L"O:3.IN2") + Wire(L"13", L"V:5", L"O:3.IN3") +
                                     Wire(L"12", L"O:3.OUT", L"V:4") + L"$E\n")
                                .c_str(),
            TYSOURCE_FBD, TYVAR_INT);
  std::wstring rung;
  {
    std::ifstream in(std::string(RK_TEST_DATA_DIR) + "/fbd/parallel.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string narrow = text.str();
    // Each byte becomes one wide character, which suits ASCII text.
    rung.assign(narrow.begin(), narrow.end());
  }
  c.Program(L"Rung", rung.c_str(), TYSOURCE_LD);
  std::wstring edges;
  {
    std::ifstream in(std::string(RK_TEST_DATA_DIR) + "/fbd/rising-coils.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string narrow = text.str();
    edges.assign(narrow.begin(), narrow.end());
  }
  // The units declare Y and Z but no Y1 or Y2, so the coils of the file are renamed. Each
  // replacement shortens the text by a character, so searching again from the start comes to an
  // end.
  for (std::size_t at = edges.find(L"Y1"); at != std::wstring::npos; at = edges.find(L"Y1")) edges.replace(at, 2, L"Y");
  for (std::size_t at = edges.find(L"Y2"); at != std::wstring::npos; at = edges.find(L"Y2")) edges.replace(at, 2, L"Z");
  c.Program(L"Edges", edges.c_str(), TYSOURCE_LD);
  const bool compiled = c.parser.ParseCode(&c.units, nullptr);
  std::wstring messages;
  // The messages are collected before the assertion, so that a failure shows what the parser
  // objected to.
  for (const PLCERRREC& record : c.errors) messages += std::wstring(record.GetText()) + L"\n";
  ASSERT_TRUE(compiled) << std::string(messages.begin(), messages.end());
  for (CPlcObject* object : c.units) {
    // The list hands out CPlcObject pointers; the cast holds because Program puts only CPlcProgram
    // units into it.
    const auto* unit = static_cast<const CPlcProgram*>(object);
    EXPECT_TRUE(unit->IsCompiled());
    EXPECT_GT(unit->GetCode().GetInstrList().GetCount(), 0);
  }
}

// Block and function calls, with the instance's inputs moved, a negated
// argument through its temporary and an open output passed as NULL.
TEST(FBDUnitCompile, GeneratedCallsParse) {
  Compiler c;
  // The called block and function are read from text before the networks that use them are
  // compiled. They are not added to units, so the loop at the end looks at the two callers.
  ASSERT_TRUE(c.parser.PreProcessPlcString(L"FUNCTION_BLOCK TMR { CODE:IL }\nVAR_INPUT\n  IN : BOOL;\n  PT : TIME;\n"
                                           L"END_VAR\nVAR_OUTPUT\n  Q : BOOL;\n  ET : TIME;\nEND_VAR\n  LD IN\n  ST Q\n"
                                           L"END_FUNCTION_BLOCK\n\nFUNCTION F : BOOL { CODE:IL }\nVAR_INPUT\n  IN1 : BOOL;\n"
                                           L"  IN2 : BOOL;\nEND_VAR\nVAR_OUTPUT\n  Q : BOOL;\nEND_VAR\n  LD IN1\n  AND IN2\n"
                                           L"  ST F\nEND_FUNCTION\n",
                                           L"units"));
  // A feeds IN, the constant T#1s feeds PT and Q goes to B. The star leaves ET unconnected.
  CPlcProgram* block =
      c.Program(L"Block", std::wstring(L"$N:1^ 100,100\n" + Var(L"1", L"A", true, L"10") + L"$K:2^ 0,0 @N T#1s @P C:11 $E\n" +
                                       L"$FB:T1^ 0,0,30 @N TMR @PI IN C:10 PT C:11 @PO Q C:12 ET * $E\n" +
                                       Var(L"4", L"B", false, L"12") + Wire(L"10", L"V:1", L"FB:T1.IN") +
                                       Wire(L"11", L"K:2", L"FB:T1.PT") + Wire(L"12", L"FB:T1.Q", L"V:4") + L"$E\n")
                            .c_str(),
                TYSOURCE_FBD);
  // The box FB:T1 refers to its instance by name, so the unit needs a variable T1 of type TMR
  // besides the fixed eight.
  auto* instance = new CPlcVar();
  instance->SetName(L"T1");
  instance->GetType().SetType(L"TMR");
  block->AddVar(instance);
  // OUT carries the result of F and is wired to Y, while Q, the declared output of F, stays open.
  c.Program(L"Call", std::wstring(L"$N:1^ 100,100\n" + Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") +
                                  L"$F:3^ 0,0,30 @N F @PI IN1 C:10 IN2 ! C:11 @PO OUT C:12 Q * $E\n" +
                                  Var(L"4", L"Y", false, L"12") + Wire(L"10", L"V:1", L"F:3.IN1") +
                                  Wire(L"11", L"V:2", L"F:3.IN2") + Wire(L"12", L"F:3.OUT", L"V:4") + L"$E\n")
                          .c_str(),
            TYSOURCE_FBD);
  const bool compiled = c.parser.ParseCode(&c.units, nullptr);
  std::wstring messages;
  for (const PLCERRREC& record : c.errors) messages += std::wstring(record.GetText()) + L"\n";
  ASSERT_TRUE(compiled) << std::string(messages.begin(), messages.end());
  for (CPlcObject* object : c.units) {
    const auto* unit = static_cast<const CPlcProgram*>(object);
    EXPECT_TRUE(unit->IsCompiled());
    // The network texts do not contain these words, so finding them shows that the source is now
    // the generated IL with its call comment.
    EXPECT_NE(unit->GetSourceCode().Find(L"Call for"), -1) << unit->GetSourceCode().str().size();
    EXPECT_GT(unit->GetCode().GetInstrList().GetCount(), 0);
  }
}

}  // namespace
