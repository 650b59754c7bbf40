// How the module text reader cuts unit bodies: graphical bodies as plain text
// up to the line of their END keyword, and every kind of line end alike.
#include <gtest/gtest.h>

#include <string>

#include "build/PlcMacro.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "parse/ModuleTextScan.h"
#include "ModuleTextTestSupport.h"

namespace {

const wchar_t* const kLd2Body =
    L"<LD2 version=\"1\">\n"
    L"  <network comment=\"don't stop\">\n"
    L"    <contact name=\"on\" value=\"5$\"/>\n"
    L"  </network>\n"
    L"</LD2>\n";

std::wstring LampModule(const wchar_t* pragma, const wchar_t* body) {
  std::wstring text = L"FUNCTION_BLOCK Lamp { CODE:";
  text += pragma;
  text += L" }\nVAR_INPUT\n  on : BOOL;\nEND_VAR\nVAR\n  label : STRING := 'x';\nEND_VAR\n";
  text += body;
  text += L"END_FUNCTION_BLOCK\n\nPROGRAM P { CODE:IL }\n  LD 1\nEND_PROGRAM\n";
  return text;
}

const CPlcProgram* Unit(const ModuleTextReader& reader, const wchar_t* name) {
  const CPlcObject* object = reader.module.GetFunctionBlocksList().FindByName(name);
  if (object == nullptr) object = reader.module.GetProgramsList().FindByName(name);
  return object != nullptr ? object->GetAsPOU() : nullptr;
}

}  // namespace

TEST(ModuleTextBodies, GraphicalBodyWithApostropheAndDollarIsCutAsPlainText) {
  for (const wchar_t* language : {L"LD2", L"FBD", L"LD", L"SFC"}) {
    SCOPED_TRACE(CStringToStdString(CString(language)));
    ModuleTextReader reader;
    const std::wstring text = LampModule(language, kLd2Body);
    ASSERT_TRUE(reader.Read(text.c_str())) << W(reader.errors.begin() != reader.errors.end()
                                                    ? CString(reader.errors.begin()->GetText())
                                                    : CString());
    const CPlcProgram* lamp = Unit(reader, L"Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(W(lamp->GetSourceCode()), std::wstring(L"\n") + kLd2Body);
    EXPECT_NE(lamp->GetVarList().FindByName(L"label"), nullptr);
    // The unit after it is read as usual.
    const CPlcProgram* program = Unit(reader, L"P");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(W(program->GetSourceCode()), L"\n  LD 1\n");
  }
}

TEST(ModuleTextBodies, IlAndStBodiesKeepTheirCut) {
  // An apostrophe opens a string in IL and ST as before: the text does not read.
  ModuleTextReader reader;
  const std::wstring text = LampModule(L"ST", L"  x := 'don;\n");
  EXPECT_FALSE(reader.Read(text.c_str()));
  EXPECT_EQ(reader.ErrorCodes(), std::vector<int>{1});
}

// In ST units and macros "//" opens a comment to the line end, as the ST
// scanner reads it: quotes and "(*" in it are comment text, wherever it
// stands from the CODE pragma on. Bodies keep their comments as written.
TEST(ModuleTextBodies, StLineCommentsHoldQuotesAsCommentText) {
  struct Case {
    const wchar_t* text;
    const wchar_t* body;  // of Bus, as cut
  };
  const Case cases[] = {
      {L"FUNCTION_BLOCK Bus { CODE:ST }// the device's own bus\nVAR\n  n : INT;\nEND_VAR\n  n := n + 1;\n"
       L"END_FUNCTION_BLOCK\n",
       L"\n  n := n + 1;\n"},
      {L"FUNCTION_BLOCK Bus { CODE:ST }\nVAR\n  n : INT; // don't \"care\n  s : STRING := '// no comment';\n"
       L"END_VAR\n  n := 1; // it's (* open\nEND_FUNCTION_BLOCK\n",
       L"\n  n := 1; // it's (* open\n"},
      {L"FUNCTION_BLOCK Bus { CODE:ST }\nVAR\n  n : INT;\nEND_VAR\n  (* it's // *) n := 2; // \"\nEND_FUNCTION_BLOCK\n",
       L"\n  (* it's // *) n := 2; // \"\n"},
      {L"MACRO INCR\nPAR_MACRO\n  X;\nEND_PAR\n{ CODE:ST }\n  X := X + 1; // X's step\nEND_MACRO\n"
       L"FUNCTION_BLOCK Bus { CODE:ST }\nVAR\n  n : INT;\nEND_VAR\n  INCR(n); // one's more\nEND_FUNCTION_BLOCK\n",
       L"\n  INCR(n); // one's more\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringToStdString(CString(c.text)));
    ModuleTextReader reader;
    ASSERT_TRUE(reader.Read(c.text)) << (reader.FirstError() ? W(CString(reader.FirstError()->GetText())) : L"");
    const CPlcProgram* bus = Unit(reader, L"Bus");
    ASSERT_NE(bus, nullptr);
    EXPECT_NE(bus->GetVarList().FindByName(L"n"), nullptr);
    EXPECT_EQ(W(bus->GetSourceCode()), std::wstring(c.body));
  }
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(cases[3].text));
  ASSERT_EQ(reader.module.GetMacrosList().GetCount(), 1);
}

// A text that stops the parse at its end (a string or comment that never
// closes, an END keyword missing) is reported on its last line, with or
// without a line end after it.
TEST(ModuleTextBodies, MessagesNameALineThatExists) {
  struct Case {
    const wchar_t* text;
    int line;
  };
  const Case cases[] = {
      {L"PROGRAM P { CODE:ST }\nVAR\n  s : STRING;\nEND_VAR\n  s := 'open;\nEND_PROGRAM\n\n", 7},
      {L"PROGRAM P { CODE:ST }\nVAR\n  s : STRING;\nEND_VAR\n  s := 'open;\nEND_PROGRAM", 6},
      {L"PROGRAM P { CODE:IL }\n  LD 1 (* never closed\nEND_PROGRAM\n", 3},
      {L"PROGRAM P { CODE:IL }\n  LD 1\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringToStdString(CString(c.text)));
    ModuleTextReader reader;
    EXPECT_FALSE(reader.Read(c.text));
    const PLCERRREC* error = reader.FirstError();
    ASSERT_NE(error, nullptr);
    EXPECT_GE(error->srcRef.m_nLine, 1);
    EXPECT_LE(error->srcRef.m_nLine, c.line);
  }
}

TEST(ModuleTextBodies, EndKeywordOnlyCountsAsFirstWordOfALine) {
  const wchar_t* body = L"<FBD>\n  <text>END_FUNCTION_BLOCK here</text> END_FUNCTION_BLOCK\n</FBD>\n";
  ModuleTextReader reader;
  const std::wstring text = LampModule(L"FBD", body);
  ASSERT_TRUE(reader.Read(text.c_str()));
  const CPlcProgram* lamp = Unit(reader, L"Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(W(lamp->GetSourceCode()), std::wstring(L"\n") + body);
}

TEST(ModuleTextBodies, GraphicalBodyWithoutEndLineIsReported) {
  ModuleTextReader reader;
  const std::wstring text = L"PROGRAM Q { CODE:FBD }\n<FBD x='don't'/>\n";
  EXPECT_FALSE(reader.Read(text.c_str()));
  EXPECT_FALSE(reader.ErrorCodes().empty());
}

TEST(ModuleTextBodies, MaskKeepsLinesAndOffsets) {
  const CString text(L"PROGRAM A { CODE:SFC }\r\nVAR\r\n  x : INT;\r\nEND_VAR\r\n'$\r\nEND_PROGRAM\r\n");
  CString masked;
  ASSERT_TRUE(moduletext::MaskBodiesForGrammar(text, masked));
  EXPECT_EQ(masked.GetLength(), text.GetLength());
  EXPECT_EQ(W(masked), L"PROGRAM A { CODE:SFC }\r\nVAR\r\n  x : INT;\r\nEND_VAR\r\n  \r\nEND_PROGRAM\r\n");
  // Nothing graphical: nothing to mask.
  EXPECT_FALSE(moduletext::MaskBodiesForGrammar(CString(L"PROGRAM A { CODE:IL }\nLD 1\nEND_PROGRAM\n"), masked));
  // A task assignment and a function with a sized result are no graphical units.
  EXPECT_FALSE(moduletext::MaskBodiesForGrammar(CString(L"PROGRAM A WITH T;\nFUNCTION F : STRING[10]\nEND_FUNCTION\n"), masked));
}

TEST(ModuleTextBodies, LineEndsOfEveryKindReadAlike) {
  const std::wstring lf =
      L"VAR_GLOBAL\n  g : INT;\nEND_VAR\nPROGRAM P { CODE:IL }\nVAR\n  a : INT;\nEND_VAR\n  LD g\n  ST a\nEND_PROGRAM\n"
      L"MACRO M\nPAR_MACRO\n  X;\nEND_PAR\n{ CODE:ST }\n  X := 1;\n  X := 2;\nEND_MACRO\n"
      L"FUNCTION_BLOCK Lamp { CODE:LD2 }\n<LD2 version=\"1\">\n</LD2>\nEND_FUNCTION_BLOCK\n";
  for (const wchar_t* end : {L"\n", L"\r", L"\r\n"}) {
    std::wstring text;
    for (wchar_t c : lf) {
      if (c == L'\n') text += end;
      else text += c;
    }
    ModuleTextReader reader;
    ASSERT_TRUE(reader.Read(text.c_str()));
    const CPlcProgram* program = Unit(reader, L"P");
    ASSERT_NE(program, nullptr);
    // Token lines of the unit count every line end: P's name is on zero-based line 3.
    EXPECT_EQ(program->GetSourceRef().m_nLine, 3);
    // Bodies hold line feeds only, whatever the text used.
    EXPECT_EQ(W(program->GetSourceCode()), L"\n  LD g\n  ST a\n");
    EXPECT_EQ(W(Unit(reader, L"Lamp")->GetSourceCode()), L"\n<LD2 version=\"1\">\n</LD2>\n");
    ASSERT_EQ(reader.module.GetMacrosList().GetCount(), 1);
    const CPlcMacro* macro = reader.module.GetMacrosList()[0]->GetAsMacro();
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(W(macro->GetSourceText()), L"\n  X := 1;\n  X := 2;");
  }
  CString text(L"a\rb\r\nc\r");
  EXPECT_TRUE(moduletext::NormalizeLoneCarriageReturns(text));
  EXPECT_EQ(W(text), L"a\nb\r\nc\n");
  EXPECT_FALSE(moduletext::NormalizeLoneCarriageReturns(text));
}
