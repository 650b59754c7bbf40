/*
 * Checks the shape of the grammar tables as data, without parsing any text. One test walks from
 * stCodeRoot through the table rows into a map from rule name to table, then compares the names
 * with a fixed list. The other reads single rows of known tables, so it depends on their order as
 * well as their content.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "parse/STGrammar.h"

namespace {

// Every table reached from the root, by the rule name of the rows that reach it.
void Collect(const PRS_ELEM* table, std::map<std::wstring, const PRS_ELEM*>& found, bool& consistent) {
  for (const PRS_ELEM* row = table; row->type != PRS_END; ++row) {
    if (row->type != PRS_TABLE) continue;
    const std::wstring name = row->name.text;
    // The name is entered before the descent, so a table that reaches itself again is found here
    // and the recursion ends.
    auto it = found.find(name);
    if (it != found.end()) {
      // The flag is only ever cleared, so the caller has to start it at true.
      if (it->second != row->data.table) consistent = false;
      continue;
    }
    found.emplace(name, row->data.table);
    Collect(row->data.table, found, consistent);
  }
}

}  // namespace

TEST(STGrammarTest, SeventyEightTablesReachedByTheirOwnNames) {
  std::map<std::wstring, const PRS_ELEM*> found;
  bool consistent = true;
  Collect(stCodeRoot, found, consistent);
  EXPECT_TRUE(consistent);
  const std::set<std::wstring> expected = {
      L"stStatList", L"stIf", L"stMainIf", L"stElsIf", L"stElse", L"stCase", L"stCaseElement", L"stCaseSelect",
      L"stCaseIntval", L"stCaseVal", L"stCaseValCastNeg", L"stCaseValNegVal", L"stCaseValOther", L"stFor",
      L"stForLimit", L"stByStep", L"stWhile", L"stWait", L"stRepeat", L"stExit", L"stSubProg", L"stFbInvoke",
      L"stFbParams", L"stFbIOAssign", L"stAssignment", L"stSimpleAssign", L"stInterfaceAssign", L"stOutAssign",
      L"stVoidExpr", L"stILBlock", L"stExpression", L"stExpOr", L"stOperOr", L"stExpXor", L"stOperXor",
      L"stExpAnd", L"stOperAnd", L"stExpEqual", L"stOperEqual", L"stExpCompar", L"stOperCompar", L"stExpAddSub",
      L"stOperAddSub", L"stExpMulDiv", L"stOperMulDivMod", L"stOperMulDiv", L"stOperMod", L"stExpPower",
      L"stOperPower", L"stExpUnary", L"stOperUnary", L"stExpPrimary", L"stExprParen", L"stOAdr", L"stORef",
      L"stOSizeof", L"stFuncOperator", L"stFuncOperatorParenOpen", L"stFuncOperatorComma",
      L"stFuncOperatorParenClose", L"stFuncCallNom", L"stFuncCall", L"stParAssign", L"stInstance", L"stVariable",
      L"stArrBase", L"stArrBaseRef", L"stArrNext", L"stArrNextDef", L"stExpConst", L"stExpConstNoSign",
      L"stExpConstSign", L"stSignedInteger", L"stSign", L"stSignedCast", L"stDate", L"stDateTime", L"stTimeOfDay"};
  // A set drops duplicates: a name typed twice in the list would leave 77 here.
  ASSERT_EQ(expected.size(), 78u);
  std::set<std::wstring> names;
  for (const auto& [name, table] : found) names.insert(name);
  EXPECT_EQ(names, expected);
  // Indexing the map inserts a null table for a missing name, which is why the names are compared
  // first.
  EXPECT_EQ(found[L"stStatList"], stStatList);
  EXPECT_EQ(found[L"stFuncOperatorComma"], stFuncOperatorComma);
}

TEST(STGrammarTest, FlagRowsPointAtTheProcessWideSwitches) {
  int guards = 0;
  for (const PRS_ELEM* row = stStatList; row->type != PRS_END; ++row) {
    if (row->type != PRS_GUARD_FLAG) continue;
    ++guards;
    EXPECT_EQ(row->data.flag, &s_isExtendedST);
    // Reading the next row stays inside the table, because a guard row is at least followed by the
    // end row.
    EXPECT_EQ((row + 1)->data.table, stWait);
  }
  // Without this count the loop would also pass on a table that has no guard row.
  EXPECT_EQ(guards, 1);
  EXPECT_EQ(stIf[0].type, PRS_KEYWORD);
  EXPECT_EQ(stIf[0].name.flag, &s_bSTKeywordsNoCase);
  EXPECT_EQ(stIf[0].ellog, PRS_ELLOG_COMMIT);
  // The choice of stCaseVal ends with the table.
  for (const PRS_ELEM* row = stCaseVal; row->type != PRS_END; ++row) EXPECT_EQ(row->ellog, PRS_ELLOG_ALT);
  // The index is fixed, so a row added before the error element shifts it and fails here.
  EXPECT_EQ(stStatList[13].type, PRS_ELEMENT);
  EXPECT_EQ(stStatList[13].data.id, ST_ELEM_ERROR);
}
