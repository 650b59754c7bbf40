// The CODESYS text import: the rewriting of bodies and blocks, the import of
// whole exports and its messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/ExternalSourceCode.h"
#include "exchange/OutWindow.h"
#include "exchange/PlcSource.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "types/PlcStruct.h"

namespace {

// Feeds CODESYS export text to CExternalSourceCode and compares what comes out: single rewritten
// bodies first, then whole exports. Whole exports run through Imported, which wires a module
// handler to a scratch module, runs the import in its constructor and keeps the new module, the
// message records and the count of parts left out. The tests then look units up in that module and
// write them back as text with CPlcSource, so a check on a declaration sees both the import and
// the writer. Many expected messages carry line numbers counted in the export literal, so a line
// added to such a literal shifts them.
struct Case {
  const wchar_t* input;
  const wchar_t* expected;
};

TEST(ExternalSourceCode, BodyRewriting) {
  // Each row holds a body and its exact result, blanks included. In the first row END_IF has no
  // semicolon, so "; " is put behind it and the line feed stays, giving "END_IF; \nx := 2;". In
  // the row with it$'s the dollar escapes the apostrophe, so the string runs on over END_IF and
  // nothing in it changes.
  const Case cases[] = {
      // Statement terminators: whole tokens outside comments and strings, any case, once.
      {L"IF a THEN b := 1; END_IF\nx := 2;", L"IF a THEN b := 1; END_IF; \nx := 2;"},
      {L"if a then b := 1; end_if\nx := 2;", L"if a then b := 1; end_if; \nx := 2;"},
      {L"WHILE a DO b := 1; END_WHILE", L"WHILE a DO b := 1; END_WHILE; "},
      {L"IF a THEN b := 1; END_IF;", L"IF a THEN b := 1; END_IF;"},
      {L"IF a THEN b := 1; END_IF ;", L"IF a THEN b := 1; END_IF ;"},
      {L"x := MY_VAR_TEMPx;", L"x := MY_VAR_TEMPx;"},
      {L"s := 'END_IF';", L"s := 'END_IF';"},
      {L"(* END_IF VAR_TEMP *)\nx := 1;", L"(* END_IF VAR_TEMP *)\nx := 1;"},
      {L"s := 'it$'s END_IF';", L"s := 'it$'s END_IF';"},
      // A backslash is no escape: the string closes and the rest is converted.
      {L"s := 'C:\\'; IF a THEN b := 1; END_IF", L"s := 'C:\\'; IF a THEN b := 1; END_IF; "},
      // Double quotes in the body outside comments stay.
      {L"w := \"END_IF\";", L"w := \"END_IF\";"},
      // Nested comments are flattened into one.
      {L"(* a (* b *) c *)\nx := 1;", L"(* a  b  c *)\nx := 1;"},
      // Pragmas become comments.
      {L"{ flag } x := 1;", L"(* flag *) x := 1;"},
      // Dereference and the reference assignment.
      {L"x := p^;", L"x := @p;"},
      // THIS and SUPER are written without the dereference.
      {L"THIS^.Run();", L"THIS.Run();"},
      {L"SUPER^.Run(); x := this^.n;", L"SUPER.Run(); x := this.n;"},
      {L"r REF= v;", L"r := REF( v);"},
      {L"r REF=v;", L"r := REF(v);"},
      // An apostrophe inside a comment opens no string.
      {L"(* don't *) IF a THEN b := 1; END_IF", L"(* don't *) IF a THEN b := 1; END_IF; "},
  };
  for (const Case& c : cases) {
    // The rows share one assertion, so the trace puts the input into a failure message to tell
    // which row broke.
    SCOPED_TRACE(CStringToStdString(CString(c.input)));
    // A new importer for each row keeps state left by one body from reaching the next.
    CExternalSourceCode importer(nullptr);
    EXPECT_EQ(CStringToStdString(importer.ProcessCodesysCode(CString(c.input))),
              CStringToStdString(CString(c.expected)));
  }
}

TEST(ExternalSourceCode, UnclosedStringLeavesTheBodyUnchanged) {
  CExternalSourceCode importer(nullptr);
  // The string opened before "open" never closes, so the END_IF behind it cannot be told from
  // string text. The whole body must come back as it was, with no partial rewriting.
  const CString code(L"s := 'open; IF a THEN b := 1; END_IF");
  EXPECT_EQ(importer.ProcessCodesysCode(code), code);
}

TEST(ExternalSourceCode, SinkIsBorrowedOrOwned) {
  // The window is declared before the importer that borrows it, so it is destroyed after that
  // importer.
  COutWindow window;
  CExternalSourceCode borrowed(&window);
  EXPECT_EQ(borrowed.GetSink(), &window);
  CExternalSourceCode owning(nullptr);
  ASSERT_NE(owning.GetSink(), nullptr);
  // The copy points to the same sink as its source instead of making a second one. Both importers
  // are destroyed at the end of this test, so the sink they share must not be released twice.
  const CExternalSourceCode copy(owning);
  EXPECT_EQ(copy.GetSink(), owning.GetSink());
}

// An export imported through a module handler.
struct Imported {
  // Target module of the handler before the import. The imported units are looked for in the
  // module that Import returns, not here, and a later test checks that the handler points to this
  // one again afterwards.
  CPlcModule scratch{L"", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  // Declared after the four objects it is given pointers to. Members are destroyed in reverse
  // order, so the handler goes before them; moving it up would leave it with pointers to destroyed
  // objects.
  CPPlcModule handler;
  // Null when the import yields no module, so a test has to assert on it before using the lists.
  std::unique_ptr<CPlcModule> module;
  int leftOut = 0;

  explicit Imported(const wchar_t* text) {
    // All four pointers are set before Import runs, since the import reports into errors through
    // this handler.
    handler.SetModule(&scratch);
    handler.SetResource(&resource);
    handler.SetMsgParser(&sink);
    handler.SetErrors(&errors);
    // The importer lives only in this constructor. With nullptr it makes its own sink, separate
    // from the handler's, and what the tests need of it is copied out before it goes.
    CExternalSourceCode importer(nullptr);
    // Import hands back a raw pointer and the unique_ptr takes ownership of it. The name test.EXP
    // is the one the messages quote, as in "test.EXP(2): ".
    module.reset(importer.Import(text, L"test.EXP", &handler));
    leftOut = importer.GetLeftOutCount();
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const PLCERRREC& record : errors) out.push_back(CStringToStdString(CString(record.GetText())));
    return out;
  }
  // Looks for a part of a message, so a test can name the stable beginning, such as "test.EXP(15)
  // - error", without the rest of the text.
  bool HasMessage(const std::string& text) const {
    for (const std::string& m : Messages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  // Joins the messages one per line, for the output of failed assertions.
  std::string AllMessages() const {
    std::string all;
    for (const std::string& m : Messages()) all += m + "\n";
    return all;
  }
  // The cast is unchecked, so T must be the type the list really holds. A name that is not found
  // gives null, which stays null through the cast.
  template <class T>
  T* Find(CPlcObjList& list, const wchar_t* name) const {
    return static_cast<T*>(list.FindByName(name));
  }
};

// A new writer per call means the text holds this one unit and nothing written earlier. The block
// and program helpers below work the same way.
std::string FunctionText(CPlcFunction* f) {
  CPlcSource writer(true);
  writer.SaveFunction(f, true, true, false);
  return CStringToStdString(writer.GetSourceText());
}

std::string FunctionBlockText(CPlcFunctionBlock* fb) {
  CPlcSource writer(true);
  writer.SaveFunctionBlock(fb, true, true, false, false);
  return CStringToStdString(writer.GetSourceText());
}

std::string ProgramText(CPlcProgram* p) {
  CPlcSource writer(true);
  writer.SaveProgram(p, true, true, false);
  return CStringToStdString(writer.GetSourceText());
}

TEST(ExternalSourceCode, ImportedUnitsAndTheirRewrittenDeclarations) {
  // The export mixes spellings on purpose of the checks below: keywords in lower case,
  // FUNCTIONBLOCK without an underscore, an empty VAR_INPUT section, a body that is only a
  // comment, and a variable whose name contains VAR_TEMP. None of these may cost a unit, hence
  // zero parts left out and zero errors.
  Imported run(
      L"(* @NESTEDCOMMENTS := 'Yes' *)\n"
      L"function Label : STRING(20)\n"
      L"var_input\n\tn : INT := 4;\n\tpos AT %IW2 : INT;\nend_var\n"
      L"var_temp\n\tMY_VAR_TEMPx : INT;\nEND_VAR\n"
      L"Label := 'x';\n"
      L"end_function\n"
      L"FUNCTIONBLOCK Quiet\n"
      L"VAR\n\tlamp AT %QX0.1 : BOOL; (* the \"red\" lamp *)\n\tp : POINTER TO INT;\n\tempty : INT;\nEND_VAR\n"
      L"VAR_INPUT\nEND_VAR\n"
      L"(* nothing yet *)\n"
      L"END_FUNCTIONBLOCK\n"
      L"PROGRAM Main\n(* the \"main\" program *)\nVAR_INPUT\n\tv : INT := 2;\nEND_VAR\nVAR RETAIN\n\tr : INT;\nEND_VAR\n"
      L"v := v + 1;\nEND_PROGRAM\n"
      L"FUNCTION Ptr : POINTER TO INT\nVAR_INPUT\n\ta : INT;\nEND_VAR\nPtr := ADR(a);\nEND_FUNCTION\n"
      L"FUNCTION NoResult\nVAR_INPUT\n\ta : INT;\nEND_VAR\nNoResult := a > 0;\nEND_FUNCTION\n"
      L"VAR_GLOBAL\n\tg AT %IX0.0 : BOOL;\n\t{G:\"Inputs\"}\n\th : BOOL;\nEND_VAR\n");
  ASSERT_NE(run.module, nullptr) << run.AllMessages();
  EXPECT_EQ(run.leftOut, 0) << run.AllMessages();
  EXPECT_EQ(run.errors.NumErrors(), 0) << run.AllMessages();
  EXPECT_EQ(run.module->GetModuleType(), PLCMODULE_IMPORTED);

  auto* label = run.Find<CPlcFunction>(run.module->AccessFunctionsList(), L"Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetSrcType(), TYSOURCE_ST);
  const std::string labelText = FunctionText(label);
  // The export writes STRING(20); the length comes back in square brackets, with the writer's own
  // spacing.
  EXPECT_NE(labelText.find("FUNCTION Label: STRING[ 20 ]"), std::string::npos) << labelText;
  // Function variables lose initial values and locations; VAR_TEMP reads as VAR.
  EXPECT_NE(labelText.find("n : INT;"), std::string::npos) << labelText;
  EXPECT_NE(labelText.find("pos : INT;"), std::string::npos) << labelText;
  // VAR_TEMP is replaced as a whole word only, so the section keyword changes while MY_VAR_TEMPx
  // keeps its name.
  EXPECT_NE(labelText.find("MY_VAR_TEMPx : INT;"), std::string::npos) << labelText;

  auto* quiet = run.Find<CPlcFunctionBlock>(run.module->AccessFunctionBlocksList(), L"Quiet");
  ASSERT_NE(quiet, nullptr);
  // The body of Quiet holds just a comment, yet the block is still taken as ST.
  EXPECT_EQ(quiet->GetSrcType(), TYSOURCE_ST);
  const std::string quietText = FunctionBlockText(quiet);
  // A type followed directly by a semicolon shows that the location %QX0.1 is gone. The global
  // variable g further down keeps its location.
  EXPECT_NE(quietText.find("lamp : BOOL;"), std::string::npos) << quietText;
  EXPECT_NE(quietText.find("the 'red' lamp"), std::string::npos) << quietText;
  EXPECT_NE(quietText.find("p : @INT;"), std::string::npos) << quietText;
  // The empty input section is dropped entirely, so its keyword must not turn up in the written
  // block.
  EXPECT_EQ(quietText.find("VAR_INPUT"), std::string::npos) << quietText;

  auto* main = run.Find<CPlcProgram>(run.module->AccessProgramsList(), L"Main");
  ASSERT_NE(main, nullptr);
  // The description starts with the blank that followed the comment opener, so the text is found
  // at index 1, not 0. Its double quotes have become apostrophes.
  EXPECT_EQ(CStringToStdString(main->GetDescription()).find("the 'main' program"), 1u)
      << CStringToStdString(main->GetDescription());
  const std::string mainText = ProgramText(main);
  EXPECT_NE(mainText.find("v : INT := 2;"), std::string::npos) << mainText;
  EXPECT_EQ(mainText.find("RETAIN"), std::string::npos) << mainText;

  auto* ptr = run.Find<CPlcFunction>(run.module->AccessFunctionsList(), L"Ptr");
  ASSERT_NE(ptr, nullptr);
  // The result type POINTER TO INT is written as @INT, the same form as for the variable p of
  // Quiet.
  EXPECT_NE(FunctionText(ptr).find("FUNCTION Ptr: @INT"), std::string::npos) << FunctionText(ptr);
  EXPECT_EQ(ptr->GetSrcType(), TYSOURCE_ST);

  auto* noResult = run.Find<CPlcFunction>(run.module->AccessFunctionsList(), L"NoResult");
  ASSERT_NE(noResult, nullptr);
  // A function declared without a result type is given BOOL.
  EXPECT_NE(FunctionText(noResult).find("FUNCTION NoResult: BOOL"), std::string::npos) << FunctionText(noResult);

  CPlcObject* g = run.module->AccessGlobalVarsList().FindByName(L"g");
  ASSERT_NE(g, nullptr);
  CPlcSource writer(true);
  writer.SaveVars(SRCVAR_GLOBAL, &run.module->AccessGlobalVarsList(), ATTVAR_NONE, false, true, true, false);
  const std::string globals = CStringToStdString(writer.GetSourceText());
  EXPECT_NE(globals.find("g AT %IX0.0 : BOOL;"), std::string::npos) << globals;
  EXPECT_NE(globals.find("{G:\"Inputs\"}"), std::string::npos) << globals;
}

TEST(ExternalSourceCode, ParameterAndExternalSectionsLoseConstantAndFunctionsTheirInitialValuesWithWarnings) {
  Imported run(
      L"FUNCTION Power : REAL\n"
      L"VAR_INPUT CONSTANT\n\tb : REAL;\n\te, f : REAL := 1.5;\nEND_VAR\n"
      L"VAR_OUTPUT CONSTANT RETAIN\n\tq : INT;\nEND_VAR\n"
      L"VAR CONSTANT\n\tTWO : REAL := 2.0;\nEND_VAR\n"
      L"VAR\n\tn : INT := 3; (* count := 4 *)\n\tm : INT;\nEND_VAR\n"
      L"Power := EXPT(b, TWO);\nEND_FUNCTION\n"
      L"FUNCTION_BLOCK Block\nVAR_IN_OUT CONSTANT\n\tc : INT;\nEND_VAR\n"
      L"VAR_EXTERNAL CONSTANT\n\tLIMIT : INT;\nEND_VAR\n"
      L"VAR_INPUT\n\tstep : INT := 1;\nEND_VAR\nVAR CONSTANT\n\tK : INT := 9;\nEND_VAR\n"
      L"c := c + step * K;\nEND_FUNCTION_BLOCK\n"
      L"VAR_GLOBAL CONSTANT\n\tLIMIT : INT := 7;\nEND_VAR\n");
  ASSERT_NE(run.module, nullptr) << run.AllMessages();
  EXPECT_EQ(run.leftOut, 0) << run.AllMessages();
  EXPECT_EQ(run.errors.NumErrors(), 0) << run.AllMessages();
  // Code, line and parameters of each warning (the texts belong to the host).
  std::vector<std::string> warnings;
  for (const PLCERRREC& record : run.errors) {
    std::string line = std::string(1, static_cast<char>(record.letter)) + std::to_string(record.code) + " (" +
                       std::to_string(record.srcRef.m_nLine) + ") ";
    if (record.param1) line += CStringToStdString(*record.param1);
    if (record.param2) line += " | " + CStringToStdString(*record.param2);
    warnings.push_back(line);
  }
  const std::vector<std::string> expected = {
      "X8 (2) VAR_INPUT of Power",           "X42 (4) Power | initial value of e, f",
      "X14 (6) VAR_OUTPUT of Power",         "X42 (13) Power | initial value of n",
      "X10 (19) VAR_IN_OUT of Block",        "X11 (22) VAR_EXTERNAL of Block",
  };
  // One warning per dropped value and section: the constants keep theirs.
  EXPECT_EQ(warnings, expected);

  auto* power = run.Find<CPlcFunction>(run.module->AccessFunctionsList(), L"Power");
  ASSERT_NE(power, nullptr);
  const std::string text = FunctionText(power);
  // The declaration "e, f" counts as two variables, so with b there are three inputs.
  EXPECT_EQ(power->GetInputVars().GetCount(), 3);
  EXPECT_NE(text.find("TWO : REAL := 2.0;"), std::string::npos) << text;
  // The semicolon straight after REAL proves that the value 1.5 is gone. TWO keeps its value
  // because it stands in a VAR CONSTANT section.
  EXPECT_NE(text.find("f : REAL;"), std::string::npos) << text;
  EXPECT_NE(text.find("n : INT;"), std::string::npos) << text;
  EXPECT_EQ(text.find("RETAIN"), std::string::npos) << text;
  auto* block = run.Find<CPlcFunctionBlock>(run.module->AccessFunctionBlocksList(), L"Block");
  ASSERT_NE(block, nullptr);
  const std::string blockText = FunctionBlockText(block);
  // Only functions lose initial values; the input of a function block keeps its own.
  EXPECT_NE(blockText.find("step : INT := 1;"), std::string::npos) << blockText;
  EXPECT_NE(blockText.find("VAR CONSTANT\n\t\tK : INT := 9;"), std::string::npos) << blockText;
  EXPECT_EQ(block->GetInOutVars().GetCount(), 1);
  EXPECT_EQ(block->GetExternalVars().GetCount(), 1);
  CPlcVar* limit = dynamic_cast<CPlcVar*>(run.module->AccessGlobalVarsList().FindByName(L"LIMIT"));
  ASSERT_NE(limit, nullptr);
  // In a global section CONSTANT is kept, in contrast to the parameter and external sections
  // above.
  EXPECT_EQ(limit->GetAttr(), ATTVAR_CONSTANT);
}

TEST(ExternalSourceCode, InheritanceClausesAreCutFromTheHeaderAndNamed) {
  Imported run(
      L"FUNCTION_BLOCK Base\nVAR\n\tc : INT;\nEND_VAR\nc := c + 1;\nEND_FUNCTION_BLOCK\n"
      L"FUNCTION_BLOCK Derived EXTENDS Base IMPLEMENTS IRun, IStop\nVAR\n\td : INT;\nEND_VAR\n"
      L"d := d + 1;\nEND_FUNCTION_BLOCK\n");
  ASSERT_NE(run.module, nullptr) << run.AllMessages();
  // The two clauses are reported as warnings, so the error count stays at zero and the block is
  // still imported.
  EXPECT_EQ(run.errors.NumErrors(), 0) << run.AllMessages();
  // The declarations stay declarations, not the start of the body.
  auto* derived = run.Find<CPlcFunctionBlock>(run.module->AccessFunctionBlocksList(), L"Derived");
  ASSERT_NE(derived, nullptr);
  EXPECT_NE(derived->GetVarList().FindByName(L"d"), nullptr);
  EXPECT_EQ(CStringToStdString(derived->GetSourceCode()).find("EXTENDS"), std::string::npos);
  std::vector<std::string> named;
  // Code 42 with both parameters set is the record that names a part left out: first the unit,
  // then the part. Other records are passed over.
  for (const PLCERRREC& record : run.errors)
    if (record.code == 42 && record.param1 && record.param2)
      named.push_back(CStringToStdString(*record.param1) + " | " + CStringToStdString(*record.param2));
  // The interface list is one clause and so gives one record, though it names both IRun and IStop.
  EXPECT_EQ(named, (std::vector<std::string>{"Derived | EXTENDS Base", "Derived | IMPLEMENTS IRun, IStop"}));
  // Each clause left out counts.
  EXPECT_EQ(run.leftOut, 2);
}

TEST(ExternalSourceCode, TypesWithEmptyStructuresAndDescriptions) {
  Imported run(
      L"TYPE Pair :\nSTRUCT\n\ta : INT; (* first\t\"half\" *)\n\tb : STRING(80);\nEND_STRUCT\nEND_TYPE\n"
      L"TYPE Color : (red, green); END_TYPE\n");
  ASSERT_NE(run.module, nullptr) << run.AllMessages();
  EXPECT_EQ(run.errors.NumErrors(), 0) << run.AllMessages();
  CPlcObject* pair = run.module->AccessStructsList().FindByName(L"Pair");
  ASSERT_NE(pair, nullptr);
  CPlcSource writer(true);
  // Set before SaveStructs, since it changes how the writer puts out the definitions that follow.
  writer.SetWriteHeadOnDef(true);
  // A list with just this one structure, so that the written text shows Pair alone.
  CPlcObjList list(true, L"");
  list.AddTail(pair);
  writer.SaveStructs(&list, false);
  const std::string text = CStringToStdString(writer.GetSourceText());
  // Tabs of descriptions become blanks; strings get brackets.
  EXPECT_NE(text.find("first 'half'"), std::string::npos) << text;
  EXPECT_NE(text.find("b : STRING[ 80 ];"), std::string::npos) << text;
  EXPECT_NE(run.module->AccessEnumsList().FindByName(L"Color"), nullptr);
}

TEST(ExternalSourceCode, KeywordsInCommentsChangeNothingAndEmptyStructuresGo) {
  // The words END_STRUCT and END_VAR inside comments must not close anything: Kept would lose its
  // end and the inputs would stop after a. The IEC_LANGUAGE comment, on the other hand, is read,
  // and it makes the body IL.
  Imported run(
      L"TYPE Gone : STRUCT END_STRUCT; Kept : STRUCT x : INT; (* see END_STRUCT *) END_STRUCT; END_TYPE\n"
      L"FUNCTION_BLOCK Il\nVAR_INPUT\n\ta : BOOL; (* see END_VAR *)\n\tb : BOOL;\nEND_VAR\n"
      L"VAR_OUTPUT\n\tq : BOOL;\nEND_VAR\n(* IEC_LANGUAGE: IL *)\nLD a\nAND b\nST q\nEND_FUNCTION_BLOCK\n");
  ASSERT_NE(run.module, nullptr) << run.AllMessages();
  // Gone has no elements and vanishes, but an empty structure does not count as a part left out.
  EXPECT_EQ(run.leftOut, 0) << run.AllMessages();
  EXPECT_EQ(run.module->AccessStructsList().FindByName(L"Gone"), nullptr);
  auto* kept = run.Find<CPlcStruct>(run.module->AccessStructsList(), L"Kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetElementsList().GetCount(), 1);
  auto* il = run.Find<CPlcFunctionBlock>(run.module->AccessFunctionBlocksList(), L"Il");
  ASSERT_NE(il, nullptr);
  EXPECT_EQ(il->GetSrcType(), TYSOURCE_IL);
  // Two inputs show that the section ran on past the END_VAR in the comment to the real one.
  EXPECT_EQ(il->GetInputVars().GetCount(), 2);
  EXPECT_NE(CStringToStdString(il->GetSourceCode()).find("AND b"), std::string::npos);
}

TEST(ExternalSourceCode, MessagesNameTheExportAndItsLines) {
  Imported run(
      L"(* header *)\n"
      L"CONFIGURATION Cfg\nEND_CONFIGURATION\n"
      L"PROGRAM Ok\nVAR\n\tx : INT;\nEND_VAR\n(* @END_DECLARATION := '0' *)\nx := 1;\nEND_PROGRAM\n"
      L"PROGRAM Broken\nVAR\nEND_VAR\nVAR\n\tx : := 1;\nEND_VAR\nx := 1;\nEND_PROGRAM\n"
      L"PROGRAM Ladder\nVAR\nEND_VAR\n(* @END_DECLARATION := '0' *)\n_LD_BODY\n_NETWORKS : 0\nEND_PROGRAM\n"
      L"FUNCTION_BLOCK Il\nVAR\n\tq : BOOL;\nEND_VAR\nLD TRUE\nST q\nEND_FUNCTION_BLOCK\n"
      L"TYPE Open :\nSTRUCT\n\ta : INT;\nEND_STRUCT\n");
  ASSERT_NE(run.module, nullptr) << run.AllMessages();
  const std::string all = run.AllMessages();
  EXPECT_TRUE(run.HasMessage("test.EXP(2): \"CONFIGURATION\" begins no VAR_GLOBAL, TYPE, PROGRAM, FUNCTION_BLOCK or "
                             "FUNCTION block; skipped"))
      << all;
  // The parse message of a block names the export's line (the empty section
  // removed before it keeps its line feeds).
  EXPECT_TRUE(run.HasMessage("test.EXP(15) - error")) << all;
  EXPECT_TRUE(run.HasMessage("test.EXP(11): PROGRAM Broken is not imported")) << all;
  EXPECT_TRUE(run.HasMessage("test.EXP(22): the LD body of Ladder is not imported")) << all;
  EXPECT_TRUE(run.HasMessage("test.EXP(26): FUNCTION_BLOCK Il is not imported: the language of its body is unknown"))
      << all;
  EXPECT_TRUE(run.HasMessage("test.EXP(33): TYPE without END_TYPE; the rest of the export is not imported")) << all;
  // Lower than the number of notices checked below, so a notice and a part left out are not the
  // same thing.
  EXPECT_EQ(run.leftOut, 3);
  // Each notice is a warning at the line its text names, so that a host
  // shows it there: the import goes on past it.
  int notices = 0;
  for (const PLCERRREC& record : run.errors) {
    // Only notices with the generic letter are checked here; the other records, which carry a
    // different letter, are skipped.
    if (record.letter != PLCERR_GENERIC_LETTER) continue;
    ++notices;
    EXPECT_EQ(record.type, MSG_WARNING) << CStringToStdString(record.GetText());
    EXPECT_EQ(std::wstring(record.srcRef.GetSourceName().GetString()), L"test.EXP");
    // Builds the prefix from the record's own line, for example "test.EXP(26): ". Finding it at
    // position 0 proves that the line in the text and the line in the record agree.
    const CString own = [&] {
      CString text;
      text.Format(L"test.EXP(%d): ", record.srcRef.m_nLine);
      return text;
    }();
    EXPECT_EQ(CString(record.GetText()).Find(own.GetString()), 0) << CStringToStdString(record.GetText());
  }
  EXPECT_EQ(notices, 5) << all;

  EXPECT_NE(run.module->AccessProgramsList().FindByName(L"Ok"), nullptr);
  EXPECT_EQ(run.module->AccessProgramsList().FindByName(L"Broken"), nullptr);
  auto* ladder = run.Find<CPlcProgram>(run.module->AccessProgramsList(), L"Ladder");
  ASSERT_NE(ladder, nullptr);
  // The unit Ladder is kept and marked LD although its body is not imported, while Broken and Il
  // are dropped whole.
  EXPECT_EQ(ladder->GetSrcType(), TYSOURCE_LD);
  EXPECT_EQ(run.module->AccessFunctionBlocksList().FindByName(L"Il"), nullptr);
  EXPECT_EQ(run.module->AccessStructsList().FindByName(L"Open"), nullptr);
  // The handler's target module is the one it had before.
  EXPECT_EQ(run.handler.GetModule(), &run.scratch);
}

TEST(ExternalSourceCode, UnclosedStringEndsTheExport) {
  Imported run(L"PROGRAM A\nVAR\n\tx : INT;\nEND_VAR\nx := 1;\nEND_PROGRAM\n"
               L"PROGRAM Quote\nVAR\n\ts : STRING;\nEND_VAR\ns := 'open;\nEND_PROGRAM\n"
               L"PROGRAM B\nVAR\n\tx : INT;\nEND_VAR\nx := 1;\nEND_PROGRAM\n");
  ASSERT_NE(run.module, nullptr) << run.AllMessages();
  EXPECT_TRUE(run.HasMessage("test.EXP(7): PROGRAM without END_PROGRAM; the rest of the export is not imported"))
      << run.AllMessages();
  EXPECT_NE(run.module->AccessProgramsList().FindByName(L"A"), nullptr);
  EXPECT_EQ(run.module->AccessProgramsList().FindByName(L"B"), nullptr);
  // Counts once for the cut-off rest, although both Quote and B are lost with it.
  EXPECT_EQ(run.leftOut, 1);
}

// A second unit or type of one name and kind is refused with the message the
// loader of the written module would give; the first one and the rest stay.
TEST(ExternalSourceCode, SecondUnitOrTypeOfANameIsRefused) {
  Imported run(L"PROGRAM Main\nVAR\n\tx : INT;\nEND_VAR\nx := 1;\nEND_PROGRAM\n"
               L"FUNCTION_BLOCK Lamp\nVAR\n\ton : BOOL;\nEND_VAR\non := TRUE;\nEND_FUNCTION_BLOCK\n"
               L"PROGRAM main\nVAR\n\ty : INT;\nEND_VAR\ny := 2;\nEND_PROGRAM\n"
               L"FUNCTION Twice : INT\nVAR_INPUT\n\ta : INT;\nEND_VAR\nTwice := a;\nEND_FUNCTION\n"
               L"FUNCTION Twice : INT\nVAR_INPUT\n\tb : INT;\nEND_VAR\nTwice := b;\nEND_FUNCTION\n"
               L"FUNCTION_BLOCK Lamp\nVAR\n\toff : BOOL;\nEND_VAR\noff := TRUE;\nEND_FUNCTION_BLOCK\n"
               L"TYPE Range :\nSTRUCT\n\tlow : INT;\nEND_STRUCT\nEND_TYPE\n"
               L"TYPE Range :\nSTRUCT\n\thigh : INT;\nEND_STRUCT\nEND_TYPE\n"
               L"TYPE Mode : (ON, OFF);\nEND_TYPE\nTYPE Mode : (UP);\nEND_TYPE\n");
  ASSERT_NE(run.module, nullptr) << run.AllMessages();
  const std::string all = run.AllMessages();
  // What a refusal must carry: the message code, the export line where the second definition
  // starts, and the name as that second definition spells it.
  struct Refusal {
    int code;
    int line;
    const wchar_t* name;
  };
  const Refusal expected[] = {{5120, 13, L"main"}, {4864, 25, L"Twice"}, {5376, 31, L"Lamp"},
                              {4112, 42, L"Range"}, {4112, 49, L"Mode"}};
  std::vector<const PLCERRREC*> refusals;
  for (const PLCERRREC& record : run.errors)
    if (record.type == MSG_ERROR) refusals.push_back(&record);
  // Must be an ASSERT: the loop below indexes expected by the position in refusals, and a longer
  // list would read past its end.
  ASSERT_EQ(refusals.size(), std::size(expected)) << all;
  for (std::size_t i = 0; i < refusals.size(); ++i) {
    EXPECT_EQ(refusals[i]->code, expected[i].code) << all;
    EXPECT_EQ(refusals[i]->letter, L'C');
    EXPECT_EQ(refusals[i]->srcRef.m_nLine, expected[i].line) << all;
    // Stops the test before the next check dereferences the parameter.
    ASSERT_TRUE(refusals[i]->param1);
    EXPECT_EQ(std::wstring(refusals[i]->param1->GetString()), expected[i].name);
  }
  EXPECT_EQ(run.leftOut, 5);
  // Count of one in each list: the second definition is neither added nor put in place of the
  // first.
  EXPECT_EQ(run.module->AccessProgramsList().GetCount(), 1);
  EXPECT_EQ(run.module->AccessFunctionsList().GetCount(), 1);
  EXPECT_EQ(run.module->AccessFunctionBlocksList().GetCount(), 1);
  EXPECT_EQ(run.module->AccessStructsList().GetCount(), 1);
  EXPECT_EQ(run.module->AccessEnumsList().GetCount(), 1);
  auto* main = run.Find<CPlcProgram>(run.module->AccessProgramsList(), L"Main");
  ASSERT_NE(main, nullptr);
  // The variable x comes from the first Main; the refused one declared y instead.
  EXPECT_NE(main->GetVarList().FindByName(L"x"), nullptr);
}

TEST(ExternalSourceCode, NothingToImport) {
  // With no unit or type found, Import gives null, not an empty module.
  Imported comments(L"(* only a comment *)\n");
  EXPECT_EQ(comments.module, nullptr);
  // The comment never closes, so it hides the END_PROGRAM and no complete block is left.
  Imported unclosedComment(L"PROGRAM P (* open\nEND_PROGRAM\n");
  EXPECT_EQ(unclosedComment.module, nullptr);
}

TEST(ExternalSourceCode, LanguagePragmaPlacement) {
  const Case cases[] = {
      {L"PROGRAM P\nVAR\nEND_VAR\nEND_PROGRAM", L"PROGRAM P\n { CODE:ST } VAR\nEND_VAR\nEND_PROGRAM"},
      {L"FUNCTION F : INT\nEND_FUNCTION", L"FUNCTION F : INT\n { CODE:ST } END_FUNCTION"},
      {L"FUNCTION F:INT\nVAR\nEND_VAR\nEND_FUNCTION", L"FUNCTION F:INT\n { CODE:ST } VAR\nEND_VAR\nEND_FUNCTION"},
      {L"FUNCTION F : STRING[20] VAR END_VAR END_FUNCTION", L"FUNCTION F : STRING[20]  { CODE:ST } VAR END_VAR END_FUNCTION"},
      {L"FUNCTION F\nEND_FUNCTION", L"FUNCTION F\n : BOOL { CODE:ST } END_FUNCTION"},
  };
  for (const Case& c : cases) {
    CString text(c.input);
    // The block kind passed in has to match the text: 128 for the rows that begin with the eight
    // letters FUNCTION, 8 for the program row.
    const int kind = CString(c.input).Left(8) == L"FUNCTION" ? 128 : 8;
    // The text is changed in place and the return value tells only whether that worked.
    ASSERT_TRUE(CExternalSourceCode::InsertLanguageQualifier(kind, TYSOURCE_ST, text));
    EXPECT_EQ(CStringToStdString(text), CStringToStdString(CString(c.expected)));
  }
  CString unchanged(L"x := 1;");
  // Kind 0 stands for no block header here: the call succeeds and leaves the text alone.
  EXPECT_TRUE(CExternalSourceCode::InsertLanguageQualifier(0, TYSOURCE_ST, unchanged));
  EXPECT_EQ(unchanged, L"x := 1;");
  CString missing(L"PROGRAM");
  EXPECT_FALSE(CExternalSourceCode::InsertLanguageQualifier(8, TYSOURCE_ST, missing));
}

}  // namespace
