#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CodeParserRecorder.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

// A handler that checks the first token of its tables hears nothing of the
// attempts it tells will fail; everything else, and the engine's state, stays
// as for a handler that hears every attempt.

namespace {

using protocol_test::Log;
using Miss = CStateParser::FirstTokenMiss;

// A line: [label ":"] word [tail] line-end, with separators on while a line
// is read. The label takes any word; the tail takes one token, and fails
// when it took none.
PRS_ELEM cLbl[] = {PrsElement(5), PrsToken(L":"), PrsEnd()};
PRS_ELEM cTail[] = {PrsRaw(6), PrsEnd()};
PRS_ELEM cLine[] = {
    PrsTable(L"lbl", cLbl, PRS_ELLOG_OPTIONAL), PrsElement(1),
    PrsTable(L"tail", cTail, PRS_ELLOG_OPTIONAL), PrsLiteral(L"\n"),
    PrsEnd(),
};
PRS_ELEM cRoot[] = {PrsTable(L"line", cLine, PRS_ELLOG_GROUP_END), PrsEnd()};

class CheckingRecorder : public protocol_test::CallbackRecorder {
 public:
  bool check = false;
  bool tailUnreadable = false;  // the tail answered QuietUnreadable instead of checked
  int bogus = kMayMatch;  // when set, the answer of every check of the label
  int asked = 0;
  std::vector<int> checked;  // the tokens the checks were given
  bool taken = false;

  void InitState(const wchar_t* t) override {
    CallbackRecorder::InitState(t);
    if (Name(t) == L"tail") taken = false;
  }
  bool TabEnd(const wchar_t* t) override {
    CallbackRecorder::TabEnd(t);
    return Name(t) == L"tail" ? taken : true;
  }
  bool StateElem(const wchar_t* text, int id) override {
    CallbackRecorder::StateElem(text, id);
    if (id != 6) return true;
    if (taken) return false;
    taken = true;
    return true;
  }
  Miss GetFirstTokenMiss(const wchar_t* t) override {
    ++asked;
    if (!check) return Miss::Heard;
    if (Name(t) == L"tail") return tailUnreadable ? Miss::QuietUnreadable : Miss::Ask;
    return Name(t) == L"lbl" ? Miss::Ask : Miss::Heard;
  }
  int CheckFirstToken(const wchar_t* t, int token) override {
    checked.push_back(token);
    if (bogus != kMayMatch && Name(t) == L"lbl") return bogus;
    const CCodeParser* e = GetCodeParser();
    if (Name(t) == L"tail") return e->IsReadableToken(token) ? kMayMatch : token;
    if (!e->IsReadableToken(token) || e->IsKeywordToken(token)) return token;
    const int colon = e->GetReadIndex(token + 1);
    if (e->IsReadableToken(colon) && e->GetParser()->GetToken(colon) == L':') return kMayMatch;
    return colon;
  }
};

struct Outcome {
  bool ok = false;
  int current = -2;
  CSourceRef position;
  CString token;
  Log log;
  Log state;
  int asked = 0;
  std::vector<int> checked;
};

Outcome ParseWith(const wchar_t* text, bool check, int bogus = CStateParser::kMayMatch, bool tailUnreadable = false) {
  CheckingRecorder handler;
  handler.check = check;
  handler.tailUnreadable = tailUnreadable;
  handler.bogus = bogus;
  static const wchar_t* const kKeywords[] = {L"KW", nullptr};
  const protocol_test::ParseEnd end = protocol_test::RunParse(handler, cRoot, text, kKeywords);
  Outcome out;
  out.ok = end.ok;
  out.current = end.current;
  out.position = end.position;
  out.token = end.token;
  out.log = handler.log;
  out.state = handler.state;
  out.asked = handler.asked;
  out.checked = handler.checked;
  return out;
}

bool StartsWith(const std::wstring& s, const std::wstring& prefix) { return s.rfind(prefix, 0) == 0; }

// The log without the failed attempts of the checked tables (from their Get
// to their Ret(-), everything between of the same attempt), the state noted
// with each entry left likewise.
Log WithoutFailedChecked(const Log& log, const Log& state, Log& stateOut, int& removed) {
  Log out;
  stateOut.clear();
  removed = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::wstring& s = log[i];
    if (s == L"Get:lbl" || s == L"Get:tail") {
      const std::wstring name = s.substr(4);
      std::size_t j = i + 1;
      while (j < log.size() && !StartsWith(log[j], L"Ret:")) ++j;
      if (j < log.size() && log[j] == L"Ret:" + name + L"-") {
        ++removed;
        i = j;
        continue;
      }
    }
    out.push_back(s);
    stateOut.push_back(state[i]);
  }
  return out;
}

// A line: [pick] "z" line-end, where pick is a label ("a" ":") or "!". A
// failing pick examines the token after its first one (the label's ":")
// and then its first token again (the "!"), so that its check tells the
// engine of the token it looked ahead to.
PRS_ELEM pPair[] = {PrsElement(5), PrsToken(L":"), PrsEnd()};
PRS_ELEM pPick[] = {PrsTable(L"pair", pPair, PRS_ELLOG_ALT), PrsToken(L"!", PRS_ELLOG_ALT_LAST), PrsEnd()};
PRS_ELEM pLine[] = {PrsTable(L"pick", pPick, PRS_ELLOG_OPTIONAL), PrsToken(L"z"), PrsLiteral(L"\n"), PrsEnd()};
PRS_ELEM pRoot[] = {PrsTable(L"line", pLine, PRS_ELLOG_GROUP_END), PrsEnd()};

class LookAheadRecorder : public protocol_test::CallbackRecorder {
 public:
  bool check = false;
  bool note = true;     // the check tells the engine of its look-ahead
  bool classes = false;  // the pick has a token class
  std::vector<int> checked;
  std::vector<int> classified;

  Miss GetFirstTokenMiss(const wchar_t* t) override {
    return check && Name(t) == L"pick" ? Miss::Ask : Miss::Heard;
  }
  int GetFirstTokenClass(const wchar_t* t) override { return classes && Name(t) == L"pick" ? 4 : kNoClass; }
  std::uint32_t ClassifyToken(int token) override {
    classified.push_back(token);
    return MayPick(token) ? 1u << 4 : 0u;
  }
  int CheckFirstToken(const wchar_t*, int token) override {
    checked.push_back(token);
    if (MayPick(token)) return kMayMatch;
    CCodeParser* e = GetCodeParser();
    if (e->IsReadableToken(token) && !e->IsKeywordToken(token) && note) e->NoteExamined(e->GetReadIndex(token + 1));
    return token;
  }

 private:
  bool MayPick(int token) const {
    const CCodeParser* e = GetCodeParser();
    if (!e->IsReadableToken(token)) return false;
    if (e->GetParser()->GetToken(token) == L'!') return true;
    if (e->IsKeywordToken(token)) return false;
    const int next = e->GetReadIndex(token + 1);
    return e->IsReadableToken(next) && e->GetParser()->GetToken(next) == L':';
  }
};

struct LookAheadRun {
  Outcome out;
  std::vector<int> checked;
  std::vector<int> classified;
};

LookAheadRun ParseLookAhead(const wchar_t* text, bool check, bool note = true, bool classes = false) {
  LookAheadRecorder handler;
  handler.check = check;
  handler.note = note;
  handler.classes = classes;
  static const wchar_t* const kKeywords[] = {L"KW", nullptr};
  const protocol_test::ParseEnd end = protocol_test::RunParse(handler, pRoot, text, kKeywords);
  LookAheadRun run;
  run.out.ok = end.ok;
  run.out.current = end.current;
  run.out.position = end.position;
  run.out.token = end.token;
  run.out.log = handler.log;
  run.out.state = handler.state;
  run.checked = handler.checked;
  run.classified = handler.classified;
  return run;
}

// The log without the failed attempts of the pick (from its Get to its
// Ret(-), the tables within included), the state noted likewise.
Log WithoutFailedPicks(const Log& log, const Log& state, Log& stateOut) {
  Log out;
  stateOut.clear();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == L"Get:pick") {
      std::size_t j = i + 1;
      while (j < log.size() && !StartsWith(log[j], L"Ret:pick")) ++j;
      if (j < log.size() && log[j] == L"Ret:pick-") {
        i = j;
        continue;
      }
    }
    out.push_back(log[i]);
    stateOut.push_back(state[i]);
  }
  return out;
}

void ExpectSameEnd(const Outcome& checked, const Outcome& all) {
  Log state;
  EXPECT_EQ(checked.log, WithoutFailedPicks(all.log, all.state, state));
  EXPECT_EQ(checked.state, state);
  EXPECT_EQ(checked.ok, all.ok);
  EXPECT_EQ(checked.current, all.current);
  EXPECT_EQ(checked.position.m_nStart, all.position.m_nStart);
  EXPECT_EQ(checked.position.m_nLine, all.position.m_nLine);
  EXPECT_EQ(checked.token, all.token);
}

const wchar_t* const kLookAheadTexts[] = {
    L"z\n",         // no pick
    L"a: z\n! z\n",  // a label, then "!"
    L"a b\n",       // fails: only the pick looked at "b"
    L"KW z\n",      // a keyword is no label
    L"a",           // the pick looks ahead to the end of the input
    L"",
};

}  // namespace

TEST(CodeParserCheckedFirstToken, LookAheadTheCheckNotesIsExaminedAsByTheFullAttempt) {
  for (const wchar_t* text : kLookAheadTexts) {
    SCOPED_TRACE(testing::Message() << CString(text).str().size() << " characters");
    const LookAheadRun all = ParseLookAhead(text, false);
    ExpectSameEnd(ParseLookAhead(text, true).out, all.out);
  }
  // Without the note the failure of "a b" would be reported at "a", short of
  // the "b" the full attempt of the pick examined.
  const LookAheadRun all = ParseLookAhead(L"a b\n", false);
  const LookAheadRun unnoted = ParseLookAhead(L"a b\n", true, false);
  ASSERT_FALSE(all.out.ok);
  EXPECT_EQ(all.out.token, L"b");
  EXPECT_NE(unnoted.out.token, all.out.token);
}

TEST(CodeParserCheckedFirstToken, TokenClassesRuleOutAttemptsWithoutTheCheckAndAreAskedOncePerToken) {
  // A class miss stands for a check that answers the token itself (no
  // look-ahead noted): the parse ends as with such checks made by the call.
  for (const wchar_t* text : kLookAheadTexts) {
    SCOPED_TRACE(testing::Message() << CString(text).str().size() << " characters");
    const LookAheadRun checked = ParseLookAhead(text, true, false);
    const LookAheadRun classed = ParseLookAhead(text, true, false, true);
    EXPECT_EQ(classed.out.log, checked.out.log);
    EXPECT_EQ(classed.out.state, checked.out.state);
    EXPECT_EQ(classed.out.ok, checked.out.ok);
    EXPECT_EQ(classed.out.current, checked.out.current);
    EXPECT_EQ(classed.out.position.m_nStart, checked.out.position.m_nStart);
    EXPECT_EQ(classed.out.token, checked.out.token);
    // Each readable token the pick is tried at is classified once; only the
    // tokens whose class allows the pick are checked by the call.
    std::vector<int> sorted = classed.classified;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (const int token : classed.checked)
      EXPECT_NE(std::find(checked.checked.begin(), checked.checked.end(), token), checked.checked.end());
    EXPECT_LE(classed.checked.size(), checked.checked.size());
  }
  // "a: z ! z": the label and the "!" may pick, "z" after them may not; the
  // end of the input, a token without classes, is checked by the call.
  const LookAheadRun classed = ParseLookAhead(L"a: z\n! z\n", true, false, true);
  EXPECT_EQ(classed.checked, (std::vector<int>{0, 4, 7}));
  EXPECT_EQ(classed.classified, (std::vector<int>{0, 4}));
}

TEST(CodeParserCheckedFirstToken, CheckingHandlerHearsNothingOfTheAttemptsItRulesOutAndTheEngineEndsAlike) {
  const wchar_t* const texts[] = {
      L"a\nb c\n",           // no label; a tail, and none at a line end
      L"x: a c\ny : b\n",    // labels, spaced too
      L"a :\n",              // a label ended by the line end: the word fails
      L"KW a\n",             // a keyword is no label (nor a word)
      L"a b",                // the tail's token is the last one
      L"a",                  // the end of the input where the tail would begin
      L"a b c\n",            // fails: the furthest token examined
      L"",
  };
  for (const wchar_t* text : texts) {
    SCOPED_TRACE(testing::Message() << CString(text).str().size() << " characters");
    const Outcome all = ParseWith(text, false);
    const Outcome checked = ParseWith(text, true);
    int removed = 0;
    Log state;
    EXPECT_EQ(checked.log, WithoutFailedChecked(all.log, all.state, state, removed));
    EXPECT_EQ(checked.state, state);  // the current token and the sink's position in every callback
    EXPECT_EQ(checked.ok, all.ok);
    EXPECT_EQ(checked.current, all.current);
    EXPECT_EQ(checked.position.m_nStart, all.position.m_nStart);
    EXPECT_EQ(checked.position.m_nLine, all.position.m_nLine);
    EXPECT_EQ(checked.position.m_nCol, all.position.m_nCol);
    EXPECT_EQ(checked.token, all.token);
  }
}

TEST(CodeParserCheckedFirstToken, CheckIsMadeAtEachAttemptWithTheTokenTheFirstRowReads) {
  // Tokens: a \n b : c \n (separators on within a line). Each line tries a
  // label at its first token and a tail after its word; the repetition of
  // lines ends with a label tried at the end of the input (the count).
  const Outcome r = ParseWith(L"a\nb: c\n", true);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.checked, (std::vector<int>{0, 1, 2, 5, 6}));
  EXPECT_EQ(r.asked, 3);  // once for each table row of the grammar
  // The label that matched is heard in full; the line-end tails and the
  // first label are not.
  int heardLabels = 0;
  for (const std::wstring& s : r.log)
    if (s == L"Get:lbl") ++heardLabels;
  EXPECT_EQ(heardLabels, 1);
}

TEST(CodeParserCheckedFirstToken, AnswerOutsideTheInputIsHeldToTheCheckedTokenAndTheEnd) {
  // A failing parse reports its furthest token examined. An answer before
  // the checked token counts as that token (the later rows examine further
  // anyway: the report is the honest one); one past the input as its end.
  const wchar_t* const text = L"a b c\n";
  const Outcome honest = ParseWith(text, true);
  ASSERT_FALSE(honest.ok);
  const Outcome early = ParseWith(text, true, -5);
  EXPECT_FALSE(early.ok);
  EXPECT_EQ(early.position.m_nStart, honest.position.m_nStart);
  EXPECT_EQ(early.token, honest.token);
  const Outcome late = ParseWith(text, true, 1000);
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.position.m_nStart, static_cast<int>(CString(text).GetLength()));
  EXPECT_TRUE(late.token.IsEmpty());
}

TEST(CodeParserCheckedFirstToken, UnreadableAnswerMissesWhatTheReadableCheckMisses) {
  // The tail fails exactly at the end of the input and at separator words
  // (separators are on within a line): the engine's own check of that
  // answers as the handler's check does, without calling it.
  const wchar_t* const texts[] = {L"a\nb c\n", L"a b", L"a", L"x: a c\ny : b\n", L"a b c\n"};
  for (const wchar_t* text : texts) {
    SCOPED_TRACE(testing::Message() << CString(text).str().size() << " characters");
    const Outcome checked = ParseWith(text, true);
    const Outcome unreadable = ParseWith(text, true, CStateParser::kMayMatch, true);
    EXPECT_EQ(unreadable.log, checked.log);
    EXPECT_EQ(unreadable.state, checked.state);
    EXPECT_EQ(unreadable.ok, checked.ok);
    EXPECT_EQ(unreadable.current, checked.current);
    EXPECT_EQ(unreadable.position.m_nStart, checked.position.m_nStart);
    EXPECT_EQ(unreadable.token, checked.token);
    // Only the label is checked by the handler now.
    EXPECT_LT(unreadable.checked.size(), checked.checked.size());
  }
}
