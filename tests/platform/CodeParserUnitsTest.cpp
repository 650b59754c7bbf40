#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodeParserRecorder.h"
#include "platform/AsyncState.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"

// Table rows behind guard rows, and table rows that hold no table: the walk
// takes both apart from the other rows, and must answer as for any row.

namespace {

using protocol_test::CallbackRecorder;

bool g_on = true;
bool g_off = false;

PRS_ELEM tWord[] = {PrsElement(1), PrsEnd()};

// A table row, plain or behind a guard, as the first choice; an element of
// id 2 as the other choice.
PRS_ELEM rPlain[] = {PrsTable(L"w", tWord, PRS_ELLOG_ALT), PrsElement(2, PRS_ELLOG_ALT_LAST), PrsEnd()};
PRS_ELEM rGuardOn[] = {PrsGuardFlag(&g_on), PrsTable(L"w", tWord, PRS_ELLOG_ALT), PrsElement(2, PRS_ELLOG_ALT_LAST),
                       PrsEnd()};
PRS_ELEM rGuardOff[] = {PrsGuardFlag(&g_off), PrsTable(L"w", tWord, PRS_ELLOG_ALT),
                        PrsElement(2, PRS_ELLOG_ALT_LAST), PrsEnd()};
PRS_ELEM rGuardToken[] = {PrsGuardToken(L"x"), PrsTable(L"w", tWord, PRS_ELLOG_ALT),
                          PrsElement(2, PRS_ELLOG_ALT_LAST), PrsEnd()};
PRS_ELEM rNoTable[] = {PrsTable(L"w", nullptr, PRS_ELLOG_ALT), PrsElement(2, PRS_ELLOG_ALT_LAST), PrsEnd()};
PRS_ELEM rGuardedNoTable[] = {PrsGuardFlag(&g_on), PrsTable(L"w", nullptr, PRS_ELLOG_ALT),
                              PrsElement(2, PRS_ELLOG_ALT_LAST), PrsEnd()};

struct Case {
  const char* what;
  const PRS_ELEM* root;
  const wchar_t* text;
  std::vector<std::wstring> log;
  std::size_t programErrors;
};

}  // namespace

TEST(CodeParserUnits, GuardedAndEmptyTableRowsAnswerAsEveryRow) {
  const std::vector<std::wstring> table = {L"Get:(root)", L"Get:w", L"Init:w", L"Elem1:x", L"End:w", L"Ret:w+"};
  const std::vector<std::wstring> other = {L"Get:(root)", L"Elem2:x"};
  const Case cases[] = {
      {"plain table row", rPlain, L"x", table, 0},
      {"true guard: the table is taken", rGuardOn, L"x", table, 0},
      {"false guard: the other choice", rGuardOff, L"x", other, 0},
      {"token guard that holds", rGuardToken, L"x", table, 0},
      {"token guard that fails", rGuardToken, L"y", {L"Get:(root)", L"Elem2:y"}, 0},
      {"no table: reported, the other choice", rNoTable, L"x", other, 1},
      {"no table behind a true guard", rGuardedNoTable, L"x", other, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramErrorCapture capture;
    CParser tokenizer;
    tokenizer.SetSeps(L" ");
    CCodeParser engine(&tokenizer, c.root);
    CMsgParser sink;
    CallbackRecorder handler;
    engine.SetStateParser(&handler);
    engine.SetMsgParser(&sink);
    EXPECT_TRUE(engine.ParseLine(c.text));
    EXPECT_EQ(handler.log, c.log);
    EXPECT_EQ(capture.Count(), c.programErrors);
  }
}

TEST(CodeParserUnits, TableRowWithoutTableAbandonsACancelledParse) {
  // The cancel check comes first, as for every table row: nothing is reported.
  for (const PRS_ELEM* root : {rNoTable, rGuardedNoTable}) {
    ProgramErrorCapture capture;
    CParser tokenizer;
    tokenizer.SetSeps(L" ");
    CCodeParser engine(&tokenizer, root);
    CMsgParser sink;
    CallbackRecorder handler;
    engine.SetStateParser(&handler);
    engine.SetMsgParser(&sink);
    CAsyncState host;
    engine.GetAsyncState().Connect(host);
    host.RequestBreak();
    EXPECT_FALSE(engine.ParseLine(L"x"));
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(handler.log, std::vector<std::wstring>{L"Get:(root)"});
  }
}
