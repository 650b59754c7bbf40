/*
 * Checks the return code of ParseInitString for one accepted init string and four refused ones,
 * along with the error text or the state of the target where that matters.
 */
#include <gtest/gtest.h>

#include "parse/PPlcInitValues.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"

// ParseInitString with a target: parsed, filled, or refused with its code.

namespace {
const std::vector<CPlcInitElement>& Elements(const CPlcInit& init) { return init.GetInitElements(); }
}  // namespace

TEST(PPlcInitValuesTest, ParseInitStringEndToEnd) {
  CString error;
  CPlcInit filled;
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"[1, 2]", &error, &filled), 0);
  EXPECT_EQ(Elements(filled).size(), 2u);

  CPlcInit syntax;
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"[1, 2", &error, &syntax), 16385);
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_TRUE(Elements(syntax).empty());

  CPlcInit literal;
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"(a := TOD#25:00:00)", &error, &literal), 16385);

  CPlcInit empty;
  // The target gets the value 3 beforehand, so a blank input that cleared or overwrote it would
  // show up in the check below.
  empty.SetScalarValue(CPLCNumericValue(3), 0);
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"  ", &error, &empty), 16386);
  EXPECT_EQ(static_cast<int>(Elements(empty).at(0).Get().Value()), 3);  // untouched

  CPlcInit member;
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"(NULL := 1)", &error, &member), 16387);
}
