// The message sink's position as handlers see it when they move it
// themselves, and choices of alternatives guarded by one token each.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CodeParser.h"
#include "platform/Parser.h"

namespace {

using Log = std::vector<std::wstring>;

// Records each callback with the sink's start offset at that moment
// ("Kind:table@start"); moves the sink's position where told to.
class SinkRecorder : public CStateParser {
 public:
  using CStateParser::TokenCompareNotify;
  Log log;
  Log* into = nullptr;  // another handler's log to write into, in the order heard
  std::wstring moveAt;  // the callback ("Elem1", "End:t", ...) that moves the sink to offset 999

  CStateParser* GetStateParser(const wchar_t* t) override {
    Note(L"Get:" + Name(t));
    return this;
  }
  void InitState(const wchar_t* t) override { Note(L"Init:" + Name(t)); }
  bool TabEnd(const wchar_t* t) override {
    Note(L"End:" + Name(t));
    return true;
  }
  void TabFailure(const wchar_t* t) override { Note(L"Fail:" + Name(t)); }
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) override {
    Note(L"Cmp:" + text.str() + (matched ? L"+" : L"-"));
  }
  void TabReturn(const wchar_t* t, bool ok) override { Note(L"Ret:" + Name(t) + (ok ? L"+" : L"-")); }
  bool StateElem(const wchar_t* text, int id) override {
    Note(L"Elem" + std::to_wstring(id) + L":" + text);
    return true;
  }

  static std::wstring Name(const wchar_t* t) { return t ? t : L"(root)"; }
  void Note(const std::wstring& entry) {
    CSourceRef& pos = GetCodeParser()->GetMsgParser()->GetSourceRef();
    (into ? *into : log).push_back(entry + L"@" + std::to_wstring(pos.m_nStart));
    if (entry.rfind(moveAt, 0) == 0 && !moveAt.empty()) pos.m_nStart = 999;
  }
};

struct Fixture {
  CParser tokenizer;
  CCodeParser engine;
  CMsgParser sink;
  SinkRecorder handler;
  explicit Fixture(const PRS_ELEM* root) {
    tokenizer.SetSeps(L" \t\r\n");
    for (const wchar_t* s : {L";", L"(", L")", L"["}) tokenizer.AddTokSep(s);
    engine.SetParser(&tokenizer);
    engine.SetRootTable(root);
    engine.SetStateParser(&handler);
    engine.SetMsgParser(&sink);
  }
};

bool g_noCase = true;

PRS_ELEM tElem[] = {PrsElement(1), PrsEnd()};
// An element table, then an optional element: at the end of the input the
// element row examines the end without a callback.
PRS_ELEM tElemThenOptional[] = {PrsTable(L"t", tElem), PrsElement(2, PRS_ELLOG_OPTIONAL), PrsEnd()};
// An element table, then an optional ";".
PRS_ELEM tElemThenSemicolon[] = {PrsTable(L"t", tElem), PrsToken(L";", PRS_ELLOG_OPTIONAL), PrsEnd()};

}  // namespace

// A handler that moves the sink's position keeps it until the engine
// examines a token again: the callbacks that follow without one see it; the
// next examination puts the sink at that token, also when the parse ends
// without another callback.
TEST(CodeParserSink, PositionAHandlerSetsStaysUntilTheNextTokenIsExamined) {
  struct Case {
    const PRS_ELEM* root;
    const wchar_t* text;
    const wchar_t* moveAt;
    Log log;
    int startAfter;  // the sink's start offset once the parse is done
  };
  const Case cases[] = {
      // The sink moved in the element: the table's end and return see it,
      // the ";" examined after them is where the sink is at its comparison.
      {tElemThenSemicolon, L"a ;", L"Elem1",
       {L"Get:(root)@0", L"Get:t@0", L"Init:t@0", L"Elem1:a@0", L"End:t@999", L"Ret:t+@999", L"Cmp:;+@2"},
       2},
      // Moved at the table's return: the optional element examines the end
      // of the input unheard, and the parse ends with the sink there.
      {tElemThenOptional, L"a", L"Ret:t",
       {L"Get:(root)@0", L"Get:t@0", L"Init:t@0", L"Elem1:a@0", L"End:t@0", L"Ret:t+@0"},
       1},
      // Moved at the table's end, nothing examined after it but the end.
      {tElemThenOptional, L"ab", L"End:t",
       {L"Get:(root)@0", L"Get:t@0", L"Init:t@0", L"Elem1:ab@0", L"End:t@0", L"Ret:t+@999"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Fixture f(c.root);
    f.handler.moveAt = c.moveAt;
    ASSERT_TRUE(f.engine.ParseLine(c.text));
    EXPECT_EQ(f.handler.log, c.log);
    EXPECT_EQ(f.sink.GetSourceRef().m_nStart, c.startAfter);
  }
}

// A sink locked in a callback keeps its position whatever is examined later.
TEST(CodeParserSink, LockedSinkIsNotMovedByLaterTokens) {
  Fixture f(tElemThenSemicolon);
  f.handler.moveAt = L"Elem1";
  ASSERT_TRUE(f.engine.ParseLine(L"a ;"));
  EXPECT_EQ(f.sink.GetSourceRef().m_nStart, 2);
  f.handler.log.clear();
  f.sink.SetMessage(5, f.sink.GetSourceRef(), L"x", true);
  f.sink.GetSourceRef().m_nStart = 777;
  ASSERT_TRUE(f.engine.ParseLine(L"a ;"));
  EXPECT_EQ(f.sink.GetSourceRef().m_nStart, 999);  // moved by the handler only
}

// A choice whose alternatives are each guarded by one token (a keyword
// guard following its case flag): the guards are compared in order at the
// same token, the first that holds has its alternative heard, the others
// hear nothing; guards of optional units in a row alike; when every guard
// refuses, the table fails at that token.
TEST(CodeParserGuards, RunOfOneTokenGuardsHearsOnlyTheAlternativeWhoseGuardHolds) {
  PRS_ELEM paren[] = {PrsToken(L"("), PrsElement(1), PrsToken(L")"), PrsEnd()};
  PRS_ELEM adr[] = {PrsKeyword(L"ADR", &g_noCase), PrsElement(2), PrsEnd()};
  PRS_ELEM index[] = {PrsToken(L"["), PrsElement(3), PrsEnd()};
  PRS_ELEM plain[] = {PrsElement(4), PrsEnd()};
  PRS_ELEM choice[] = {PrsGuardToken(L"(", PRS_ELLOG_ALT),        PrsTable(L"paren", paren, PRS_ELLOG_ALT),
                       PrsGuardKeyword(L"ADR", &g_noCase, PRS_ELLOG_ALT), PrsTable(L"adr", adr, PRS_ELLOG_ALT),
                       PrsGuardToken(L"[", PRS_ELLOG_ALT),        PrsTable(L"index", index, PRS_ELLOG_ALT),
                       PrsTable(L"plain", plain, PRS_ELLOG_ALT_LAST), PrsEnd()};
  // Guarded alternatives only: the last one's refusal fails the table.
  PRS_ELEM guardedOnly[] = {PrsGuardToken(L"(", PRS_ELLOG_ALT), PrsTable(L"paren", paren, PRS_ELLOG_ALT),
                            PrsGuardKeyword(L"ADR", &g_noCase, PRS_ELLOG_ALT),
                            PrsTable(L"adr", adr, PRS_ELLOG_ALT_LAST), PrsEnd()};
  PRS_ELEM ta[] = {PrsToken(L"a"), PrsEnd()};
  PRS_ELEM tb[] = {PrsToken(L"b"), PrsEnd()};
  PRS_ELEM optionals[] = {PrsGuardToken(L"a"), PrsTable(L"ta", ta, PRS_ELLOG_OPTIONAL),
                          PrsGuardToken(L"b"), PrsTable(L"tb", tb, PRS_ELLOG_OPTIONAL),
                          PrsElement(5), PrsEnd()};
  struct Case {
    const PRS_ELEM* root;
    const wchar_t* text;
    bool noCase;
    bool ok;
    Log log;
  };
  const Case cases[] = {
      {choice, L"( x )", true, true,
       {L"Get:(root)@0", L"Get:paren@0", L"Init:paren@0", L"Cmp:(+@0", L"Elem1:x@2", L"Cmp:)+@4", L"End:paren@4",
        L"Ret:paren+@4"}},
      {choice, L"adr x", true, true,
       {L"Get:(root)@0", L"Get:adr@0", L"Init:adr@0", L"Cmp:ADR+@0", L"Elem2:x@4", L"End:adr@4", L"Ret:adr+@4"}},
      // Case-sensitive: "adr" holds no guard and is a plain element.
      {choice, L"adr", false, true,
       {L"Get:(root)@0", L"Get:plain@0", L"Init:plain@0", L"Elem4:adr@0", L"End:plain@0", L"Ret:plain+@0"}},
      {choice, L"[ y", true, true,
       {L"Get:(root)@0", L"Get:index@0", L"Init:index@0", L"Cmp:[+@0", L"Elem3:y@2", L"End:index@2",
        L"Ret:index+@2"}},
      {choice, L"z", true, true,
       {L"Get:(root)@0", L"Get:plain@0", L"Init:plain@0", L"Elem4:z@0", L"End:plain@0", L"Ret:plain+@0"}},
      {guardedOnly, L"z", true, false, {L"Get:(root)@0"}},
      {optionals, L"b z", true, true,
       {L"Get:(root)@0", L"Get:tb@0", L"Init:tb@0", L"Cmp:b+@0", L"End:tb@0", L"Ret:tb+@0", L"Elem5:z@2"}},
      {optionals, L"a b z", true, true,
       {L"Get:(root)@0", L"Get:ta@0", L"Init:ta@0", L"Cmp:a+@0", L"End:ta@0", L"Ret:ta+@0", L"Get:tb@2",
        L"Init:tb@2", L"Cmp:b+@2", L"End:tb@2", L"Ret:tb+@2", L"Elem5:z@4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_noCase = c.noCase;
    Fixture f(c.root);
    EXPECT_EQ(f.engine.ParseLine(c.text), c.ok);
    EXPECT_EQ(f.handler.log, c.log);
    if (!c.ok) {
      // Failed at the one token every guard refused.
      EXPECT_EQ(f.sink.GetToken().str(), L"z");
      EXPECT_EQ(f.sink.GetSourceRef().m_nStart, 0);
    }
  }
  g_noCase = true;
}

// A choice of tables whose answer is a token class, refused one after the
// other at a token whose classes rule them out: under one handler, and
// under two handlers of one answer key that take turns at the same rows.
// What is heard, the sink's position at each callback and how the parse
// ends are those of a handler that hears every attempt, without the
// refused attempts.
namespace {

PRS_ELEM tA[] = {PrsToken(L"a"), PrsEnd()};
PRS_ELEM tB[] = {PrsToken(L"b"), PrsEnd()};
PRS_ELEM tC[] = {PrsToken(L"c"), PrsEnd()};
PRS_ELEM tD[] = {PrsToken(L"d"), PrsEnd()};
PRS_ELEM tPick[] = {PrsTable(L"ta", tA, PRS_ELLOG_ALT), PrsTable(L"tb", tB, PRS_ELLOG_ALT),
                    PrsTable(L"tc", tC, PRS_ELLOG_ALT), PrsTable(L"td", tD, PRS_ELLOG_ALT),
                    PrsElement(9, PRS_ELLOG_ALT_LAST), PrsEnd()};
// The same choice without the element: nothing takes a token of no class.
PRS_ELEM tPickTables[] = {PrsTable(L"ta", tA, PRS_ELLOG_ALT), PrsTable(L"tb", tB, PRS_ELLOG_ALT),
                          PrsTable(L"tc", tC, PRS_ELLOG_ALT), PrsTable(L"td", tD, PRS_ELLOG_ALT_LAST),
                          PrsEnd()};
PRS_ELEM tSub[] = {PrsTable(L"pick", tPick), PrsEnd()};
// pick under the root's handler, then (within sub) under the other one.
PRS_ELEM tTwoHandlers[] = {PrsTable(L"pick", tPick), PrsTable(L"sub", tSub), PrsEnd()};
PRS_ELEM tOneHandler[] = {PrsTable(L"pick", tPick, PRS_ELLOG_GROUP_END), PrsEnd()};
PRS_ELEM tTablesOnly[] = {PrsTable(L"pick", tPickTables, PRS_ELLOG_GROUP_END), PrsEnd()};

class ClassRecorder : public SinkRecorder {
 public:
  bool classes = false;
  ClassRecorder* other = nullptr;  // the handler of "sub"
  static int Index(const wchar_t* t) {
    const std::wstring n = Name(t);
    return n.size() == 2 && n[0] == L't' && n[1] >= L'a' && n[1] <= L'd' ? n[1] - L'a' : -1;
  }
  CStateParser* GetStateParser(const wchar_t* t) override {
    SinkRecorder::GetStateParser(t);
    return Name(t) == L"sub" && other ? other : this;
  }
  FirstTokenMiss GetFirstTokenMiss(const wchar_t* t) override {
    return classes && Index(t) >= 0 ? FirstTokenMiss::Ask : FirstTokenMiss::Heard;
  }
  int GetFirstTokenClass(const wchar_t* t) override { return Index(t) >= 0 ? Index(t) : kNoClass; }
  std::uint32_t ClassifyToken(int token) override {
    const std::wstring text = GetCodeParser()->GetParser()->GetToken(token).GetString();
    return text.size() == 1 && text[0] >= L'a' && text[0] <= L'd' ? 1u << (text[0] - L'a') : 0u;
  }
  // The check the classes stand for; at the end of the input the attempt
  // fails too.
  int CheckFirstToken(const wchar_t* t, int token) override {
    const CCodeParser* e = GetCodeParser();
    if (!e->IsReadableToken(token)) return token;
    const std::wstring text = e->GetParser()->GetToken(token).GetString();
    return text.size() == 1 && text[0] == L'a' + Index(t) ? kMayMatch : token;
  }
  const void* GetAnswerKey() const override {
    static const char kKey = 0;
    return &kKey;
  }
};

struct ClassRun {
  bool ok = false;
  Log log;
  int start = -1;
  std::wstring token;
};

ClassRun RunClasses(const PRS_ELEM* root, const wchar_t* text, bool classes) {
  CParser tokenizer;
  tokenizer.SetSeps(L" ");
  CCodeParser engine(&tokenizer, root);
  CMsgParser sink;
  ClassRecorder first;
  ClassRecorder second;
  first.classes = second.classes = classes;
  first.other = &second;
  second.into = &first.log;
  engine.SetStateParser(&first);
  engine.SetMsgParser(&sink);
  ClassRun run;
  run.ok = engine.ParseLine(text);
  run.log = first.log;  // both handlers write into it
  run.start = sink.GetSourceRef().m_nStart;
  run.token = sink.GetToken().str();
  return run;
}

// The log without the attempts of ta..td that failed (Get to Ret-).
Log WithoutFailedAttempts(const Log& log) {
  Log out;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::wstring& s = log[i];
    if (s.rfind(L"Get:t", 0) == 0 && s.size() > 6 && s[6] == L'@') {
      std::size_t j = i + 1;
      while (j < log.size() && log[j].rfind(L"Ret:", 0) != 0) ++j;
      if (j < log.size() && log[j].find(L"-@") != std::wstring::npos) {
        i = j;
        continue;
      }
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(CodeParserClasses, ChoiceRefusedByTokenClassesEndsAsWhenEveryAttemptIsHeard) {
  struct Case {
    const PRS_ELEM* root;
    const wchar_t* text;
  };
  const Case cases[] = {
      {tOneHandler, L"d c z b a"}, {tOneHandler, L"z z d"},   {tTwoHandlers, L"d d"}, {tTwoHandlers, L"z c"},
      {tTwoHandlers, L"b z"},      {tTablesOnly, L"c a z d"}, {tTablesOnly, L"z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ClassRun heard = RunClasses(c.root, c.text, false);
    const ClassRun classed = RunClasses(c.root, c.text, true);
    EXPECT_EQ(classed.log, WithoutFailedAttempts(heard.log));
    EXPECT_EQ(classed.ok, heard.ok);
    EXPECT_EQ(classed.start, heard.start);
    EXPECT_EQ(classed.token, heard.token);
    EXPECT_LT(classed.log.size(), heard.log.size());
  }
}
