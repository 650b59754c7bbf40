/*
 * Feeds initial-value texts to CPlcInit and checks the elements made from them, the status codes
 * and the text read back. A successful conversion clears IsStringChanged, while a failed one
 * leaves it set and returns a nonzero code from UpdateValues. When the value belongs to a CPlcVar,
 * the variable's type decides how the same text is read and written.
 */
#include <gtest/gtest.h>

#include "types/PlcInit.h"
#include "types/PlcInitElement.h"
#include "types/PlcVar.h"

// The text form of an initial value brought into elements and back.

namespace {

CPlcVar MakeVar(TYVAR type, int arrayCount = 0) {
  CPlcVar var;
  var.GetType().SetBaseType(type);
  if (arrayCount > 0) var.SetNumberOfElements(arrayCount, 0, 0);
  return var;
}

}  // namespace

TEST(PlcInitTextTest, TextBecomesElements) {
  CPlcInit init;
  init.SetInitString(L"[1, 2, 3(0)]");
  EXPECT_EQ(init.GetCount(), 3);
  EXPECT_FALSE(init.IsStringChanged());
  // The count above is of entries as written; this one expands repeats: 1, 2 and three zeros give
  // 5.
  EXPECT_EQ(init.GetNumElems(), 5);
  EXPECT_EQ(init.GetSingleInitElementsNumber(), 5);
  EXPECT_EQ(static_cast<int>(init[1].Get().Value()), 2);
  EXPECT_FALSE(init.IsZero());
  EXPECT_EQ(init.GetInitString(), L"[1, 2, 3(0)]");  // the text as written stays

  // A change of the elements rewrites the text from them.
  init.SetScalarValue(CPLCNumericValue(9), 0);
  EXPECT_EQ(init.GetInitString(), L"9,2,3(0)");
}

TEST(PlcInitTextTest, ZeroAndSymbolicTexts) {
  CPlcInit zero;
  zero.SetInitString(L"[0, 2(0.0)]");
  EXPECT_TRUE(zero.IsZero());

  struct Case {
    const wchar_t* text;
    // A name counts as symbolic when it is a repeat factor, a list entry or a member value; the
    // lone expression N*2 does not.
    bool symbolic;
  } cases[] = {{L"N(0)", true}, {L"[MAX, 1]", true}, {L"N*2", false}, {L"5", false}, {L"(a := K)", true}};
  for (const Case& c : cases) {
    CPlcInit init;
    init.SetInitString(c.text);
    ASSERT_EQ(init.UpdateValues(), 0) << c.text;
    EXPECT_EQ(init.HasSymbolicInit(), c.symbolic) << c.text;
  }
}

TEST(PlcInitTextTest, OwnerTypeShapesTheText) {
  CPlcVar str = MakeVar(TYVAR_STRING);
  str.GetInit().SetInitString(L"abc");
  ASSERT_EQ(str.GetInit().UpdateValues(), 0);
  EXPECT_EQ(str.GetInit()[0].Get().Type(), INITK_STR);
  EXPECT_EQ(str.GetInit()[0].Get().String(), L"abc");

  CPlcVar array = MakeVar(TYVAR_INT, 3);
  array.GetInit().SetInitString(L"1, 2, 3");
  ASSERT_EQ(array.GetInit().UpdateValues(), 0);
  EXPECT_EQ(array.GetInit().GetCount(), 3);
  // The array type supplies the brackets that the input left out.
  EXPECT_EQ(array.GetInit().GetInitString(), L"[1, 2, 3]");
}

TEST(PlcInitTextTest, FillFailureKeepsTheTextPending) {
  CPlcInit init;
  init.SetInitString(L"(NULL := 1)");
  EXPECT_EQ(init.UpdateValues(), 16387);
  EXPECT_TRUE(init.IsStringChanged());

  CPlcInit literal;
  // Hour 25 lies outside a day, so the second entry fails although the first is valid.
  literal.SetInitString(L"[1, TOD#25:00:00]");
  EXPECT_EQ(literal.UpdateValues(), 16385);
  EXPECT_TRUE(literal.IsStringChanged());
  // A new, valid text parses.
  literal.SetInitString(L"[1, TOD#12:00:00]");
  EXPECT_EQ(literal.UpdateValues(), 0);
  EXPECT_EQ(literal.GetCount(), 2);
}
