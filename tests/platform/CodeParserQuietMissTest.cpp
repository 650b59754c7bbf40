#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CodeParserRecorder.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

// Handlers that opt in hear nothing of a table attempt that fails at its
// first token; everything else, and the engine's state, stays as for a
// handler that hears every attempt.

namespace {

using protocol_test::Log;
using Miss = CStateParser::FirstTokenMiss;

// Records every callback; switches the separator mode as the IL line handler
// does: on while a line is read, off for a pragma ("prag", on again after it).
class LineRecorder : public protocol_test::CallbackRecorder {
 public:
  std::map<std::wstring, Miss> quiet;  // the answers; absent: Heard
  int asked = 0;

  CStateParser* GetStateParser(const wchar_t* t) override {
    CallbackRecorder::GetStateParser(t);
    if (Name(t) == L"prag") GetCodeParser()->EnableSeparators(false);
    return this;
  }
  void TabReturn(const wchar_t* t, bool ok) override {
    CallbackRecorder::TabReturn(t, ok);
    if (Name(t) == L"prag") GetCodeParser()->EnableSeparators(true);
  }
  Miss GetFirstTokenMiss(const wchar_t* t) override {
    ++asked;
    auto it = quiet.find(Name(t));
    return it == quiet.end() ? Miss::Heard : it->second;
  }
};

// A line: [pragma] word [index] [sign] [pragma] line-end. The index starts
// with one token row, the sign with a choice of two; the pragma is read with
// separators off, so that at a line end it looks at the next line's first token.
PRS_ELEM qIndex[] = {PrsToken(L"["), PrsElement(2), PrsToken(L"]"), PrsEnd()};
PRS_ELEM qSign[] = {PrsToken(L"+", PRS_ELLOG_ALT), PrsLiteral(L"-", PRS_ELLOG_ALT_LAST), PrsElement(3), PrsEnd()};
PRS_ELEM qPrag[] = {PrsToken(L"{"), PrsElement(4, PRS_ELLOG_COMMIT), PrsToken(L"}"), PrsEnd()};
PRS_ELEM qLine[] = {
    PrsTable(L"prag", qPrag, PRS_ELLOG_OPTIONAL), PrsElement(1),
    PrsTable(L"idx", qIndex, PRS_ELLOG_OPTIONAL), PrsTable(L"sign", qSign, PRS_ELLOG_OPTIONAL),
    PrsTable(L"prag", qPrag, PRS_ELLOG_OPTIONAL), PrsLiteral(L"\n"),
    PrsEnd(),
};
PRS_ELEM qRoot[] = {PrsTable(L"line", qLine, PRS_ELLOG_GROUP_END), PrsEnd()};

struct Outcome {
  bool ok = false;
  int current = -2;
  CSourceRef position;
  CString token;
  int code = 0;
  Log log;
  Log state;
  int asked = 0;
};

Outcome ParseWith(const wchar_t* text, bool optIn) {
  LineRecorder handler;
  if (optIn) handler.quiet = {{L"idx", Miss::Quiet}, {L"sign", Miss::Quiet}, {L"prag", Miss::QuietSeparatorsOff}};
  const protocol_test::ParseEnd end = protocol_test::RunParse(handler, qRoot, text);
  Outcome out;
  out.ok = end.ok;
  out.current = end.current;
  out.position = end.position;
  out.token = end.token;
  out.code = end.code;
  out.log = handler.log;
  out.state = handler.state;
  out.asked = handler.asked;
  return out;
}

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

// The log without the attempts of the opted-in tables that failed at their
// first token: Get, Init, unmatched comparisons only, Fail, Ret(-); the
// state noted with each entry left likewise.
Log WithoutFirstTokenMisses(const Log& log, const Log& state, Log& stateOut, int& removed) {
  Log out;
  stateOut.clear();
  removed = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::wstring& s = log[i];
    if (StartsWith(s, L"Get:")) {
      const std::wstring name = s.substr(4);
      if (name == L"idx" || name == L"sign" || name == L"prag") {
        std::size_t j = i + 1;
        if (j < log.size() && log[j] == L"Init:" + name) {
          ++j;
          while (j < log.size() && StartsWith(log[j], L"Cmp:") && log[j].back() == L'-') ++j;
          if (j + 1 < log.size() && log[j] == L"Fail:" + name && log[j + 1] == L"Ret:" + name + L"-") {
            ++removed;
            i = j + 1;
            continue;
          }
        }
      }
    }
    out.push_back(s);
    stateOut.push_back(state[i]);
  }
  return out;
}

}  // namespace

TEST(CodeParserQuietMiss, HandlerThatHearsEveryAttemptHearsTheWholeProtocol) {
  const Outcome r = ParseWith(L"a [1]\n", false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.log, (Log{
                       L"Get:(root)", L"Get:line", L"Init:line",
                       // separators off for the pragma: "a" is its token
                       L"Get:prag", L"Init:prag", L"Cmp:{-", L"Fail:prag", L"Ret:prag-",
                       L"Elem1:a",
                       L"Get:idx", L"Init:idx", L"Cmp:[+", L"Elem2:1", L"Cmp:]+", L"End:idx", L"Ret:idx+",
                       // separators on: the line end ends the token rows unheard; the literal sees it
                       L"Get:sign", L"Init:sign", L"Cmp:--", L"Fail:sign", L"Ret:sign-",
                       // the pragma passes over the line end to the end of the input
                       L"Get:prag", L"Init:prag", L"Cmp:{-", L"Fail:prag", L"Ret:prag-",
                       L"Cmp:\n+", L"End:line", L"Ret:line+",
                       L"Get:line", L"Init:line",
                       L"Get:prag", L"Init:prag", L"Cmp:{-", L"Fail:prag", L"Ret:prag-",
                       L"Fail:line", L"Ret:line-",
                   }));
  EXPECT_EQ(r.asked, 5);  // once for each table row of the grammar
}

TEST(CodeParserQuietMiss, OptedInHandlerHearsNothingOfFirstTokenMissesAndTheEngineEndsAlike) {
  const wchar_t* const texts[] = {
      L"a [1] + 2 {p}\nb\n",  // every table matched once, missed elsewhere
      L"{p} a - 3\n\nc [2]\n",  // an empty line: the pragma looks past it
      L"a\n{p}\n",            // the pragma at a line end matches the next line's
      L"a ]\n",               // fails: the furthest token examined by the misses
      L"a [1",                // fails in a table whose first token matched
      L"a { 5 ]\n",           // a committed table fails the parse
      L"a\nb ]",
      L"",
  };
  for (const wchar_t* text : texts) {
    SCOPED_TRACE(testing::Message() << CString(text).str().size() << " characters");
    const Outcome all = ParseWith(text, false);
    const Outcome quiet = ParseWith(text, true);
    int removed = 0;
    Log state;
    EXPECT_EQ(quiet.log, WithoutFirstTokenMisses(all.log, all.state, state, removed));
    EXPECT_EQ(quiet.state, state);  // the current token and the sink's position in every callback
    EXPECT_GT(removed, 0);
    EXPECT_EQ(quiet.ok, all.ok);
    EXPECT_EQ(quiet.current, all.current);
    EXPECT_EQ(quiet.position.m_nStart, all.position.m_nStart);
    EXPECT_EQ(quiet.position.m_nLine, all.position.m_nLine);
    EXPECT_EQ(quiet.position.m_nCol, all.position.m_nCol);
    EXPECT_EQ(quiet.token, all.token);
    EXPECT_EQ(quiet.code, all.code);
  }
}

TEST(CodeParserQuietMiss, HandlerIsAskedOncePerParseForEachTableRow) {
  const Outcome r = ParseWith(L"a\nb\nc [1]\nd + 2\ne\n", true);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.asked, 5);
  // Of the sub-tables of the five lines only the attempts that matched a first token are heard.
  int heard = 0;
  for (const std::wstring& s : r.log)
    if (s == L"Get:idx" || s == L"Get:sign" || s == L"Get:prag") ++heard;
  EXPECT_EQ(heard, 2);
}
