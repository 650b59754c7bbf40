#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CodeParserRecorder.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

// A handler hears only the table callbacks it has work for; what lies within
// the table (comparisons, elements, sub-tables) is heard as before, with the
// same engine state, table start included.

namespace {

using protocol_test::Log;

// A line: word [group] line-end, where the group (a table that only groups
// rows) holds a sign choice, an operand word and a repeated tail table.
PRS_ELEM wTail[] = {PrsToken(L","), PrsElement(3), PrsEnd()};
PRS_ELEM wGroup[] = {
    PrsToken(L"+", PRS_ELLOG_ALT), PrsToken(L"-", PRS_ELLOG_ALT_LAST), PrsElement(2),
    PrsTable(L"tail", wTail, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};
PRS_ELEM wLine[] = {PrsElement(1), PrsTable(L"grp", wGroup, PRS_ELLOG_OPTIONAL), PrsLiteral(L"\n"), PrsEnd()};
PRS_ELEM wRoot[] = {PrsTable(L"line", wLine, PRS_ELLOG_GROUP_END), PrsEnd()};

class WorkRecorder : public protocol_test::CallbackRecorder {
 public:
  std::map<std::wstring, unsigned> work;  // the answers; absent: every callback
  int asked = 0;

  WorkRecorder() { noteTableStart = true; }
  bool StateElem(const wchar_t* text, int id) override {
    CallbackRecorder::StateElem(text, id);
    // The operand word refuses "x", so that a group can fail after its sign.
    return !(id == 2 && std::wstring(text) == L"x");
  }
  unsigned GetTableWork(const wchar_t* t) override {
    ++asked;
    auto it = work.find(Name(t));
    return it == work.end() ? unsigned{WorkAll} : it->second;
  }
};

struct Outcome {
  bool ok = false;
  int current = -2;
  int start = -2;
  CString token;
  Log log;
  Log state;
  int asked = 0;
};

Outcome ParseWith(const wchar_t* text, std::map<std::wstring, unsigned> work) {
  WorkRecorder handler;
  handler.work = std::move(work);
  const protocol_test::ParseEnd end = protocol_test::RunParse(handler, wRoot, text);
  Outcome out;
  out.ok = end.ok;
  out.current = end.current;
  out.start = end.position.m_nStart;
  out.token = end.token;
  out.log = handler.log;
  out.state = handler.state;
  out.asked = handler.asked;
  return out;
}

// The log without the table callbacks the answers leave out.
Log WithoutLeftOutCallbacks(const Log& log, const Log& state, const std::map<std::wstring, unsigned>& work,
                            Log& stateOut) {
  struct Kind {
    const wchar_t* prefix;
    unsigned bit;
  };
  const Kind kinds[] = {{L"Get:", CStateParser::WorkGetStateParser},
                        {L"Init:", CStateParser::WorkInitState},
                        {L"End:", CStateParser::WorkTabEnd},
                        {L"Fail:", CStateParser::WorkTabFailure},
                        {L"Ret:", CStateParser::WorkTabReturn}};
  Log out;
  stateOut.clear();
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::wstring& s = log[i];
    bool drop = false;
    for (const auto& [name, mask] : work) {
      if (mask & CStateParser::WorkGetStateParser) continue;  // every callback is made
      for (const Kind& k : kinds) {
        if (mask & k.bit) continue;
        const std::wstring entry = k.prefix + name;
        const bool isReturn = k.bit == CStateParser::WorkTabReturn;
        drop = drop || (isReturn ? (s == entry + L"+" || s == entry + L"-") : s == entry);
      }
    }
    if (drop) continue;
    out.push_back(s);
    stateOut.push_back(state[i]);
  }
  return out;
}

}  // namespace

TEST(CodeParserTableWork, OnlyTheCallbacksWithWorkAreHeardAndTheRowsAreHeardAlike) {
  const wchar_t* const texts[] = {
      L"a + b\n",          // the group matched
      L"a - b , c , d\n",  // with its repeated tail
      L"a\nb + c\n",       // no group on the first line
      L"a + x\n",          // the group fails after its sign
      L"a + b ,\n",        // a tail that fails inside
      L"a * b\n",          // the whole parse fails
      L"a + b",
      L"",
  };
  using Work = std::map<std::wstring, unsigned>;
  const Work answers[] = {
      {{L"grp", 0u}, {L"tail", 0u}},  // no work for either
      {{L"grp", CStateParser::WorkTabEnd | CStateParser::WorkTabReturn}, {L"tail", CStateParser::WorkInitState}},
      {{L"grp", CStateParser::WorkTabFailure}, {L"line", CStateParser::WorkAll}},
      {{L"grp", CStateParser::WorkGetStateParser}},  // with GetStateParser: every callback
  };
  for (const wchar_t* text : texts) {
    for (const Work& work : answers) {
      SCOPED_TRACE(testing::Message() << CString(text).str().size() << " characters, " << work.size() << " answers");
      const Outcome all = ParseWith(text, {});
      const Outcome quiet = ParseWith(text, work);
      Log state;
      EXPECT_EQ(quiet.log, WithoutLeftOutCallbacks(all.log, all.state, work, state));
      EXPECT_EQ(quiet.state, state);
      EXPECT_EQ(quiet.ok, all.ok);
      EXPECT_EQ(quiet.current, all.current);
      EXPECT_EQ(quiet.start, all.start);
      EXPECT_EQ(quiet.token, all.token);
    }
  }
}

TEST(CodeParserTableWork, HandlerIsAskedOncePerParseForEachTableRow) {
  const Outcome r = ParseWith(L"a + b , c\nd - e\nf\n", {{L"grp", 0u}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.asked, 3);  // the line, the group and the tail rows
  int heard = 0;
  for (const std::wstring& s : r.log)
    if (s == L"Get:grp" || s == L"Init:grp") ++heard;
  EXPECT_EQ(heard, 0);
}
