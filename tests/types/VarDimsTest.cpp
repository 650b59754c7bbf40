/*
 * Exercises one array dimension (CVarDim), its string-length relative (CStringDim) and an indexed
 * set of dimensions (CVarDims). Dimensions are built from counts, from size text or from bound
 * text, then checked through their counts, printed forms, equality and ordering. Table-driven
 * cases cover text parsing and printing; the other tests step a few objects through changes, so
 * later checks in them rely on the state left by earlier calls. Names and expressions have no
 * numeric size, and the expected element count for them is 2.
 */
#include <gtest/gtest.h>

#include <list>

#include "TestCaseName.h"
#include "core/CompareDiff.h"
#include "core/PlcIdent.h"
#include "core/StdList.h"
#include "types/VarDims.h"

namespace {

// The setters' results are dropped, so a pair in the wrong order can be built too; the last
// CVarDims validation check needs 5..1 for that.
CVarDim Bounds(const wchar_t* lo, const wchar_t* hi) {
  CVarDim d;
  d.SetMinIndexString(lo, false);
  d.SetMaxIndexString(hi, false);
  return d;
}

TEST(VarDimSetDimension, CountsAndUnsetBounds) {
  // Zero and negative counts are accepted and leave the dimension unset, which still validates.
  for (int n : {0, -3}) {
    CVarDim d;
    EXPECT_TRUE(d.SetDimension(n));
    EXPECT_EQ(d.GetMinIndex(), CVarDim::UNSET);
    EXPECT_EQ(d.GetMaxIndex(), CVarDim::UNSET);
    EXPECT_EQ(d.GetDimension(), 0);
    EXPECT_FALSE(d.IsVector());
    EXPECT_TRUE(d.Validate());
  }
  CVarDim d;
  EXPECT_TRUE(d.SetDimension(10));
  EXPECT_EQ(d.GetMinIndex(), 0);
  EXPECT_EQ(d.GetMaxIndex(), 9);
  EXPECT_EQ(d.GetDimensionString(), L"10");
  EXPECT_EQ(d.GetMinDimType(), 0);
  // Bound kinds are plain numbers here: 0 for a numeric bound, 3 for one that was never set.
  EXPECT_EQ(CVarDim().GetMinDimType(), 3);
}

// One row per size text; for a refused text, dimension and printed hold the values expected to
// survive from before the call.
struct SizeCase {
  const wchar_t* text;
  bool ok;
  int dimension;
  const wchar_t* printed;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the same namespace as the struct.
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << (c.ok ? " read" : " refused") << ", dimension " << c.dimension << " "
      << ::testing::PrintToString(c.printed);
}

class VarDimSizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(VarDimSizeText, ReadsNumbersAndNamesRefusesExpressions) {
  const SizeCase& c = GetParam();
  CVarDim d;
  // Starting from 4 makes a refusal visible: a refused text must leave both the count and the
  // printed size at 4, while an empty text is accepted and resets the count to 0.
  d.SetDimension(4);
  EXPECT_EQ(d.SetDimensionString(c.text), c.ok);
  EXPECT_EQ(d.GetDimension(), c.dimension);
  EXPECT_EQ(d.GetDimensionString(), c.printed);
}

// Blanks are trimmed, 2.7 is cut to 2, and 16#10 is read in base 16, giving 1*16+0 = 16. A single
// name is accepted but N+1 is not, although expressions are allowed as bounds.
INSTANTIATE_TEST_SUITE_P(Table, VarDimSizeText,
                         ::testing::Values(SizeCase{L" 12 ", true, 12, L"12"}, SizeCase{L"2.7", true, 2, L"2"},
                                           SizeCase{L"16#10", true, 16, L"16"}, SizeCase{L"N", true, 2, L"N"},
                                           SizeCase{L"", true, 0, L"0"}, SizeCase{L"N+1", false, 4, L"4"},
                                           SizeCase{L"a b", false, 4, L"4"}, SizeCase{L"INT", false, 4, L"4"}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           // GoogleTest needs a unique, valid name for each row, so new texts must
                           // not map to the same name as an existing one.
                           return testcase::Name(info.param.text);
                         });

struct BoundCase {
  const wchar_t* lo;
  const wchar_t* hi;
  int dimension;
  const wchar_t* printed;
  const wchar_t* minText;
  const wchar_t* maxText;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.lo) << ".." << ::testing::PrintToString(c.hi) << " -> " << c.dimension << " "
      << ::testing::PrintToString(c.printed);
}

class VarDimBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(VarDimBounds, CountTextAndBoundTexts) {
  const BoundCase& c = GetParam();
  const CVarDim d = Bounds(c.lo, c.hi);
  EXPECT_EQ(d.GetDimension(), c.dimension);
  EXPECT_EQ(d.GetDimensionString(), c.printed);
  EXPECT_EQ(d.GetMinIndexString(), c.minText);
  EXPECT_EQ(d.GetMaxIndexString(), c.maxText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VarDimBounds,
    ::testing::Values(BoundCase{L"0", L"N", 2, L"N+1", L"0", L"N"}, BoundCase{L"1", L"N", 2, L"N", L"1", L"N"},
                      BoundCase{L"5", L"N", 2, L"N-4", L"5", L"N"}, BoundCase{L"A", L"B", 2, L"B-A+1", L"A", L"B"},
                      BoundCase{L"N", L"9", 2, L"10-N", L"N", L"9"}, BoundCase{L"1", L"10", 10, L"10", L"1", L"10"},
                      BoundCase{L"-2", L"2", 5, L"5", L"-2", L"2"}, BoundCase{L"0", L"(N)", 2, L"(N)+1", L"0", L"(N)"},
                      BoundCase{L"0", L"N*2", 2, L"N*2+1", L"0", L"N*2"}),
    [](const ::testing::TestParamInfo<BoundCase>& info) {
      return testcase::Join(testcase::Name(info.param.lo), "to", testcase::Name(info.param.hi));
    });

TEST(VarDimBoundKinds, SymbolsExpressionsAndRefusals) {
  CVarDim d;
  // The parentheses alone turn a name into an expression, kind 2, which is not reported as
  // symbolic.
  EXPECT_TRUE(d.SetMaxIndexString(L"(N)", true));
  EXPECT_TRUE(d.IsMaxExpression());
  EXPECT_EQ(d.GetMaxDimType(), 2);
  EXPECT_TRUE(d.IsExpression());
  EXPECT_FALSE(d.IsSymbolic());
  EXPECT_EQ(d.GetMinIndex(), 0);  // an unset lower bound became 0

  EXPECT_TRUE(d.SetMinIndexString(L" N ", true));
  EXPECT_TRUE(d.IsMinSymbolic());
  EXPECT_EQ(d.GetMinIndexText(), L"N");
  EXPECT_FALSE(d.Validate());

  // The copy proves that a refused text leaves the bound untouched, not merely that the call
  // returns false.
  const CVarDim before = d;
  EXPECT_FALSE(d.SetMinIndexString(L"a b", true));  // neither literal, name nor expression
  EXPECT_TRUE(d == before);

  CVarDim fresh;
  EXPECT_TRUE(fresh.SetMaxIndexString(L"10", true));
  EXPECT_EQ(fresh.GetMinIndex(), 0);
  EXPECT_EQ(fresh.GetMaxIndex(), 10);

  CVarDim low;
  // The false result reports bounds out of order, yet the value is kept; setting the upper bound
  // to 7 afterwards makes the pair valid. Callers therefore can't take false to mean nothing
  // changed.
  EXPECT_FALSE(low.SetMinIndex(3, true));  // stores 3..0
  EXPECT_EQ(low.GetMinIndex(), 3);
  EXPECT_EQ(low.GetMaxIndex(), 0);
  EXPECT_TRUE(low.SetMaxIndex(7, true));

  CVarDim pending;
  pending.SetMaxIndexString(L"N", true);
  EXPECT_TRUE(pending.SetMinIndex(5, true));  // the upper bound is still a symbol
}

TEST(VarDimEquality, ByKindAndNameRule) {
  EXPECT_FALSE(Bounds(L"0", L"9") == Bounds(L"5", L"9"));
  EXPECT_TRUE(Bounds(L"0", L"9") == Bounds(L"0", L"9"));
  EXPECT_TRUE(Bounds(L"N", L"9") == Bounds(L"n", L"9"));
  EXPECT_FALSE(Bounds(L"N", L"9") == Bounds(L"(N)", L"9"));  // symbol against expression

  CVarDim a, b;
  a.SetDimensionString(L"LEN");
  b.SetDimensionString(L"len");
  EXPECT_TRUE(a == b);
  // Case sensitivity is a static setting shared by all tests here. Both results are stored first
  // so that it is back to false before they are checked; other tests match N with n and would fail
  // if it stayed on.
  CPlcIdent::SetCaseSensitivity(true);
  const bool sizeEqual = a == b;
  const bool boundEqual = Bounds(L"N", L"9") == Bounds(L"n", L"9");
  CPlcIdent::SetCaseSensitivity(false);
  EXPECT_FALSE(sizeEqual);
  EXPECT_FALSE(boundEqual);

  // A size given by name also counts as 2, so this shows that equality looks at the kind and not
  // just the count.
  CVarDim numeric;
  numeric.SetDimension(2);
  EXPECT_FALSE(a == numeric);
}

TEST(VarDimSymbols, ListingAndResolving) {
  CStdVector<CString> symbols;
  CVarDim both = Bounds(L"N", L"M");
  both.GetSymbols(symbols);
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0], L"N");
  EXPECT_EQ(symbols[1], L"M");
  // The vector still holds N and M here, so an empty result shows that the list is replaced, and
  // that names inside an expression are not listed.
  Bounds(L"0", L"N*2").GetSymbols(symbols);
  EXPECT_TRUE(symbols.empty());

  CVarDim same = Bounds(L"N", L"N");
  // One call resolves both bounds, and the name is matched without regard to case.
  same.ResolveSymbol(L"n", 4);
  EXPECT_EQ(same.GetMinIndex(), 4);
  EXPECT_EQ(same.GetMaxIndex(), 4);
  EXPECT_FALSE(same.IsSymbolic());

  CVarDim size;
  size.SetDimensionString(L"LEN");
  size.ResolveSymbol(L"LEN", 8);
  EXPECT_EQ(size.GetDimension(), 8);

  CVarDim text = Bounds(L"0", L"N");
  // Replacing a name with another name keeps the bound symbolic; replacing it with digits makes it
  // numeric, so 0..7 counts 8.
  text.ResolveSymbol(L"N", CString(L"M"));
  EXPECT_EQ(text.GetMaxIndexText(), L"M");
  text.ResolveSymbol(L"M", CString(L"7"));
  EXPECT_EQ(text.GetDimension(), 8);
}

TEST(VarDimCompare, FieldsByName) {
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  CVarDim a, b;
  a.SetDimension(10);
  b.SetDimension(10);
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 0);
  EXPECT_TRUE(b.SetMaxIndexString(L"N", false));
  // Going from 9 to N changes the bound's number, its text and its kind, and each is reported as a
  // separate field. The iterator below depends on that order.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 3);
  ASSERT_EQ(fields.size(), 3u);
  auto it = fields.begin();
  EXPECT_EQ(it->GetKey(), L"iMaxIndex_");
  EXPECT_EQ(it->GetFirst().GetInt(), 9);
  EXPECT_EQ((++it)->GetKey(), L"strMaxIndex_");
  EXPECT_EQ(it->GetSecond().GetText(), L"N");
  EXPECT_EQ((++it)->GetKey(), L"maxDimType_");
}

TEST(StringDim, LengthRecord) {
  CStringDim s;
  EXPECT_FALSE(static_cast<const CVarDim&>(s).IsZeroBased());
  EXPECT_EQ(s.GetLenInBrackets(), L"[0]");
  s.Set(80);
  EXPECT_EQ(s.GetLenInBrackets(), L"[80]");
  EXPECT_EQ(s.Get(), 80);
  s.Set(CString(L"LEN"));
  EXPECT_EQ(s.GetLenInBrackets(), L"[LEN]");
  CVarDim plain;
  plain.SetDimension(3);
  EXPECT_TRUE(plain.IsZeroBased());
}

TEST(VarDims, CountsSizeTextPackAndValidate) {
  CVarDims dims;
  EXPECT_EQ(dims.GetNumDims(), 0);
  EXPECT_FALSE(dims.IsArray());
  // With no dimensions the product is 1, as for a scalar.
  EXPECT_EQ(dims.GetNumElems(), 1);
  EXPECT_EQ(dims.GetSizeString(), L"");

  dims[0].SetDimension(10);
  // Slot 1 is left unset on purpose. GetNumDims counts up to the last used slot and gives 3, while
  // the element count (10*3) and the size text skip the gap. Pack then moves 1..3 down to slot 1
  // and leaves slot 2 empty.
  dims[2] = Bounds(L"1", L"3");
  EXPECT_EQ(dims.GetNumDims(), 3);
  EXPECT_EQ(dims.GetNumElems(), 30);
  EXPECT_EQ(dims.GetSizeString(), L"10,3");
  EXPECT_FALSE(dims.IsZeroBased());
  dims.Pack();
  EXPECT_EQ(dims.GetNumDims(), 2);
  EXPECT_EQ(dims[1].GetMinIndex(), 1);
  EXPECT_EQ(dims[2].GetDimension(), 0);

  dims[1] = Bounds(L"N", L"9");
  // One symbolic dimension makes the whole count 2, not 10*2.
  EXPECT_EQ(dims.GetNumElems(), 2);  // any symbolic dimension
  EXPECT_TRUE(dims.IsSymbolic());
  // The set tolerates a symbolic bound that the single dimension's own Validate rejects.
  EXPECT_TRUE(dims.Validate());
  EXPECT_FALSE(dims[1].Validate());

  // Slot 1 still holds N..9, which passed above, so the reversed numeric pair is what fails.
  dims[0] = Bounds(L"5", L"1");
  EXPECT_FALSE(dims.Validate());
}

TEST(VarDims, EqualityAndOrder) {
  CVarDims a, b;
  a[0].SetDimension(10);
  b[0].SetDimension(10);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(a > b);
  b[0].SetDimension(5);
  EXPECT_TRUE(a > b);
  EXPECT_TRUE(b < a);
  EXPECT_FALSE(a < b);

  CVarDims s;
  s[0] = Bounds(L"0", L"N");
  EXPECT_TRUE(s > a);  // symbolic against numeric
  CVarDims t;
  t[0] = Bounds(L"0", L"M");
  EXPECT_TRUE(s > t);  // "N" after "M"
  EXPECT_TRUE(t < s);

  CVarDims lower;
  lower[0] = Bounds(L"0", L"n");
  EXPECT_TRUE(s == lower);

  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  // 0..9 and 0..4 differ only in the upper bound, hence one difference.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 1);
}

}  // namespace
