// The module text reader: entry points, XML-first dispatch, the root grammar
// in any order, bodies cut out after the parse, macro bodies.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ModuleTextTestSupport.h"
#include "build/PlcMacro.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcProgram.h"
#include "core/PlcTask.h"
#include "parse/PPlcModule.h"
#include "types/PlcEnum.h"
#include "types/PlcVar.h"

namespace {

// Widens byte by byte, so one byte gives one wide character; that holds for ASCII paths only.
// "mixed.st" becomes RK_TEST_DATA_DIR + "/modules/mixed.st".
std::wstring DataPath(const char* name) {
  const std::string narrow = std::string(RK_TEST_DATA_DIR) + "/modules/" + name;
  return std::wstring(narrow.begin(), narrow.end());
}

// Reads in binary mode so that line ends reach the parser unchanged. A file that cannot be opened
// gives an empty string and no error, which is why the callers assert that the text is not empty
// before they use it.
std::wstring ReadWide(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string narrow = text.str();
  return std::wstring(narrow.begin(), narrow.end());
}

TEST(PPlcModule, DeclarationsInAnyOrderLoadFromAFile) {
  ModuleTextReader reader;
  const std::wstring path = DataPath("mixed.st");
  ASSERT_TRUE(reader.parser.PreProcessPlc(path.c_str())) << (reader.FirstError() ? W(reader.FirstError()->GetText()) : L"");
  CPlcModule& m = reader.module;
  ASSERT_EQ(m.GetProgramsList().GetCount(), 1);
  ASSERT_EQ(m.GetFunctionBlocksList().GetCount(), 1);
  ASSERT_EQ(m.GetMacrosList().GetCount(), 1);
  ASSERT_EQ(m.GetEnumsList().GetCount(), 1);
  ASSERT_EQ(m.GetGlobalVarsList().GetCount(), 2);
  EXPECT_EQ(reader.resource.GetTasksList().GetCount(), 1);

  CPlcProgram* main = m.GetProgramsList()[0]->GetAsProgram();
  // Bodies are compared with their line ends and indentation: nothing is trimmed, unlike the macro
  // body further down, which lacks its last line end.
  EXPECT_EQ(W(main->GetSourceCode()), L"\n  CAL lamp(on := gSwitch)\n");
  EXPECT_EQ(W(main->GetSourceRef().GetSourceName()), path);
  CPlcFunctionBlock* lamp = m.GetFunctionBlocksList()[0]->GetAsFunctionBlock();
  EXPECT_EQ(W(lamp->GetSourceCode()), L"\n  LD on\n  ST gLit\n");
  EXPECT_EQ(lamp->GetSrcType(), TYSOURCE_IL);

  // The assignment made the task in the module and listed the program.
  ASSERT_EQ(m.GetTasksList().GetCount(), 1);
  EXPECT_EQ(m.GetTasksList()[0]->GetAsTask()->GetProgramNames().size(), 1u);

  // The module pragma forced the program's allocation.
  CPlcObjList forced(true, nullptr);
  m.GetForcedAllocation(forced, PLCOBJ_PROGRAM);
  EXPECT_EQ(forced.GetCount(), 1);

  // The macro body starts after its language pragma and has lost its last line end.
  CPlcMacro* inc = m.GetMacrosList()[0]->GetAsMacro();
  ASSERT_NE(inc, nullptr);
  EXPECT_EQ(W(inc->GetSourceText()), L"\n  LD X\n  ADD 1\n  ST X");
  EXPECT_EQ(inc->GetSourceType(), TYSOURCE_IL);
  // Pre-parsed: both uses of the parameter are recorded.
  EXPECT_EQ(inc->GetRefPositions().size(), 2u);
  EXPECT_TRUE(reader.errors.Empty());
}

TEST(PPlcModule, BundledExampleLoads) {
  ModuleTextReader reader;
  const std::wstring text = ReadWide(std::string(RK_TEST_DATA_DIR) + "/../../examples/demo.st");
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(reader.Read(text.c_str(), L"demo.st"));
  CPlcModule& m = reader.module;
  EXPECT_EQ(m.GetFunctionsList().GetCount(), 1);
  EXPECT_EQ(m.GetFunctionBlocksList().GetCount(), 1);
  EXPECT_EQ(m.GetProgramsList().GetCount(), 4);
  EXPECT_EQ(m.GetStructsList().GetCount(), 1);
  EXPECT_EQ(m.GetEnumsList().GetCount(), 1);
  EXPECT_EQ(m.GetGlobalVarsList().GetCount(), 4);
  EXPECT_EQ(reader.resource.GetTasksList().GetCount(), 2);
  EXPECT_EQ(m.GetTasksList().GetCount(), 2);
  for (const CPlcObjList* list : {&m.GetFunctionsList(), &m.GetFunctionBlocksList(), &m.GetProgramsList()}) {
    for (CPlcObject* object : *list) {
      // Functions, function blocks and programs can all be reached as CPlcProgram, so one loop
      // checks language and body for the three lists. The cast has to succeed before the name is
      // read.
      auto* unit = dynamic_cast<CPlcProgram*>(object);
      ASSERT_NE(unit, nullptr);
      // The language is chosen by unit name: Sorter is ST, Gate is SFC, and every other unit of
      // the example must be IL. A new unit in another language needs its own branch here.
      const TYSOURCE language = unit->GetName() == L"Sorter" ? TYSOURCE_ST
                                : unit->GetName() == L"Gate" ? TYSOURCE_SFC
                                                             : TYSOURCE_IL;
      EXPECT_EQ(unit->GetSrcType(), language) << W(unit->GetName().Get());
      EXPECT_FALSE(CString(unit->GetSourceCode()).Trim().IsEmpty()) << W(unit->GetName().Get());
      // The body ends before the unit's closing keyword (an SFC body holds END_STEP).
      EXPECT_EQ(unit->GetSourceCode().Find(language == TYSOURCE_IL ? L"END_" : L"END_PROGRAM"), -1)
          << W(unit->GetName().Get());
    }
  }
  EXPECT_TRUE(reader.errors.Empty());
}

TEST(PPlcModule, UnreadableFileGivesC0004WithThePath) {
  ModuleTextReader reader;
  EXPECT_FALSE(reader.parser.PreProcessPlc(L"/nonexistent/none.st"));
  // Number 4 with letter C makes the message C0004; code and letter are separate fields of the
  // record.
  ASSERT_EQ(reader.ErrorCodes(), std::vector<int>{4});
  const PLCERRREC* error = reader.FirstError();
  EXPECT_EQ(error->letter, L'C');
  ASSERT_TRUE(error->param1);
  EXPECT_EQ(W(*error->param1), L"/nonexistent/none.st");

  CString text = L"kept";
  EXPECT_FALSE(reader.parser.PreProcessLoadFile(L"/nonexistent/none.st", text));
  EXPECT_EQ(reader.errors.NumErrors(), 2);
  EXPECT_TRUE(reader.parser.PreProcessLoadFile(DataPath("mixed.st").c_str(), text));
  EXPECT_NE(text.Find(L"END_RESOURCE"), -1);
}

// A NUL character would end the text early: what follows it (all of it, for a
// NUL in front) would be lost without a word. The read fails with C0001 at the
// NUL's line instead, and nothing of the text is taken into the module.
TEST(PPlcModule, NulCharacterInAFileIsASyntaxError) {
  const std::string good = "PROGRAM P { CODE:IL }\n  LD 1\nEND_PROGRAM\n";
  struct Case {
    std::string text;
    int line;
  };
  // The NULs are made with a count because a plain literal holding one would end there when turned
  // into a std::string.
  const Case cases[] = {
      {std::string(1, '\0') + good, 1},
      {good.substr(0, 22) + std::string(1, '\0') + good.substr(22), 2},
      {good + std::string(1, '\0'), 4},
      {std::string(5, '\0'), 1},
  };
  const std::string path = ::testing::TempDir() + "nul_module_" + std::to_string(::getpid()) + ".st";
  const std::wstring widePath(path.begin(), path.end());
  for (const Case& c : cases) {
    {
      // The inner block closes the stream, and so flushes it, before the parser opens the file.
      std::ofstream out(path, std::ios::binary);
      out.write(c.text.data(), static_cast<std::streamsize>(c.text.size()));
    }
    ModuleTextReader reader;
    EXPECT_FALSE(reader.parser.PreProcessPlc(widePath.c_str())) << c.line;
    ASSERT_EQ(reader.ErrorCodes(), std::vector<int>{1}) << c.line;
    EXPECT_EQ(reader.FirstError()->srcRef.m_nLine, c.line);
    EXPECT_EQ(W(reader.FirstError()->srcRef.GetSourceName()), widePath);
    // Holds for the third case as well, where a complete program stands before the NUL: the load
    // step itself refuses the text, as the call below shows.
    EXPECT_EQ(reader.module.GetProgramsList().GetCount(), 0);
    CString text;
    EXPECT_FALSE(reader.parser.PreProcessLoadFile(widePath.c_str(), text));
  }
  std::remove(path.c_str());
}

TEST(PPlcModule, ModuleXmlDocumentIsReadByTheNativeLoader) {
  ModuleTextReader reader;
  EXPECT_TRUE(reader.parser.PreProcessPlc(DataPath("module.xml").c_str()));
  EXPECT_EQ(reader.errors.size(), 0);
  EXPECT_EQ(reader.module.GetProgramsList().GetCount(), 0);
  // Plain module text is answered with a result of its own instead of a failure, so a caller can
  // tell "not XML" from a failed load and go on to the text grammar.
  EXPECT_EQ(reader.parser.PreProcessModuleXMLFile(L"PROGRAM P END_PROGRAM", L"x"), CPPlcModule::PREPROC_NOT_XML);
}

TEST(PPlcModule, NothingIsReadWithoutModuleOrSink) {
  CPPlcModule parser;
  CMsgParser sink;
  EXPECT_FALSE(parser.PreProcessModule(L"PROGRAM P END_PROGRAM", L"x"));
  EXPECT_FALSE(parser.PreProcessPlc(L"/nonexistent/none.st"));
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  parser.SetModule(&module);
  // The module alone is not enough; the sink is still missing.
  EXPECT_FALSE(parser.PreProcessPlcString(L"PROGRAM P END_PROGRAM", L"x"));
  parser.SetMsgParser(&sink);
  // With both set the read works, though no resource and no error list were given.
  EXPECT_TRUE(parser.PreProcessPlcString(L"PROGRAM P END_PROGRAM", L"x"));
  // One program, not two: the refused read above left nothing in the module.
  EXPECT_EQ(module.GetProgramsList().GetCount(), 1);
}

TEST(PPlcModule, ModulePragmaAcceptsAllocateOnly) {
  ModuleTextReader reader;
  EXPECT_FALSE(reader.Read(L"{DE:\"module\"}\nPROGRAM P END_PROGRAM"));
  EXPECT_EQ(reader.ErrorCodes(), std::vector<int>{5632});
  EXPECT_EQ(reader.FirstError()->srcRef.m_nLine, 1);
}

TEST(PPlcModule, WhatWasReadBeforeAFailureStays) {
  ModuleTextReader reader;
  // Program A is complete, but function F never reaches its END_FUNCTION, so the parse fails at
  // the end of the text. A is already in the module by then; F is not added.
  EXPECT_FALSE(reader.Read(L"PROGRAM A { CODE:IL } LD 1 END_PROGRAM\nFUNCTION F : BOOL\nVAR x : INT; END_VAR\n"));
  EXPECT_EQ(reader.module.GetProgramsList().GetCount(), 1);
  EXPECT_EQ(reader.module.GetFunctionsList().GetCount(), 0);
  // Bodies are cut only after a successful parse.
  EXPECT_TRUE(reader.module.GetProgramsList()[0]->GetAsProgram()->GetSourceCode().IsEmpty());
  ASSERT_EQ(reader.errors.NumErrors(), 1);
}

TEST(PPlcModule, GlobalVariablesWithGroupsAndLocations) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"VAR_GLOBAL\n  a, b : INT := 5;\n{G:\"Motors\"}\n  m AT %MW4.10 : WORD;\nEND_VAR\n"));
  const CPlcObjList& globals = reader.module.GetGlobalVarsList();
  ASSERT_EQ(globals.GetCount(), 3);
  const CPlcVar* a = globals[0]->GetAsVar();
  EXPECT_EQ(W(a->GetInit().GetInitString()), L"5");
  EXPECT_EQ(a->GetOwner(), nullptr);
  const CPlcVar* m = globals[2]->GetAsVar();
  EXPECT_EQ(W(m->GetGroup()), L"Motors");
}

TEST(PPlcModule, SecondReadAddsToTheModuleAndLeavesEarlierBodies) {
  ModuleTextReader reader;
  // Both bodies start at offset 21 of their texts, but their lengths differ: cutting A again from
  // the second text would give " LD 22" in place of " LD 1 ".
  ASSERT_TRUE(reader.Read(L"PROGRAM A { CODE:IL } LD 1 END_PROGRAM", L"one.st"));
  ASSERT_TRUE(reader.Read(L"PROGRAM B { CODE:IL } LD 22 END_PROGRAM", L"two.st"));
  ASSERT_EQ(reader.module.GetProgramsList().GetCount(), 2);
  EXPECT_EQ(W(reader.module.GetProgramsList()[0]->GetAsProgram()->GetSourceCode()), L" LD 1 ");
  EXPECT_EQ(W(reader.module.GetProgramsList()[1]->GetAsProgram()->GetSourceCode()), L" LD 22 ");
}

// Every prefix of a module text either loads or fails with a message: no
// crash, no hang, nothing left half-built in the module lists.
TEST(PPlcModule, TruncatedTextsGiveMessages) {
  const std::wstring text = ReadWide(std::string(RK_TEST_DATA_DIR) + "/modules/mixed.st");
  ASSERT_FALSE(text.empty());
  // Starts at the empty prefix and moves on by five characters, so the cuts are not bound to line
  // or word ends.
  for (std::size_t n = 0; n < text.size(); n += 5) {
    ModuleTextReader reader;
    const std::wstring prefix = text.substr(0, n);
    const bool ok = reader.Read(prefix.c_str());
    if (!ok) {
      // A failed read stops at its first error: one record, not a chain of follow-ups.
      EXPECT_EQ(reader.errors.NumErrors(), 1) << n;
    } else {
      EXPECT_TRUE(reader.errors.Empty()) << n;
    }
  }
}

}  // namespace
