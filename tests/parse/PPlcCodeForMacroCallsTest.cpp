/*
 * Drives CPPlcCodeForMacroCalls over short IL and ST texts and checks the elements it finds: macro
 * calls and conditional blocks, in text order. A test puts candidate macros into a Macros list,
 * hands the list to Scan with the text and its language, then reads GetElements, or GetMsgParser
 * after a scan that fails. Offsets in the elements are zero-based and inclusive at both ends, and
 * lines count from zero, so expected values can be counted straight off the literals.
 */
#include "parse/PPlcCodeForMacroCalls.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "build/PlcMacro.h"
#include "core/PlcObjList.h"
#include "types/PlcVar.h"

namespace {

// A list of macros the scan may find.
struct Macros {
  CPlcObjList list{false, false, nullptr};

  // Gives the macro one variable per name in params; a call's argument count is checked against
  // these. The returned pointer lets a test compare an element's macro by identity.
  CPlcMacro* Add(const wchar_t* name, TYSOURCE type, std::initializer_list<const wchar_t*> params) {
    auto* macro = new CPlcMacro();
    macro->SetName(name);
    macro->SetSourceType(type);
    for (const wchar_t* p : params) {
      auto* var = new CPlcVar();
      var->SetOwner(macro);
      var->SetName(p);
      macro->GetParameters().AddTail(var);
    }
    list.AddTail(macro);
    return macro;
  }
};

// Both bounds are inclusive, hence the + 1: 5 and 8 give four characters.
std::wstring Text(const wchar_t* text, int first, int last) {
  return std::wstring(text).substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}

}  // namespace

TEST(PPlcCodeForMacroCalls, BareMacroNamesInIL) {
  Macros m;
  CPlcMacro* inc = m.Add(L"INCR", TYSOURCE_IL, {});
  const wchar_t* text = L"LD a\nincr\nST b\n  INCR\n";
  CPPlcCodeForMacroCalls scan;
  ASSERT_TRUE(scan.Scan(text, TYSOURCE_IL, &m.list, nullptr));
  const auto& els = scan.GetElements();
  ASSERT_EQ(els.size(), 2u);
  // Identifiers compare without regard to case.
  EXPECT_TRUE(els[0]->isMacroCall);
  EXPECT_EQ(els[0]->macro, inc);
  EXPECT_EQ(els[0]->callStart, 5);
  EXPECT_EQ(els[0]->callEnd, 8);
  EXPECT_EQ(Text(text, els[0]->callStart, els[0]->callEnd), L"incr");
  EXPECT_EQ(els[0]->startLine, 1);
  EXPECT_EQ(els[0]->endLine, 1);
  EXPECT_TRUE(els[0]->parameters.empty());
  EXPECT_EQ(Text(text, els[1]->callStart, els[1]->callEnd), L"INCR");
  EXPECT_EQ(els[1]->startLine, 3);
}

TEST(PPlcCodeForMacroCalls, ParametersAsWritten) {
  Macros m;
  m.Add(L"M", TYSOURCE_ST, {L"X", L"Y"});
  // Only commas outside inner parentheses separate parameters, so f(a, b) stays whole. Blanks and
  // line feeds beside a comma are kept, which is why the second parameter is " c".
  const wchar_t* text = L"M(f(a, b), c);\nM( a ,\n b+1 );";
  CPPlcCodeForMacroCalls scan;
  ASSERT_TRUE(scan.Scan(text, TYSOURCE_ST, &m.list, nullptr));
  const auto& els = scan.GetElements();
  ASSERT_EQ(els.size(), 2u);
  ASSERT_EQ(els[0]->parameters.size(), 2u);
  EXPECT_STREQ(els[0]->parameters[0].GetString(), L"f(a, b)");
  EXPECT_STREQ(els[0]->parameters[1].GetString(), L" c");
  EXPECT_EQ(Text(text, els[0]->callStart, els[0]->callEnd), L"M(f(a, b), c)");
  ASSERT_EQ(els[1]->parameters.size(), 2u);
  EXPECT_STREQ(els[1]->parameters[0].GetString(), L" a ");
  EXPECT_STREQ(els[1]->parameters[1].GetString(), L"\n b+1 ");
  EXPECT_EQ(els[1]->startLine, 1);
  EXPECT_EQ(els[1]->endLine, 2);
  EXPECT_EQ(Text(text, els[1]->callStart, els[1]->callEnd), L"M( a ,\n b+1 )");
}

TEST(PPlcCodeForMacroCalls, EmptyParenthesesAreOneEmptyParameter) {
  {
    Macros m;
    m.Add(L"M", TYSOURCE_ST, {L"X"});
    CPPlcCodeForMacroCalls scan;
    ASSERT_TRUE(scan.Scan(L"M();", TYSOURCE_ST, &m.list, nullptr));
    ASSERT_EQ(scan.GetElements().size(), 1u);
    ASSERT_EQ(scan.GetElements()[0]->parameters.size(), 1u);
    EXPECT_TRUE(scan.GetElements()[0]->parameters[0].IsEmpty());
    // Offset 2 is the closing parenthesis; the semicolon is not part of the call.
    EXPECT_EQ(scan.GetElements()[0]->callEnd, 2);
  }
  {
    // A macro without parameters called with "()": one parameter too many.
    Macros m;
    m.Add(L"M", TYSOURCE_ST, {});
    CPPlcCodeForMacroCalls scan;
    EXPECT_FALSE(scan.Scan(L"x := 1;\nM();", TYSOURCE_ST, &m.list, nullptr));
    EXPECT_EQ(scan.GetMsgParser().GetCode(), SCAN_ERR_TOO_MANY_PARAMS);
    EXPECT_TRUE(scan.GetMsgParser().IsLocked());
    EXPECT_EQ(scan.GetMsgParser().GetSourceRef().m_nLine, 1);
    // "x := 1;" and the line feed fill offsets 0 to 7 and M is at 8, so 10 is the closing
    // parenthesis.
    EXPECT_EQ(scan.GetMsgParser().GetSourceRef().m_nStart, 10);
  }
}

TEST(PPlcCodeForMacroCalls, WrongParameterCounts) {
  struct Case {
    const wchar_t* text;
    int code;
  };
  // The macro takes two parameters. Three arguments give the "too many" code; one argument, or the
  // bare name, gives the count code.
  const Case cases[] = {
      {L"M(a, b, c);", SCAN_ERR_TOO_MANY_PARAMS},
      {L"M(a);", SCAN_ERR_PARAM_COUNT},
      {L"y := M;", SCAN_ERR_PARAM_COUNT},
  };
  for (const Case& c : cases) {
    Macros m;
    m.Add(L"M", TYSOURCE_ST, {L"X", L"Y"});
    CPPlcCodeForMacroCalls scan;
    EXPECT_FALSE(scan.Scan(c.text, TYSOURCE_ST, &m.list, nullptr)) << c.text;
    EXPECT_EQ(scan.GetMsgParser().GetCode(), c.code) << c.text;
    EXPECT_TRUE(scan.GetMsgParser().IsLocked()) << c.text;
    if (c.code == SCAN_ERR_PARAM_COUNT) {
      EXPECT_TRUE(scan.GetMsgParser().GetSourceRef().IsCodeRef());
      EXPECT_STREQ(scan.GetMsgParser().GetSourceRef().GetCodeRef().GetString(), L"M");
    }
  }
}

TEST(PPlcCodeForMacroCalls, WordsThatAreNoCallsArePassedOver) {
  Macros m;
  // M takes no parameters, so a bare M would be a complete call. A wrong match would therefore
  // show up as an element, not as a failed scan.
  m.Add(L"M", TYSOURCE_ST, {});
  m.Add(L"ILM", TYSOURCE_IL, {});
  CPPlcCodeForMacroCalls scan;
  // In a comment, in a string, a longer word, a macro of the other language.
  ASSERT_TRUE(scan.Scan(L"(* M *) s := 'M'; MM := ILM; // M\n", TYSOURCE_ST, &m.list, nullptr));
  EXPECT_TRUE(scan.GetElements().empty());
  // Without candidates nothing is a call.
  ASSERT_TRUE(scan.Scan(L"M; ILM;", TYSOURCE_ST, nullptr, nullptr));
  EXPECT_TRUE(scan.GetElements().empty());
}

TEST(PPlcCodeForMacroCalls, ConditionalBlock) {
  Macros m;
  const wchar_t* text = L"x := 1;\n{IFDEF: A AND NOT B}\ny := 2;\n{ENDIF} z := 3;";
  CPPlcCodeForMacroCalls scan;
  ASSERT_TRUE(scan.Scan(text, TYSOURCE_ST, &m.list, nullptr));
  ASSERT_EQ(scan.GetElements().size(), 1u);
  const MacroCodeElement& e = *scan.GetElements()[0];
  EXPECT_FALSE(e.isMacroCall);
  // The condition is put together from its words with one blank after each, hence the blank at the
  // end.
  EXPECT_STREQ(e.condition.GetString(), L"A AND NOT B ");
  EXPECT_EQ(Text(text, e.ifdefStart, e.ifdefHeaderEnd), L"{IFDEF: A AND NOT B}");
  EXPECT_EQ(e.ifdefLine, 1);
  EXPECT_EQ(Text(text, e.endifStart, e.endifEnd), L"{ENDIF}");
  EXPECT_EQ(e.endifEndLine, 3);
  // Header end and end-mark start are inclusive, so one step inward from each gives the body, its
  // line feeds included.
  EXPECT_EQ(Text(text, e.ifdefHeaderEnd + 1, e.endifStart - 1), L"\ny := 2;\n");
}

TEST(PPlcCodeForMacroCalls, BlocksAndCallsInTextOrder) {
  Macros m;
  m.Add(L"M", TYSOURCE_IL, {L"P"});
  const wchar_t* text = L"M(1)\n{IFDEF:A}LD x\n{ENDIF}\n{IFDEF:(B OR C)}{ENDIF}M(2)\n";
  CPPlcCodeForMacroCalls scan;
  ASSERT_TRUE(scan.Scan(text, TYSOURCE_IL, &m.list, nullptr));
  const auto& els = scan.GetElements();
  ASSERT_EQ(els.size(), 4u);
  EXPECT_TRUE(els[0]->isMacroCall);
  EXPECT_FALSE(els[1]->isMacroCall);
  EXPECT_STREQ(els[1]->condition.GetString(), L"A ");
  EXPECT_FALSE(els[2]->isMacroCall);
  // Parentheses are words of the condition too, so each gets its own blank.
  EXPECT_STREQ(els[2]->condition.GetString(), L"( B OR C ) ");
  EXPECT_EQ(Text(text, els[2]->ifdefStart, els[2]->endifEnd), L"{IFDEF:(B OR C)}{ENDIF}");
  EXPECT_TRUE(els[3]->isMacroCall);
  EXPECT_STREQ(els[3]->parameters[0].GetString(), L"2");
  EXPECT_EQ(els[3]->startLine, 3);
}

TEST(PPlcCodeForMacroCalls, PragmasOutsideBlocksArePassedOver) {
  Macros m;
  CPPlcCodeForMacroCalls scan;
  ASSERT_TRUE(scan.Scan(L"{L:5} x := 1; {IL}", TYSOURCE_ST, &m.list, nullptr));
  EXPECT_TRUE(scan.GetElements().empty());
}

TEST(PPlcCodeForMacroCalls, MalformedBlocksFailTheScan) {
  const wchar_t* texts[] = {
      L"{IFDEF: A} x := 1; {L:4} {ENDIF}",  // a pragma in the code
      L"{IFDEF: A} {IFDEF: B} {ENDIF}",     // nested header
      L"x := 1; {IFDEF: A} y := 2;",         // no end mark
      L"{IFDEF A} y := 2; {ENDIF}",          // no ":"
  };
  for (const wchar_t* text : texts) {
    Macros m;
    CPPlcCodeForMacroCalls scan;
    EXPECT_FALSE(scan.Scan(text, TYSOURCE_ST, &m.list, nullptr)) << text;
    // The four shapes share code 1, so the code alone does not tell which one was met.
    EXPECT_EQ(scan.GetMsgParser().GetCode(), 1) << text;
  }
}

TEST(PPlcCodeForMacroCalls, MarkersOfEarlierPassesRenumberLines) {
  Macros m;
  m.Add(L"M", TYSOURCE_ST, {});
  const wchar_t* text = L"M;\nx;\ny;\n $$ENDMACRO$17 M;\nM;\n $$IFD$40 \n\nM;";
  CPPlcCodeForMacroCalls scan;
  ASSERT_TRUE(scan.Scan(text, TYSOURCE_ST, &m.list, nullptr));
  const auto& els = scan.GetElements();
  ASSERT_EQ(els.size(), 4u);
  EXPECT_EQ(els[0]->startLine, 0);
  EXPECT_EQ(els[1]->startLine, 17);
  EXPECT_EQ(els[2]->startLine, 18);
  EXPECT_EQ(els[3]->startLine, 42);
  // A word that only begins like a marker changes nothing.
  ASSERT_TRUE(scan.Scan(L"$$IFD$4x\nM;", TYSOURCE_ST, &m.list, nullptr));
  ASSERT_EQ(scan.GetElements().size(), 1u);
  EXPECT_EQ(scan.GetElements()[0]->startLine, 1);
}

TEST(PPlcCodeForMacroCalls, ScansStartAfresh) {
  Macros m;
  m.Add(L"M", TYSOURCE_ST, {L"A"});
  CPPlcCodeForMacroCalls scan;
  EXPECT_FALSE(scan.Scan(L"M;", TYSOURCE_ST, &m.list, nullptr));
  // The failed scan has left a message behind, which is cleared here before the scanner is used
  // again.
  scan.GetMsgParser().Reset();
  ASSERT_TRUE(scan.Scan(L"M(1); M(2);", TYSOURCE_ST, &m.list, nullptr));
  EXPECT_EQ(scan.GetElements().size(), 2u);
  scan.ClearElements();
  EXPECT_TRUE(scan.GetElements().empty());
}
