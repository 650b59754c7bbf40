/*
 * Runs macro declarations and macro bodies through their parsers and compares the results down to
 * single character positions. The two stages are mostly tested apart. MacroText feeds module text
 * to the declaration handler, which adds accepted macros to a list together with the limits of
 * their bodies. BodyMacro skips that stage and builds a macro by hand, whose body parser then
 * yields local variables, the end of the declarations and the reference positions. A test that
 * joins both stages sets the source text in between.
 */
#include "parse/PPlcMacro.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "build/PlcMacro.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// A small root of module text that holds nothing but MACRO declarations.
PRS_ELEM macroTextRoot[] = {
    PrsTable(L"mcrDec", mcrDec, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// Picks the handler by table name: mcrDec goes to the macro handler and other names stay with this
// root, so the string here and the entry in macroTextRoot must keep the same name.
class MacroTextRoot : public CStateParser {
 public:
  explicit MacroTextRoot(CPPlcMacro& handler) : m_handler(handler) {}
  CStateParser* GetStateParser(const wchar_t* table) override {
    if (table != nullptr && std::wcscmp(table, L"mcrDec") == 0) return &m_handler;
    return this;
  }

 private:
  CPPlcMacro& m_handler;
};

// Reads module text the way the module reader does: the module-text
// tokenizer (IL, with the line feed as separator word), then each macro's
// body cut out from one character after its start up to its end.
class MacroText {
 public:
  MacroText() : m_tokenizer(nullptr, 0, L'\'', L'\\'), m_macros(false, false, L""), m_root(m_handler) {
    CParser::CreateILtokenizer(&m_tokenizer);
    m_engine.SetParser(&m_tokenizer);
    m_engine.SetRootTable(macroTextRoot);
    m_engine.SetStateParser(&m_root);
    m_engine.SetMsgParser(&m_msg);
    m_engine.AddSeparatorWord(L"\n");
    m_handler.SetModule(nullptr, &m_macros);
  }

  // Resets the message sink but not the macro list, so a second call adds to what the first one
  // left and can collide with its names. It also replaces m_text, from which Body cuts: read the
  // body of a macro before parsing the next text.
  bool Parse(const wchar_t* text) {
    m_text = text;
    m_msg.Reset();
    return m_engine.ParseNamedString(text, L"MODTEXT");
  }

  CPlcMacro* Macro(int index) const { return m_macros[static_cast<unsigned>(index)]->GetAsMacro(); }

  // The body as the module reader cuts it.
  std::wstring Body(const CPlcMacro& macro) const {
    // In "MACRO M PAR_MACRO END_PAR { CODE:ST } x := 1; END_MACRO" the start is the closing brace
    // at 36 and the end is the blank at 45, so the body is the nine characters 37 to 45.
    const int first = macro.GetBodyStart().m_nStart + 1;
    const int last = macro.GetBodyEnd().m_nStart;
    // An end before the start means an empty body. Without this return a negative length would
    // turn into a huge size_t, and substr would give the rest of the text.
    if (last < first) return std::wstring();
    return m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
  }

  CPlcObjList& Macros() { return m_macros; }
  const CMsgParser& Msg() const { return m_msg; }

 private:
  CParser m_tokenizer;
  CCodeParser m_engine;
  CMsgParser m_msg;
  CPlcObjList m_macros;
  CPPlcMacro m_handler;
  MacroTextRoot m_root;
  std::wstring m_text;
};

// Copies the entries out of their pointers, so that results compare by value and one taken before
// a second parse can still be used after it.
std::vector<MacroRefPosition> Positions(const CPlcMacro& macro) {
  std::vector<MacroRefPosition> out;
  for (const auto& p : macro.GetRefPositions()) out.push_back(*p);
  return out;
}

// ---------------------------------------------------------------------------
// MACRO declarations

TEST(PPlcMacro, DeclarationWithoutParameters) {
  MacroText reader;
  const wchar_t* text = L"MACRO M PAR_MACRO END_PAR { CODE:ST } x := 1; END_MACRO";
  ASSERT_TRUE(reader.Parse(text));
  ASSERT_EQ(reader.Macros().GetCount(), 1);
  const CPlcMacro* m = reader.Macro(0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->GetName().GetString(), L"M");
  EXPECT_TRUE(m->GetParameters().IsEmpty());
  EXPECT_EQ(m->GetSourceType(), TYSOURCE_ST);
  EXPECT_EQ(reader.Body(*m), L" x := 1; ");
  // The macro's own position is its name; the body is not parsed here.
  EXPECT_EQ(m->GetSourceRef().m_nStart, 6);
  EXPECT_STREQ(m->GetSourceRef().GetSourceName().GetString(), L"MODTEXT");
  EXPECT_TRUE(m->GetSourceText().IsEmpty());
  EXPECT_EQ(m->GetParentList(), &reader.Macros());
}

TEST(PPlcMacro, DeclarationWithParametersPragmasAndLines) {
  MacroText reader;
  const wchar_t* text =
      L"MACRO ADDM {DE:\"adds two values\"} {HIDDEN:ON}\n"
      L"PAR_MACRO\n"
      L"  A; {DE:\" first summand \"}\n"
      L"  B;\n"
      L"END_PAR\n"
      L"{CODE:IL}\n"
      L"LD A\n"
      L"ADD B\n"
      L"END_MACRO\n"
      L"MACRO NEXT PAR_MACRO END_PAR {CODE:ST} END_MACRO\n";
  ASSERT_TRUE(reader.Parse(text)) << reader.Msg().GetCode();
  ASSERT_EQ(reader.Macros().GetCount(), 2);
  const CPlcMacro* m = reader.Macro(0);
  EXPECT_STREQ(m->GetName().GetString(), L"ADDM");
  EXPECT_STREQ(m->GetDescription().GetString(), L"adds two values");
  EXPECT_TRUE(m->IsHidden());
  EXPECT_EQ(m->GetSourceType(), TYSOURCE_IL);
  ASSERT_EQ(m->GetParameters().GetCount(), 2);
  EXPECT_STREQ(m->GetParameters()[0]->GetName().GetString(), L"A");
  // Trimmed first, then unquoted: the blanks inside the quotes stay.
  EXPECT_STREQ(m->GetParameters()[0]->GetDescription().GetString(), L" first summand ");
  EXPECT_STREQ(m->GetParameters()[1]->GetName().GetString(), L"B");
  EXPECT_TRUE(m->GetParameters()[1]->GetDescription().IsEmpty());
  EXPECT_EQ(m->GetParameters()[0]->GetOwner(), m);
  EXPECT_EQ(reader.Body(*m), L"\nLD A\nADD B\n");

  // Both declarations go through one handler, so the hidden flag, description and language of ADDM
  // must not show up in NEXT.
  const CPlcMacro* next = reader.Macro(1);
  EXPECT_STREQ(next->GetName().GetString(), L"NEXT");
  EXPECT_EQ(next->GetSourceType(), TYSOURCE_ST);
  EXPECT_FALSE(next->IsHidden());
  EXPECT_TRUE(next->GetDescription().IsEmpty());
  EXPECT_EQ(reader.Body(*next), L" ");
}

// The pragma after END_PAR decides the language: IL, ST, or unset.
TEST(PPlcMacro, LanguageOfThePragmaAfterTheParameters) {
  struct Case {
    const wchar_t* text;
    TYSOURCE expected;
  } cases[] = {
      {L"MACRO M PAR_MACRO END_PAR {CODE:IL} LD 1 END_MACRO", TYSOURCE_IL},
      {L"MACRO M PAR_MACRO END_PAR {CODE:ENCODEST} x END_MACRO", TYSOURCE_ST},
      {L"MACRO M PAR_MACRO END_PAR {CODE:FBD} x END_MACRO", TYSOURCE_UNSET},
      {L"MACRO M PAR_MACRO END_PAR {DE:x} x END_MACRO", TYSOURCE_UNSET},
      {L"MACRO M {CODE:ST} PAR_MACRO END_PAR {DE:x} x END_MACRO", TYSOURCE_ST},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh reader, because all rows declare M and a second M in the same list is
    // refused.
    MacroText reader;
    ASSERT_TRUE(reader.Parse(c.text)) << c.text;
    ASSERT_EQ(reader.Macros().GetCount(), 1);
    EXPECT_EQ(reader.Macro(0)->GetSourceType(), c.expected) << c.text;
  }
}

TEST(PPlcMacro, UnsetLanguageFailsTheBodyParseNamingTheMacro) {
  MacroText reader;
  ASSERT_TRUE(reader.Parse(L"MACRO NOLANG PAR_MACRO END_PAR {DE:x} x := 1; END_MACRO"));
  CPlcMacro* m = reader.Macro(0);
  m->SetSourceText(L" x := 1; ");
  ProgramErrorCapture capture;
  EXPECT_FALSE(m->GetBodyParser().ParseCode());
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_NE(capture.Records()[0].text.find(L"NOLANG"), std::wstring::npos);
  // A failed parse leaves -1, which tells it apart from a body without declarations, where the end
  // is 0.
  EXPECT_EQ(m->GetDeclarationEnd(), -1);
  // A later parse is not blocked by the failed one.
  m->SetSourceType(TYSOURCE_ST);
  EXPECT_TRUE(m->GetBodyParser().ParseCode());
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PPlcMacro, RefusedDeclarations) {
  struct Case {
    const wchar_t* text;
    int code;    // message code expected in the sink
    // False in the rows with the general code 1 and in the {G:grp} row, true in the others.
    bool locked;
    // Refused macros are not kept. The 1 in the two duplicate rows is the first M, accepted before
    // the second was refused; M and m clash because macro names ignore case.
    int macros;  // macros left in the list
  } cases[] = {
      // No pragma after END_PAR.
      {L"MACRO M PAR_MACRO END_PAR x := 1; END_MACRO", 1, false, 0},
      // PAR_MACRO and END_PAR are required.
      {L"MACRO M {CODE:ST} x := 1; END_MACRO", 1, false, 0},
      {L"MACRO M PAR_MACRO a; {CODE:ST} x := 1; END_MACRO", 1, false, 0},
      // Parameters have no type.
      {L"MACRO M PAR_MACRO a : INT; END_PAR {CODE:ST} x END_MACRO", 1, false, 0},
      // A repeated parameter name.
      {L"MACRO M PAR_MACRO a; a; END_PAR {CODE:ST} x END_MACRO", 5890, true, 0},
      // A second macro of the same name.
      {L"MACRO M PAR_MACRO END_PAR {CODE:ST} x END_MACRO MACRO M PAR_MACRO END_PAR {CODE:ST} y END_MACRO", 5889,
       true, 1},
      // Names compare as identifiers.
      {L"MACRO M PAR_MACRO END_PAR {CODE:ST} x END_MACRO MACRO m PAR_MACRO END_PAR {CODE:ST} y END_MACRO", 5889,
       true, 1},
      // The declaration takes CODE, DE and HIDDEN pragmas only; a bad HIDDEN value.
      {L"MACRO M {G:grp} PAR_MACRO END_PAR {CODE:ST} x END_MACRO", 5632, false, 0},
      {L"MACRO M {ALLOCATE:x} PAR_MACRO END_PAR {CODE:ST} x END_MACRO", 5632, true, 0},
      {L"MACRO M {NOSUCH:x} PAR_MACRO END_PAR {CODE:ST} x END_MACRO", 5632, true, 0},
      {L"MACRO M {HIDDEN:YES} PAR_MACRO END_PAR {CODE:ST} x END_MACRO", 5633, true, 0},
      {L"MACRO M PAR_MACRO END_PAR {CODE:st} x END_MACRO", 5632, true, 0},
      // No END_MACRO.
      {L"MACRO M PAR_MACRO END_PAR {CODE:ST} x := 1;", 1, false, 0},
  };
  for (const Case& c : cases) {
    MacroText reader;
    EXPECT_FALSE(reader.Parse(c.text)) << c.text;
    EXPECT_EQ(reader.Msg().GetCode(), c.code) << c.text;
    EXPECT_EQ(reader.Msg().IsLocked(), c.locked) << c.text;
    EXPECT_EQ(reader.Macros().GetCount(), c.macros) << c.text;
  }
}

TEST(PPlcMacro, DuplicateParameterMessageStandsAtTheRepeatedName) {
  MacroText reader;
  const wchar_t* text = L"MACRO M PAR_MACRO a; b; a; END_PAR {CODE:ST} x END_MACRO";
  ASSERT_FALSE(reader.Parse(text));
  EXPECT_EQ(reader.Msg().GetCode(), 5890);
  // Counting from 0, the first a stands at 18, b at 21 and the repeated a at 24.
  EXPECT_EQ(reader.Msg().GetSourceRef().m_nStart, 24);
  EXPECT_STREQ(reader.Msg().GetToken().GetString(), L"a");
}

// The handler takes an accepted, a refused and another accepted declaration in turn. The refused
// A1 must leave nothing behind: the list grows from one macro to two, and A2 gets just its own q
// and r.
TEST(PPlcMacro, HandlerIsReusedForEveryDeclaration) {
  MacroText reader;
  ASSERT_TRUE(reader.Parse(L"MACRO A1 PAR_MACRO p; END_PAR {CODE:IL} LD p END_MACRO"));
  ASSERT_FALSE(reader.Parse(L"MACRO A1 PAR_MACRO END_PAR {CODE:IL} LD 1 END_MACRO"));
  EXPECT_EQ(reader.Msg().GetCode(), 5889);
  ASSERT_TRUE(reader.Parse(L"MACRO A2 PAR_MACRO q; r; END_PAR {CODE:ST} q := r; END_MACRO"));
  ASSERT_EQ(reader.Macros().GetCount(), 2);
  EXPECT_EQ(reader.Macro(0)->GetParameters().GetCount(), 1);
  EXPECT_EQ(reader.Macro(1)->GetParameters().GetCount(), 2);
  EXPECT_EQ(reader.Macro(1)->GetSourceType(), TYSOURCE_ST);
}

// ---------------------------------------------------------------------------
// Macro bodies

struct BodyMacro {
  CPlcMacro macro;
  // The order of params matters: the index of a parameter in this list is the first number of an
  // expected MacroRefPosition that names a parameter.
  BodyMacro(TYSOURCE type, std::initializer_list<const wchar_t*> params, const wchar_t* body) {
    macro.SetName(L"MBODY");
    macro.SetSourceType(type);
    macro.SetSourceText(body);
    for (const wchar_t* name : params) {
      auto* var = new CPlcVar();
      var->SetOwner(&macro);
      var->SetName(name);
      macro.GetParameters().AddTail(var);
    }
  }
};

TEST(PPlcMacroCode, LocalVariableAndReferences) {
  BodyMacro b(TYSOURCE_ST, {L"A"}, L"#defvar T : INT; T := A;");
  ASSERT_TRUE(b.macro.GetBodyParser().ParseCode());
  ASSERT_EQ(b.macro.GetLocalVars().GetCount(), 1);
  const CPlcVar* t = b.macro.GetLocalVars()[0]->GetAsVar();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->GetName().GetString(), L"T");
  EXPECT_EQ(t->GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(t->GetOwner(), nullptr);
  EXPECT_EQ(b.macro.GetDeclarationEnd(), 15);
  // An entry holds an index, the first and last character to replace, and true for a parameter or
  // false for a local variable. T at 17 is local variable 0 and A at 22 is parameter 0; the T
  // inside the declaration is not listed.
  const std::vector<MacroRefPosition> expected = {{0, 17, 17, false}, {0, 22, 22, true}};
  EXPECT_EQ(Positions(b.macro), expected);
}

TEST(PPlcMacroCode, BodyWithoutDeclarations) {
  BodyMacro b(TYSOURCE_ST, {L"A"}, L"x := A + 1;");
  ASSERT_TRUE(b.macro.ProcessMacro());
  EXPECT_EQ(b.macro.GetDeclarationEnd(), 0);
  EXPECT_TRUE(b.macro.GetLocalVars().IsEmpty());
  const std::vector<MacroRefPosition> expected = {{0, 5, 5, true}};
  EXPECT_EQ(Positions(b.macro), expected);
}

// An empty body is a valid result, not a failure: it has no references and a declaration end of 0,
// like a body of code only.
TEST(PPlcMacroCode, EmptyBodyIsAccepted) {
  BodyMacro b(TYSOURCE_IL, {L"A"}, L"");
  EXPECT_TRUE(b.macro.ProcessMacro());
  EXPECT_EQ(b.macro.GetDeclarationEnd(), 0);
  EXPECT_TRUE(b.macro.GetRefPositions().empty());
}

// Which tokens name a parameter or a local variable, and which characters an
// expansion replaces.
TEST(PPlcMacroCode, ReferenceMatching) {
  // In "#X1" the entry 0 to 1 covers the sign and the X, while the 1 stays in the text. With X
  // declared before XY, "#XY" matches X and leaves the Y; without the sign, XY is compared as a
  // whole token and gives parameter 1.
  struct Case {
    TYSOURCE type;
    std::initializer_list<const wchar_t*> params;
    const wchar_t* body;
    std::vector<MacroRefPosition> expected;
  };
  const Case cases[] = {
      // Exact, case-sensitive, whole token.
      {TYSOURCE_ST, {L"X"}, L"X1 := 0;", {}},
      {TYSOURCE_ST, {L"X"}, L"x := 0;", {}},
      {TYSOURCE_ST, {L"X"}, L"X := 0;", {{0, 0, 0, true}}},
      // Token pasting: "#" and the name, the rest of the token stays.
      {TYSOURCE_ST, {L"X"}, L"#X1 := 0;", {{0, 0, 1, true}}},
      {TYSOURCE_ST, {L"X"}, L"y := #X_in;", {{0, 5, 6, true}}},
      // "#" apart from the name pastes nothing.
      {TYSOURCE_ST, {L"X"}, L"y := # X;", {{0, 7, 7, true}}},
      // The first declared parameter that the token begins with wins for "#".
      {TYSOURCE_ST, {L"X", L"XY"}, L"XY := 0;", {{1, 0, 1, true}}},
      {TYSOURCE_ST, {L"X", L"XY"}, L"#XY := 0;", {{0, 0, 1, true}}},
      {TYSOURCE_ST, {L"XY", L"X"}, L"#XY := 0;", {{0, 0, 2, true}}},
      // Local variables: exact token, the "#" stays in the text.
      {TYSOURCE_ST, {}, L"#defvar T : INT; #T := 1;", {{0, 18, 18, false}}},
      {TYSOURCE_ST, {}, L"#defvar T : INT; t := T1;", {}},
      // "." separates tokens in ST bodies only.
      {TYSOURCE_ST, {L"S"}, L"S.field := 1;", {{0, 0, 0, true}}},
      {TYSOURCE_IL, {L"S"}, L"LD S.field", {}},
      {TYSOURCE_IL, {L"S"}, L"LD #S.field", {{0, 3, 4, true}}},
      // Strings and comments are no references.
      {TYSOURCE_ST, {L"X"}, L"s := 'X'; (* X *) X := 1;", {{0, 18, 18, true}}},
      // A parameter shadows a local of the same name.
      {TYSOURCE_ST, {L"T"}, L"#defvar T : INT; T := 1;", {{0, 17, 17, true}}},
  };
  for (const Case& c : cases) {
    BodyMacro b(c.type, c.params, c.body);
    ASSERT_TRUE(b.macro.ProcessMacro()) << c.body;
    EXPECT_EQ(Positions(b.macro), c.expected) << c.body;
  }
}

TEST(PPlcMacroCode, ILBodyWithDeclarationsOnSeparateLines) {
  const wchar_t* body = L"#defvar T : INT;\n#defvar F : BOOL;\nLD A\nST T\nLD T\nST F\n";
  BodyMacro b(TYSOURCE_IL, {L"A"}, body);
  ASSERT_TRUE(b.macro.ProcessMacro());
  ASSERT_EQ(b.macro.GetLocalVars().GetCount(), 2);
  EXPECT_STREQ(b.macro.GetLocalVars()[1]->GetName().GetString(), L"F");
  EXPECT_EQ(b.macro.GetLocalVars()[1]->GetAsVar()->GetType().GetType(), TYVAR_BOOL);
  // The first line takes characters 0 to 16 with its line feed, so the second declaration starts
  // at 17 and its semicolon stands at 33.
  EXPECT_EQ(b.macro.GetDeclarationEnd(), 33);
  const std::vector<MacroRefPosition> expected = {
      {0, 38, 38, true}, {0, 43, 43, false}, {0, 48, 48, false}, {1, 53, 53, false}};
  EXPECT_EQ(Positions(b.macro), expected);
}

// Declarations count only ahead of the first code. Behind "x := 1;" the #defvar is ordinary text,
// so T is no local variable and its later use gives no reference.
TEST(PPlcMacroCode, DefvarAfterCodeIsCode) {
  BodyMacro b(TYSOURCE_ST, {}, L"x := 1; #defvar T : INT; T := 2;");
  ASSERT_TRUE(b.macro.ProcessMacro());
  EXPECT_TRUE(b.macro.GetLocalVars().IsEmpty());
  EXPECT_EQ(b.macro.GetDeclarationEnd(), 0);
  EXPECT_TRUE(b.macro.GetRefPositions().empty());
}

// Without the semicolon after INT the declaration is not taken and its text is read as code. T
// stays unknown, but the scan still finds A at 16.
TEST(PPlcMacroCode, IncompleteDeclarationIsCode) {
  BodyMacro b(TYSOURCE_ST, {L"A"}, L"#defvar T : INT A := 1;");
  ASSERT_TRUE(b.macro.ProcessMacro());
  EXPECT_TRUE(b.macro.GetLocalVars().IsEmpty());
  const std::vector<MacroRefPosition> expected = {{0, 16, 16, true}};
  EXPECT_EQ(Positions(b.macro), expected);
}

// Each parse starts over: local variables and positions are replaced, not added to, so two
// variables are still two after ParseCode has run twice and ProcessMacro once.
TEST(PPlcMacroCode, SecondParseGivesTheSameResult) {
  BodyMacro b(TYSOURCE_ST, {L"A"}, L"#defvar T : INT; #defvar U : INT; T := A; U := T;");
  ASSERT_TRUE(b.macro.GetBodyParser().ParseCode());
  const std::vector<MacroRefPosition> first = Positions(b.macro);
  const int declEnd = b.macro.GetDeclarationEnd();
  ASSERT_EQ(b.macro.GetLocalVars().GetCount(), 2);
  ASSERT_TRUE(b.macro.GetBodyParser().ParseCode());
  EXPECT_EQ(b.macro.GetLocalVars().GetCount(), 2);
  EXPECT_EQ(Positions(b.macro), first);
  EXPECT_EQ(b.macro.GetDeclarationEnd(), declEnd);
  ASSERT_TRUE(b.macro.ProcessMacro());
  EXPECT_EQ(b.macro.GetLocalVars().GetCount(), 2);
  EXPECT_EQ(Positions(b.macro), first);
}

TEST(PPlcMacroCode, UnclosedCommentFailsTheParse) {
  BodyMacro b(TYSOURCE_ST, {L"A"}, L"A := 1; (* open");
  EXPECT_FALSE(b.macro.ProcessMacro());
  // The parser stays usable.
  b.macro.SetSourceText(L"A := 1;");
  // The open comment of the failed parse must not carry over, or it would swallow the A and leave
  // no reference.
  EXPECT_TRUE(b.macro.ProcessMacro());
  EXPECT_EQ(b.macro.GetRefPositions().size(), 1u);
}

// Each misuse adds one program error and the count runs on: 1 after ParseCode without a macro, 2
// after SetMacro(nullptr), 4 after two StateElem calls outside a parse.
TEST(PPlcMacroCode, InternalErrors) {
  ProgramErrorCapture capture;
  CPPlcMacroCode parser;
  EXPECT_FALSE(parser.ParseCode());  // no macro
  EXPECT_EQ(capture.Count(), 1u);
  parser.SetMacro(nullptr);
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(parser.GetMacro(), nullptr);
  // Element ids of a declaration outside a parse.
  EXPECT_FALSE(parser.StateElem(L"T", MCR_ELEM_VAR_NAME));
  EXPECT_FALSE(parser.StateElem(L"INT", MCR_ELEM_VAR_TYPE));
  EXPECT_EQ(capture.Count(), 4u);
}

}  // namespace
