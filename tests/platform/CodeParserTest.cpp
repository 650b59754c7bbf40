/*
 * Runs a table-driven parse engine over small grammars and checks the exact order of its handler
 * callbacks, the message left in the sink and the positions seen during the parse. Text goes
 * through a tokenizer to the engine, which walks the rows of a root table and asks a recording
 * handler about tables and elements. The engine borrows the tokenizer, tables, handler and sink by
 * address, so a test keeps them alive for the whole parse. The expected logs are the contract: a
 * change in callback order breaks them even when the parse result stays the same. The last tests
 * check the handler defaults, the message sink and the source position type without a parse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/CodeParser.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"

namespace {

// Records every callback as a short text, in order.
class Recorder : public CStateParser {
 public:
  using CStateParser::TokenCompareNotify;
  // A trailing + or - holds the yes/no part of a callback. The token text is put in unescaped, so
  // a matched ":" reads "Cmp::+" and an accepted ":" for element 2 reads "Elem2::+".
  std::vector<std::wstring> log;
  // Names of tables whose TabEnd answers false. The lookup builds a string from the name, so
  // TabEnd must not arrive with a null one; in the expected logs the nameless root gets a Get
  // entry and no End.
  std::set<std::wstring> refuseTabEnd;
  std::map<int, std::function<bool(const wchar_t*)>> accept;  // by element id; absent: accept every token
  // Runs inside TabEnd before the answer is given, so a test can read the engine's position while
  // the table is still being closed.
  std::function<void(const wchar_t*)> onTabEnd;

  // Returning the same object keeps the callbacks of nested tables in one log, in their true
  // order.
  CStateParser* GetStateParser(const wchar_t* t) override {
    log.push_back(L"Get:" + Name(t));
    return this;
  }
  void InitState(const wchar_t* t) override { log.push_back(L"Init:" + Name(t)); }
  bool TabEnd(const wchar_t* t) override {
    log.push_back(L"End:" + Name(t));
    if (onTabEnd) onTabEnd(t);
    return refuseTabEnd.count(t) == 0;
  }
  void TabFailure(const wchar_t* t) override { log.push_back(L"Fail:" + Name(t)); }
  // The row's flag is left out of the log, so two rows that compare the same text with different
  // flags give the same entry.
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) override {
    log.push_back(L"Cmp:" + text.str() + (matched ? L"+" : L"-"));
  }
  void TabReturn(const wchar_t* t, bool ok) override { log.push_back(L"Ret:" + Name(t) + (ok ? L"+" : L"-")); }
  // A refusal is logged as well as an acceptance, which lets the logs show a token being offered
  // to several rows in turn.
  bool StateElem(const wchar_t* text, int id) override {
    auto it = accept.find(id);
    const bool ok = it == accept.end() || it->second(text);
    log.push_back(L"Elem" + std::to_wstring(id) + L":" + text + (ok ? L"+" : L"-"));
    return ok;
  }
  static std::wstring Name(const wchar_t* t) { return t ? t : L"(root)"; }
};

// Accepts ASCII letters, digits and underscores. An empty text skips the loop, so the final test
// is what refuses it.
bool IsWord(const wchar_t* t) {
  for (const wchar_t* p = t; *p; ++p) {
    if (!((*p >= L'a' && *p <= L'z') || (*p >= L'A' && *p <= L'Z') || (*p >= L'0' && *p <= L'9') || *p == L'_')) return false;
  }
  return *t != 0;
}

// The engine is given the addresses of its sibling members, so a Fixture must stay where it was
// built and not be copied. The root table belongs to the caller and has to outlive the Fixture's
// last parse.
struct Fixture {
  CParser tokenizer;
  CCodeParser engine;
  CMsgParser sink;
  Recorder handler;
  explicit Fixture(const PRS_ELEM* root) {
    // Blanks part the tokens and yield none themselves, while the strings added next become tokens
    // of their own.
    tokenizer.SetSeps(L" \t\r\n");
    for (const wchar_t* s : {L",", L";", L":", L":=", L"(", L")", L"+"}) tokenizer.AddTokSep(s);
    engine.SetParser(&tokenizer);
    engine.SetRootTable(root);
    engine.SetStateParser(&handler);
    engine.SetMsgParser(&sink);
  }
  bool Parse(const wchar_t* text) { return engine.ParseLine(text); }
};

using Log = std::vector<std::wstring>;

// --- optional sub-table that fails gives its tokens back -------------------
PRS_ELEM tLabel[] = {PrsElement(1), PrsToken(L":"), PrsEnd()};
// A leading word fits both element 1 of the label and element 2 of the root; the ":" after it
// decides which one keeps it.
PRS_ELEM tOptRoot[] = {PrsTable(L"lbl", tLabel, PRS_ELLOG_OPTIONAL), PrsElement(2), PrsEnd()};

}  // namespace

TEST(CodeParser, FailedOptionalSubTableGivesBackItsTokens) {
  Fixture f(tOptRoot);
  ASSERT_TRUE(f.Parse(L"LD"));
  // "LD" is accepted as element 1, then ":" finds no token. The comparison entry shows the row's
  // text, not the input. After Fail and Ret the parse goes back one token, and "LD" is offered
  // again as element 2.
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Get:lbl", L"Init:lbl", L"Elem1:LD+", L"Cmp::-", L"Fail:lbl", L"Ret:lbl-",
                                 L"Elem2:LD+"}));
  f.handler.log.clear();
  ASSERT_TRUE(f.Parse(L"L1 : LD"));
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Get:lbl", L"Init:lbl", L"Elem1:L1+", L"Cmp::+", L"End:lbl", L"Ret:lbl+",
                                 L"Elem2:LD+"}));
}

// --- commit --------------------------------------------------------------
namespace {
// Once the row with the commit flag has matched, a later failure in this table is final and no
// enclosing choice may try another alternative.
PRS_ELEM tFunction[] = {PrsToken(L"FUNCTION", PRS_ELLOG_COMMIT), PrsElement(1), PrsToken(L"END_FUNCTION"), PrsEnd()};
// Starts with the same two rows as the function table, so "FUNCTION f g" would fit here if the
// choice were allowed to go on.
PRS_ELEM tOther[] = {PrsToken(L"FUNCTION"), PrsElement(1), PrsElement(2), PrsEnd()};
PRS_ELEM tDecl[] = {PrsTable(L"fn", tFunction, PRS_ELLOG_ALT), PrsTable(L"other", tOther, PRS_ELLOG_ALT_LAST), PrsEnd()};
PRS_ELEM tDeclRoot[] = {PrsTable(L"decl", tDecl, PRS_ELLOG_GROUP_END), PrsEnd()};
}  // namespace

TEST(CodeParser, CommittedTableFailsTheWholeParseAtTheOffendingToken) {
  Fixture f(tDeclRoot);
  ASSERT_FALSE(f.Parse(L"FUNCTION f g"));
  // The other declaration kind is never tried; every open table is unwound.
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Get:decl", L"Init:decl", L"Get:fn", L"Init:fn", L"Cmp:FUNCTION+",
                                 L"Elem1:f+", L"Cmp:END_FUNCTION-", L"Fail:fn", L"Ret:fn-", L"Fail:decl", L"Ret:decl-"}));
  EXPECT_EQ(f.sink.GetToken().str(), L"g");
  // "FUNCTION" fills offsets 0 to 7 and "f" is at 9, so "g" starts at 11. The end offset is
  // exclusive, hence 12.
  EXPECT_EQ(f.sink.GetSourceRef().m_nStart, 11);
  EXPECT_EQ(f.sink.GetSourceRef().m_nEnd, 12);
  // The handler set no code, and 1 is also what a fresh or reset sink holds.
  EXPECT_EQ(f.sink.GetCode(), 1);
  EXPECT_FALSE(f.sink.IsLocked());

  // A complete function parses; a repetition after it still works.
  f.handler.log.clear();
  EXPECT_TRUE(f.Parse(L"FUNCTION f END_FUNCTION FUNCTION g END_FUNCTION"));
  // Missing at the end of the input: the offending position is the end.
  f.sink.Reset();
  EXPECT_FALSE(f.Parse(L"FUNCTION f"));
  EXPECT_EQ(f.sink.GetToken().str(), L"");
  // "FUNCTION f" is ten characters long, so offset 10 lies just past the last one and there is no
  // token text to report.
  EXPECT_EQ(f.sink.GetSourceRef().m_nStart, 10);
}

TEST(CodeParser, WithoutCommitAnEnclosingAlternativeIsTried) {
  // Same rows as the committed function table but without the flag, so the difference in the log
  // comes from the commit alone.
  PRS_ELEM fn[] = {PrsToken(L"FUNCTION"), PrsElement(1), PrsToken(L"END_FUNCTION"), PrsEnd()};
  PRS_ELEM decl[] = {PrsTable(L"fn", fn, PRS_ELLOG_ALT), PrsTable(L"other", tOther, PRS_ELLOG_ALT_LAST), PrsEnd()};
  PRS_ELEM root[] = {PrsTable(L"decl", decl, PRS_ELLOG_GROUP_END), PrsEnd()};
  Fixture f(root);
  ASSERT_TRUE(f.Parse(L"FUNCTION f g"));
  // After "fn" fails at "g", the second alternative starts again from "FUNCTION", which is why
  // that word and "f" are logged twice. The failed extra round at the end does no harm, because
  // the group has already matched once.
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Get:decl", L"Init:decl", L"Get:fn", L"Init:fn", L"Cmp:FUNCTION+",
                                 L"Elem1:f+", L"Cmp:END_FUNCTION-", L"Fail:fn", L"Ret:fn-", L"Get:other", L"Init:other",
                                 L"Cmp:FUNCTION+", L"Elem1:f+", L"Elem2:g+", L"End:other", L"Ret:other+", L"End:decl",
                                 L"Ret:decl+",
                                 // the repetition tries once more at the end of the input
                                 L"Get:decl", L"Init:decl", L"Get:fn", L"Init:fn", L"Cmp:FUNCTION-", L"Fail:fn",
                                 L"Ret:fn-", L"Get:other", L"Init:other", L"Cmp:FUNCTION-", L"Fail:other", L"Ret:other-",
                                 L"Fail:decl", L"Ret:decl-"}));
}

// --- repetition -----------------------------------------------------------
TEST(CodeParser, RepeatedGroupStopsBeforeACommaNotFollowedByAnElement) {
  // The comma and the element after it form one repeated unit, and the plain comma row behind it
  // can match only if the repetition gives its last comma back.
  PRS_ELEM root[] = {PrsElement(1), PrsToken(L",", PRS_ELLOG_GROUP_START), PrsElement(1, PRS_ELLOG_GROUP_END),
                     PrsToken(L","), PrsToken(L";"), PrsEnd()};
  Fixture f(root);
  // Without this filter element 1 would accept ";" as well, and the repetition would run past the
  // trailing comma.
  f.handler.accept[1] = IsWord;
  ASSERT_TRUE(f.Parse(L"a , b , ;"));
  // The second round takes the comma before ";", is refused the element and returns the comma. The
  // same comma is then compared again by the plain row, so two of the three "Cmp:,+" entries are
  // for one token.
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Elem1:a+", L"Cmp:,+", L"Elem1:b+", L"Cmp:,+", L"Elem1:;-", L"Cmp:,+",
                                 L"Cmp:;+"}));
}

TEST(CodeParser, RepetitionThatConsumesNothingEnds) {
  // With its optional element refused, this table succeeds without taking a token. Repeating on
  // success alone would never end, so the engine also has to see progress.
  PRS_ELEM empty[] = {PrsElement(1, PRS_ELLOG_OPTIONAL), PrsEnd()};
  PRS_ELEM root[] = {PrsTable(L"e", empty, PRS_ELLOG_GROUP_END), PrsToken(L"a"), PrsEnd()};
  Fixture f(root);
  f.handler.accept[1] = [](const wchar_t*) { return false; };
  ASSERT_TRUE(f.Parse(L"a"));
  // A single round of "e" is expected, then the parse moves on to the token row with "a" still
  // unread.
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Get:e", L"Init:e", L"Elem1:a-", L"End:e", L"Ret:e+", L"Cmp:a+"}));
}

TEST(CodeParser, ChoiceWithoutLastAlternativeEndsAtTheNextRow) {
  // The row for "c" carries no alternative flag, so it closes the choice and is itself required.
  // "c" alone therefore lacks an alternative, and "a b c" fails because "b" is not tried once "a"
  // has matched.
  PRS_ELEM root[] = {PrsToken(L"a", PRS_ELLOG_ALT), PrsToken(L"b", PRS_ELLOG_ALT), PrsToken(L"c"), PrsEnd()};
  Fixture f(root);
  EXPECT_TRUE(f.Parse(L"b c"));
  EXPECT_TRUE(f.Parse(L"a c"));
  EXPECT_FALSE(f.Parse(L"c"));
  EXPECT_FALSE(f.Parse(L"a b c"));
}

// --- guards --------------------------------------------------------------
namespace {
// Guard rows hold the address of these flags and read them during a parse, so a test can change
// the outcome between two parses without building a new table.
bool g_guardFlag = false;
bool g_noCase = true;
}  // namespace

TEST(CodeParser, FalseGuardKeepsTheAlternativesHandlersFromBeingCalled) {
  PRS_ELEM paren[] = {PrsToken(L"("), PrsElement(1), PrsToken(L")"), PrsEnd()};
  PRS_ELEM plain[] = {PrsElement(2), PrsEnd()};
  // The guard looks at the next token without taking it. When it is false the alternative right
  // behind it is passed over, so the handler is not even asked for a parser for "paren".
  PRS_ELEM root[] = {PrsGuardToken(L"(", PRS_ELLOG_ALT), PrsTable(L"paren", paren, PRS_ELLOG_ALT),
                     PrsTable(L"plain", plain, PRS_ELLOG_ALT_LAST), PrsEnd()};
  Fixture f(root);
  ASSERT_TRUE(f.Parse(L"x"));
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Get:plain", L"Init:plain", L"Elem2:x+", L"End:plain", L"Ret:plain+"}));
  f.handler.log.clear();
  ASSERT_TRUE(f.Parse(L"( x )"));
  // The guard adds no entry of its own, and "(" is still there for the table's first row to
  // compare.
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Get:paren", L"Init:paren", L"Cmp:(+", L"Elem1:x+", L"Cmp:)+",
                                 L"End:paren", L"Ret:paren+"}));
}

TEST(CodeParser, GuardsInSequenceAndRepetitionAndFlagGuards) {
  // Sequence: a false guard fails the table. Repetition: it ends the repeat.
  PRS_ELEM root[] = {PrsGuardFlag(&g_guardFlag, PRS_ELLOG_OPTIONAL), PrsToken(L"w", PRS_ELLOG_OPTIONAL),
                     PrsGuardToken(L",", PRS_ELLOG_GROUP_START), PrsToken(L",", PRS_ELLOG_GROUP_START),
                     PrsElement(1, PRS_ELLOG_GROUP_END), PrsGuardKeyword(L"END", &g_noCase), PrsElement(3), PrsEnd()};
  Fixture f(root);
  g_guardFlag = false;
  EXPECT_FALSE(f.Parse(L"w , a end"));  // "w" is guarded away and then unexpected
  g_guardFlag = true;
  f.handler.log.clear();
  EXPECT_TRUE(f.Parse(L"w , a , b end"));
  // After "b" the comma guard is false, so the repetition stops with no failed comparison in the
  // log. The keyword guard then accepts "end" but leaves it unread, and element 3 receives it.
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Cmp:w+", L"Cmp:,+", L"Elem1:a+", L"Cmp:,+", L"Elem1:b+", L"Elem3:end+"}));
  g_noCase = false;
  EXPECT_FALSE(f.Parse(L"w end"));
  // There is no comma in this text, which shows that the guarded group may run zero times. The
  // keyword guard's case rule alone separates this line from the one before.
  EXPECT_TRUE(f.Parse(L"w END"));
  // Both flags are shared by the whole program, so they are put back to their starting values for
  // whichever test runs next.
  g_noCase = true;
  g_guardFlag = false;
}

TEST(CodeParser, KeywordRowsFollowTheirCaseFlag) {
  static bool noCase = true;
  // The row keeps the flag's address, so switching noCase between parses changes how the same
  // table treats "if".
  PRS_ELEM root[] = {PrsKeyword(L"IF", &noCase), PrsElement(1), PrsEnd()};
  Fixture f(root);
  EXPECT_TRUE(f.Parse(L"if x"));
  noCase = false;
  EXPECT_FALSE(f.Parse(L"if x"));
  EXPECT_TRUE(f.Parse(L"IF x"));
  noCase = true;
}

// --- messages --------------------------------------------------------------
TEST(CodeParser, LockedMessageSurvivesTheEnginesFailureReport) {
  PRS_ELEM root[] = {PrsElement(1), PrsElement(9), PrsEnd()};
  Fixture f(root);
  f.handler.accept[9] = [&f](const wchar_t*) {
    CCodeParser* e = f.handler.GetCodeParser();
    // The last argument locks the sink. Both the SetCode call below and the engine's own report
    // after the refusal must then leave code, token and position alone.
    e->GetMsgParser()->SetMessage(77, e->GetCurrentPosition(), L"bad", true);
    e->GetMsgParser()->SetCode(5, false);
    return false;
  };
  ASSERT_FALSE(f.Parse(L"a b"));
  EXPECT_EQ(f.sink.GetCode(), 77);
  EXPECT_EQ(f.sink.GetToken().str(), L"bad");
  EXPECT_TRUE(f.sink.IsLocked());
  // In "a b" the refused token "b" starts at offset 2, the position the handler stored and not one
  // filled in later.
  EXPECT_EQ(f.sink.GetSourceRef().m_nStart, 2);
}

TEST(CodeParser, UnlockedCodeIsReportedWithTheOffendingToken) {
  PRS_ELEM root[] = {PrsElement(1), PrsElement(9), PrsEnd()};
  Fixture f(root);
  f.engine.SetSourceName(L"Unit1");
  f.handler.accept[9] = [&f](const wchar_t*) {
    // Without a lock the handler supplies just the code; the engine adds the token and its
    // position when the parse fails.
    f.handler.GetCodeParser()->GetMsgParser()->SetCode(1288, false);
    return false;
  };
  ASSERT_FALSE(f.Parse(L"a\n b"));
  EXPECT_EQ(f.sink.GetCode(), 1288);
  EXPECT_EQ(f.sink.GetToken().str(), L"b");
  EXPECT_EQ(f.sink.GetSourceRef().m_nLine, 1);
  EXPECT_EQ(f.sink.GetSourceRef().m_nCol, 1);
  EXPECT_EQ(f.sink.GetSourceRef().GetSourceName().str(), L"Unit1");
  EXPECT_FALSE(f.sink.IsLocked());
}

TEST(CodeParser, RefusedTabEndIsFollowedByTabFailure) {
  PRS_ELEM assign[] = {PrsElement(1), PrsToken(L":="), PrsElement(2), PrsEnd()};
  // The rows equal those of "assign", so the input fits both tables and the handler's refusal is
  // the sole reason for reaching this one.
  PRS_ELEM expr[] = {PrsElement(1), PrsToken(L":="), PrsElement(2), PrsEnd()};
  PRS_ELEM root[] = {PrsTable(L"assign", assign, PRS_ELLOG_ALT), PrsTable(L"expr", expr, PRS_ELLOG_ALT_LAST), PrsEnd()};
  Fixture f(root);
  f.handler.refuseTabEnd = {L"assign"};
  ASSERT_TRUE(f.Parse(L"x := y"));
  // Every row of "assign" matched, yet the refused End is followed by Fail and a negative Ret like
  // any other failure. Its three tokens are given back, so "expr" begins again at "x".
  EXPECT_EQ(f.handler.log,
            (Log{L"Get:(root)", L"Get:assign", L"Init:assign", L"Elem1:x+", L"Cmp::=+", L"Elem2:y+", L"End:assign",
                 L"Fail:assign", L"Ret:assign-", L"Get:expr", L"Init:expr", L"Elem1:x+", L"Cmp::=+", L"Elem2:y+",
                 L"End:expr", L"Ret:expr+"}));
  f.handler.refuseTabEnd = {L"assign", L"expr"};
  EXPECT_FALSE(f.Parse(L"x := y"));
}

// --- separator mode ------------------------------------------------------
TEST(CodeParser, SeparatorModeOnEndsConstructsAtTheLineEnd) {
  PRS_ELEM op[] = {PrsElement(1), PrsElement(2, PRS_ELLOG_OPTIONAL), PrsEnd()};
  PRS_ELEM line[] = {PrsTable(L"op", op), PrsLiteral(L"\n"), PrsEnd()};
  PRS_ELEM root[] = {PrsTable(L"line", line, PRS_ELLOG_GROUP_END), PrsEnd()};
  Fixture f(root);
  CParser::CreateILtokenizer(&f.tokenizer);
  // Registering the line end is not enough; it ends constructs only while the separator mode is
  // on.
  f.engine.AddSeparatorWord(L"\n");

  f.engine.EnableSeparators(true);
  ASSERT_TRUE(f.Parse(L"LD\nx\n"));
  Log on;
  // rfind with position 0 tests for a prefix. The table callbacks are dropped because the point
  // here is which row received which token.
  for (const std::wstring& s : f.handler.log) {
    if (s.rfind(L"Elem", 0) == 0 || s.rfind(L"Cmp", 0) == 0) on.push_back(s);
  }
  // With the mode on, the optional element 2 may not reach past the line end, so "x" becomes
  // element 1 of a second line.
  EXPECT_EQ(on, (Log{L"Elem1:LD+", L"Cmp:\n+", L"Elem1:x+", L"Cmp:\n+"}));

  f.handler.log.clear();
  f.engine.EnableSeparators(false);
  ASSERT_TRUE(f.Parse(L"LD\nx\n"));
  Log off;
  for (const std::wstring& s : f.handler.log) {
    if (s.rfind(L"Elem", 0) == 0 || s.rfind(L"Cmp", 0) == 0) off.push_back(s);
  }
  // The element row passes over the line end; the literal row sees the next one.
  EXPECT_EQ(off, (Log{L"Elem1:LD+", L"Elem2:x+", L"Cmp:\n+"}));
}

TEST(CodeParser, HandlersSwitchTheSeparatorModeDuringTheParse) {
  // As the IL line handler does: on while a line is read, off after it.
  struct LineHandler : Recorder {
    // The mode is switched on before the table's first row is tried, so even element 1 cannot skip
    // over a line end.
    void InitState(const wchar_t* t) override {
      Recorder::InitState(t);
      if (std::wstring(t) == L"code") GetCodeParser()->EnableSeparators(true);
    }
    bool TabEnd(const wchar_t* t) override {
      GetCodeParser()->EnableSeparators(false);
      return Recorder::TabEnd(t);
    }
    // A table closes through TabEnd or through here, so both must switch the mode off. The blank
    // line takes this path: "code" fails at the line end, and without the reset the mode would
    // stay on.
    void TabFailure(const wchar_t* t) override {
      GetCodeParser()->EnableSeparators(false);
      Recorder::TabFailure(t);
    }
  };
  PRS_ELEM code[] = {PrsElement(1), PrsElement(2, PRS_ELLOG_GROUP_END), PrsEnd()};
  PRS_ELEM line[] = {PrsTable(L"code", code, PRS_ELLOG_OPTIONAL), PrsLiteral(L"\n"), PrsEnd()};
  PRS_ELEM root[] = {PrsTable(L"line", line, PRS_ELLOG_GROUP_END), PrsEnd()};
  LineHandler h;
  CParser tok;
  CParser::CreateILtokenizer(&tok);
  CCodeParser engine(&tok, root, L"x");
  engine.AddSeparatorWord(L"\n");
  engine.SetStateParser(&h);
  ASSERT_TRUE(engine.ParseLine(L"LD a b\n\nST c\n"));
  Log elems;
  for (const std::wstring& s : h.log) {
    if (s.rfind(L"Elem", 0) == 0) elems.push_back(s);
  }
  // The blank line adds no element, and "ST" is element 1 again, so the repeated element 2 did not
  // run on into the next line.
  EXPECT_EQ(elems, (Log{L"Elem1:LD+", L"Elem2:a+", L"Elem2:b+", L"Elem1:ST+", L"Elem2:c+"}));
  // Even the last attempt at a line, made at the end of the input, has to leave the mode off.
  EXPECT_FALSE(engine.SeparatorsEnabled());
}

// --- keyword list, raw rows, skip-to ----------------------------------------
TEST(CodeParser, KeywordsAreNeverOfferedToElementRowsButRawRowsSeeThem) {
  // The null pointer ends the list, as no length is passed with it.
  static const wchar_t* const keywords[] = {L"END_VAR", L":", nullptr};
  PRS_ELEM root[] = {PrsElement(1, PRS_ELLOG_GROUP_END), PrsRaw(2), PrsEnd()};
  Fixture f(root);
  f.engine.SetKeywords(keywords);
  ASSERT_TRUE(f.Parse(L"a b end_var : c"));
  // Skips the first entry, the root's Get, which leaves the element entries alone.
  Log elems(f.handler.log.begin() + 1, f.handler.log.end());
  // Case is ignored here, so "end_var" counts as a keyword and ends the repetition of element 1.
  // The single raw row then takes every remaining token, keyword or not.
  EXPECT_EQ(elems, (Log{L"Elem1:a+", L"Elem1:b+", L"Elem2:end_var+", L"Elem2::+", L"Elem2:c+"}));
  f.engine.SetCaseSensitive(true);
  f.handler.log.clear();
  ASSERT_TRUE(f.Parse(L"a end_var END_VAR"));
  Log elems2(f.handler.log.begin() + 1, f.handler.log.end());
  // In case-sensitive mode "end_var" is an ordinary word and goes to element 1; the exact spelling
  // still stops the repetition.
  EXPECT_EQ(elems2, (Log{L"Elem1:a+", L"Elem1:end_var+", L"Elem2:END_VAR+"}));
}

TEST(CodeParser, SkipToNotifiesEachComparisonAndStopsBeforeItsText) {
  PRS_ELEM root[] = {PrsToken(L"PROGRAM"), PrsSkipTo(L"END_PROGRAM", PRS_ELLOG_GROUP_END), PrsToken(L"END_PROGRAM"),
                     PrsEnd()};
  Fixture f(root);
  ASSERT_TRUE(f.Parse(L"PROGRAM x := 1 ; END_PROGRAM"));
  // The four tokens "x", ":=", "1" and ";" are passed over with one failed comparison each.
  // "END_PROGRAM" is compared three times but taken once, by the final token row.
  EXPECT_EQ(f.handler.log, (Log{L"Get:(root)", L"Cmp:PROGRAM+", L"Cmp:END_PROGRAM-", L"Cmp:END_PROGRAM-",
                                 L"Cmp:END_PROGRAM-", L"Cmp:END_PROGRAM-", L"Cmp:END_PROGRAM+", L"Cmp:END_PROGRAM+",
                                 L"Cmp:END_PROGRAM+"}));
  // Running out of input before the wanted text is a failure, not a successful skip.
  EXPECT_FALSE(f.Parse(L"PROGRAM x := 1 ;"));
}

// --- positions during callbacks ------------------------------------------------
TEST(CodeParser, CurrentTokenTableStartAndLastConsumedToken) {
  PRS_ELEM assign[] = {PrsElement(1), PrsToken(L":="), PrsElement(2), PrsToken(L"+", PRS_ELLOG_OPTIONAL), PrsEnd()};
  PRS_ELEM root[] = {PrsToken(L"FOR"), PrsTable(L"assign", assign), PrsToken(L"TO"), PrsElement(3), PrsEnd()};
  Fixture f(root);
  std::wstring current, text;
  int currentIndex = -1;
  f.handler.onTabEnd = [&](const wchar_t*) {
    CCodeParser* e = f.handler.GetCodeParser();
    current = e->GetCurrentToken().str();
    currentIndex = e->GetCurrentTokenIndex();
    // The end comes from the last consumed token because the current one is already "TO". In "FOR
    // i := 1 TO 10" the table starts at offset 4 and "1" ends at 10, which gives "i := 1".
    text = e->GetText(e->GetTableStartPosition().m_nStart, e->GetLastConsumedPosition().m_nEnd).str();
  };
  ASSERT_TRUE(f.Parse(L"FOR i := 1 TO 10"));
  EXPECT_EQ(current, L"TO");  // the failed look-ahead of the optional "+"
  EXPECT_EQ(currentIndex, 4);
  EXPECT_EQ(text, L"i := 1");
}

TEST(CodeParser, StateElemSeesItsOwnTokenAsCurrentWithPositionAndUser) {
  PRS_ELEM root[] = {PrsElement(1, PRS_ELLOG_GROUP_END), PrsEnd()};
  Fixture f(root);
  std::vector<CSourceRef> seen;
  f.handler.accept[1] = [&](const wchar_t* t) {
    CCodeParser* e = f.handler.GetCodeParser();
    EXPECT_EQ(e->GetCurrentToken().str(), t);
    seen.push_back(e->GetCurrentPosition());
    return true;
  };
  CPlcObject* unit = reinterpret_cast<CPlcObject*>(&f);  // only compared, never used
  ASSERT_TRUE(f.engine.ParseNamedString(L"ab\n  cd", L"Mod"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].m_nLine, 1);
  EXPECT_EQ(seen[1].m_nCol, 2);
  // "ab", the line end and two blanks fill offsets 0 to 4, so "cd" spans 5 to 7 with the end
  // exclusive.
  EXPECT_EQ(seen[1].m_nStart, 5);
  EXPECT_EQ(seen[1].m_nEnd, 7);
  EXPECT_EQ(seen[1].GetSourceName().str(), L"Mod");
  seen.clear();
  // ParseTokenArray works on tokens that already exist, so the tokenizer has to run first. The
  // object passed along must then appear in the position of each token.
  f.tokenizer.Parse(L"x");
  ASSERT_TRUE(f.engine.ParseTokenArray(&f.tokenizer, unit));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].m_pObject, unit);
}

TEST(CodeParser, GetTextClampsItsRange) {
  PRS_ELEM root[] = {PrsElement(1, PRS_ELLOG_GROUP_END), PrsEnd()};
  Fixture f(root);
  ASSERT_TRUE(f.Parse(L"abc def"));
  // The end is exclusive: offsets 1 to 4 of "abc def" are "bc d". Below, -3 is raised to 0 and 100
  // is cut to the text length, while an empty or reversed range gives an empty text.
  EXPECT_EQ(f.engine.GetText(1, 5).str(), L"bc d");
  EXPECT_EQ(f.engine.GetText(-3, 2).str(), L"ab");
  EXPECT_EQ(f.engine.GetText(4, 100).str(), L"def");
  EXPECT_EQ(f.engine.GetText(5, 5).str(), L"");
  EXPECT_EQ(f.engine.GetText(6, 2).str(), L"");
}

// --- robustness ----------------------------------------------------------------
TEST(CodeParser, LeftRecursiveGrammarFailsInsteadOfOverflowing) {
  static PRS_ELEM loop[2];
  // The table's first row is the table itself, so entering it opens it again before any token is
  // taken. Backtracking cannot end this; the engine has to give up on its own.
  loop[0] = PrsTable(L"loop", loop);
  loop[1] = PrsEnd();
  Fixture f(loop);
  EXPECT_FALSE(f.Parse(L"a"));
}

TEST(CodeParser, CancelledParseFails) {
  PRS_ELEM t[] = {PrsElement(1), PrsEnd()};
  PRS_ELEM root[] = {PrsTable(L"t", t, PRS_ELLOG_GROUP_END), PrsEnd()};
  Fixture f(root);
  CAsyncState host;
  f.engine.GetAsyncState().Connect(host);
  EXPECT_TRUE(f.Parse(L"a b"));
  // The same text has just parsed, so the break request on the connected host is the one thing
  // that can make the next parse fail.
  host.RequestBreak();
  EXPECT_FALSE(f.Parse(L"a b"));
}

TEST(CodeParser, MissingSetupIsReportedNotCrashed) {
  // Collects the reported program errors so that they can be counted. The three calls below lack a
  // tokenizer, a root table and a token array, and each must report exactly once.
  ProgramErrorCapture capture;
  CCodeParser engine;
  EXPECT_FALSE(engine.ParseLine(L"x"));
  CParser tok;
  tok.Parse(L"x");
  EXPECT_FALSE(engine.ParseTokenArray(&tok));  // no root table
  EXPECT_FALSE(engine.ParseTokenArray(nullptr));
  EXPECT_EQ(capture.Count(), 3u);
  // Without a handler or sink the base handler refuses elements.
  PRS_ELEM root[] = {PrsElement(1), PrsEnd()};
  engine.SetRootTable(root);
  EXPECT_FALSE(engine.ParseTokenArray(&tok));
  // Token rows are compared by the engine itself, so this grammar succeeds with no handler to
  // accept anything.
  PRS_ELEM tokens[] = {PrsToken(L"x"), PrsEnd()};
  engine.SetRootTable(tokens);
  EXPECT_TRUE(engine.ParseTokenArray(&tok));
}

TEST(CodeParser, UnclosedStringFailsParseLine) {
  PRS_ELEM root[] = {PrsElement(1, PRS_ELLOG_GROUP_END), PrsEnd()};
  Fixture f(root);
  // Element 1 accepts any token here, so the failure comes from the quote that is never closed and
  // not from the grammar.
  EXPECT_FALSE(f.Parse(L"a 'b"));
}

// --- handler defaults and the message sink --------------------------------------------
TEST(CodeParser, BaseHandlerDefaults) {
  // Overrides the two-argument form alone. A call to the three-argument form must reach it through
  // the base default, which drops the flag.
  struct TwoArg : CStateParser {
    using CStateParser::TokenCompareNotify;
    std::wstring got;
    void TokenCompareNotify(const CString& text, bool matched) override { got = text.str() + (matched ? L"+" : L"-"); }
  } h;
  CStateParser& base = h;
  base.TokenCompareNotify(CString(L";"), false, PRS_ELLOG_ONCE);
  EXPECT_EQ(h.got, L";-");
  EXPECT_EQ(base.GetStateParser(L"x"), &h);
  EXPECT_TRUE(base.TabEnd(L"x"));
  // Elements are refused by default, so a handler has to override StateElem before any element row
  // can match.
  EXPECT_FALSE(base.StateElem(L"x", 1));
  EXPECT_EQ(base.m_pParent, nullptr);
  EXPECT_EQ(base.m_pCodeParser, nullptr);
}

TEST(MsgParser, LockingResetAndCopy) {
  CMsgParser m;
  EXPECT_EQ(m.GetCode(), 1);
  m.SetCode(12, false);
  m.SetToken(nullptr);
  m.SetToken(L"t1");
  EXPECT_EQ(m.GetCode(), 12);
  CSourceRef pos;
  pos.m_nLine = 4;
  pos.SetSourceName(L"S");
  // From here the sink is locked, and the next three setters must change nothing, not even the one
  // that asks for a lock itself.
  m.SetMessage(33, pos, L"tok", true);
  m.SetMessage(44, CSourceRef(), L"other", false);
  m.SetCode(55, true);
  m.SetToken(L"again");
  EXPECT_EQ(m.GetCode(), 33);
  EXPECT_EQ(m.GetToken().str(), L"tok");
  EXPECT_EQ(m.GetSourceRef().m_nLine, 4);
  // The lock is copied with the message, so a copy is protected in the same way.
  CMsgParser copy(m);
  EXPECT_TRUE(copy.IsLocked());
  EXPECT_EQ(copy.GetSourceRef().GetSourceName().str(), L"S");
  // ClearCode(false) respects the lock, while ClearCode(true) overrides it and leaves 0. That
  // differs from Reset, which returns to the initial code 1 and also removes the lock and the
  // position.
  m.ClearCode(false);
  EXPECT_EQ(m.GetCode(), 33);
  m.ClearCode(true);
  EXPECT_EQ(m.GetCode(), 0);
  m.Reset();
  EXPECT_EQ(m.GetCode(), 1);
  EXPECT_FALSE(m.IsLocked());
  EXPECT_EQ(m.GetSourceRef().m_nLine, 0);
  EXPECT_TRUE(m.GetSourceRef().GetSourceName().IsEmpty());
}

TEST(SourceRef, InitClearsAndCodeRefSetsTheFlag) {
  CSourceRef r;
  EXPECT_EQ(r.m_nSecondary1, -1);
  r.m_nLine = 3;
  r.m_nSrcLine = 9;
  // Once set, the source line is preferred over m_nLine, so 9 is returned and not 3. After Init
  // both are 0.
  EXPECT_EQ(r.GetPreferredLine(), 9);
  r.SetCodeRef(L"1$Box");
  r.SetPathName(L"p");
  r.SetNameInfo(L"n");
  r.SetHeader(true);
  EXPECT_TRUE(r.IsCodeRef());
  CSourceRef copy = r;
  EXPECT_EQ(copy.GetCodeRef().str(), L"1$Box");
  r.Init();
  EXPECT_FALSE(r.IsCodeRef());
  EXPECT_EQ(r.m_nLine, 0);
  EXPECT_EQ(r.GetPreferredLine(), 0);
  EXPECT_TRUE(r.GetPathName().IsEmpty());
  EXPECT_FALSE(r.IsHeader());
  // Init on the original must not reach texts that an earlier copy still uses.
  EXPECT_EQ(copy.GetNameInfo().str(), L"n");
}

TEST(SourceRef, FlagsFollowTheirPositionAndNotTheTextsItShares) {
  // Each flag set alone and all three, with and without texts beside them.
  struct Case {
    bool codeRef, graphic, header, texts;
  } cases[] = {{false, false, false, false}, {true, false, false, true},  {false, true, false, false},
               {false, false, true, false},  {false, true, true, true},   {true, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codeRef << c.graphic << c.header << c.texts);
    CSourceRef r;
    // No separate setter exists in this test for the code reference flag; storing the text raises
    // it.
    if (c.codeRef) r.SetCodeRef(L"3$Net");
    r.SetGraphic(c.graphic);
    r.SetHeader(c.header);
    if (c.texts) r.SetPathName(L"path");
    // The path is a parameter while the flags come from the case, so the same check serves the
    // original, its copies and the moved objects.
    auto expect = [&c](const CSourceRef& ref, const wchar_t* path) {
      EXPECT_EQ(ref.IsCodeRef(), c.codeRef);
      EXPECT_EQ(ref.IsGraphic(), c.graphic);
      EXPECT_EQ(ref.IsHeader(), c.header);
      EXPECT_EQ(ref.GetCodeRef().str(), c.codeRef ? L"3$Net" : L"");
      EXPECT_EQ(ref.GetPathName().str(), path);
    };
    const wchar_t* path = c.texts ? L"path" : L"";
    expect(r, path);
    // A copy shares the texts; changing its flags or its texts leaves r.
    CSourceRef copy = r;
    expect(copy, path);
    copy.SetGraphic(!c.graphic);
    copy.SetHeader(!c.header);
    copy.SetNameInfo(L"info");
    expect(r, path);
    EXPECT_TRUE(r.GetNameInfo().IsEmpty());
    EXPECT_EQ(copy.IsGraphic(), !c.graphic);
    EXPECT_EQ(copy.IsHeader(), !c.header);
    EXPECT_EQ(copy.IsCodeRef(), c.codeRef);
    EXPECT_EQ(copy.GetPathName().str(), path);
    // Assignment takes the other's flags, whether it shares its texts or not.
    copy = r;
    expect(copy, path);
    // Starts with a text and a flag of its own, so the check below proves that assignment replaces
    // old state and does not merge it.
    CSourceRef other;
    other.SetNameInfo(L"x");
    other.SetGraphic(true);
    other = r;
    expect(other, path);
    // A move carries them.
    CSourceRef moved = std::move(copy);
    expect(moved, path);
    CSourceRef assigned;
    assigned.SetHeader(!c.header);
    assigned = std::move(moved);
    expect(assigned, path);
    // Clearing the texts' block keeps no flag: Init clears everything.
    assigned.Init();
    EXPECT_FALSE(assigned.IsCodeRef() || assigned.IsGraphic() || assigned.IsHeader());
    // After copies, moves and an Init on objects that shared its texts, the original must still
    // read as it did at the start.
    expect(r, path);
  }
}
