/*
 * Checks how PLC address texts and CLocVar objects convert into each other. Texts go in through
 * CPlcVar::SetLocation, the resulting CLocVar is inspected part by part, and the printed form is
 * compared with the expected one. Other tests set the parts directly, translate an alias through a
 * map, or build relative addresses. Where a refused call is tested, the state left behind is
 * tested too, because some calls keep the old value and others overwrite it with an invalid one.
 */
#include <gtest/gtest.h>

#include <map>

#include "TestCaseName.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "types/LocVar.h"
#include "types/PlcVar.h"

namespace {

struct RoundTrip {
  const wchar_t* text;
  CLSVAR cls;
  BTYVAR size;
  // Relative addresses expect -1 here, while automatic and unspecified ones expect 0.
  int block;
  int element;
  // Stays -1 when the address has no bit part, and also when the bit is dropped, as for %B7.3.
  int bit;
  bool unspecified;
  // Differs from text where parsing normalises: %B7.3 prints as %B7, and an empty text prints as
  // Auto.
  const wchar_t* printed;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip; without it a failing case would be shown as raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> " << ::testing::PrintToString(c.printed);
}

class LocationTexts : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LocationTexts, ParseAndPrint) {
  const RoundTrip& c = GetParam();
  CPlcVar var;
  ASSERT_TRUE(var.SetLocation(CString(c.text)));
  const CLocVar& loc = var.GetLocation();
  EXPECT_EQ(loc.GetDataBlockClass(), c.cls);
  EXPECT_EQ(loc.GetDataBlockDataType(), c.size);
  EXPECT_EQ(loc.GetDataBlockIndex(), c.block);
  EXPECT_EQ(loc.GetElementIndex(), c.element);
  EXPECT_EQ(loc.GetBitIndex(), c.bit);
  EXPECT_EQ(loc.IsUnspecified(), c.unspecified);
  EXPECT_EQ(loc.ToString(), c.printed);
  EXPECT_EQ(var.StrAddress(), c.printed);
}

// The close pairs matter: %IW3.45 is element 45 without a bit, whereas %IW3.4.5 is element 4, bit
// 5. In %MQ12.0 the Q in second place is a size, not the output class.
INSTANTIATE_TEST_SUITE_P(Table, LocationTexts,
                         ::testing::Values(RoundTrip{L"%QX0.1.7", CLSVAR_Q, BTYVAR_X, 0, 1, 7, false, L"%QX0.1.7"},
                                           RoundTrip{L"%IW3.5", CLSVAR_I, BTYVAR_W, 3, 5, -1, false, L"%IW3.5"},
                                           RoundTrip{L"%IW3.45", CLSVAR_I, BTYVAR_W, 3, 45, -1, false, L"%IW3.45"},
                                           RoundTrip{L"%IW3.4.5", CLSVAR_I, BTYVAR_W, 3, 4, 5, false, L"%IW3.4.5"},
                                           RoundTrip{L"%MQ12.0", CLSVAR_M, BTYVAR_Q, 12, 0, -1, false, L"%MQ12.0"},
                                           RoundTrip{L"%I*", CLSVAR_I, BTYVAR_X, 0, -1, -1, true, L"%I*"},
                                           RoundTrip{L"%M*", CLSVAR_M, BTYVAR_X, 0, -1, -1, true, L"%M*"},
                                           RoundTrip{L"%B7", CLSVAR_RELATIVE, BTYVAR_B, -1, 7, -1, false, L"%B7"},
                                           RoundTrip{L"%B7.3", CLSVAR_RELATIVE, BTYVAR_B, -1, 7, -1, false, L"%B7"},
                                           RoundTrip{L"%X3.2", CLSVAR_RELATIVE, BTYVAR_X, -1, 3, 2, false, L"%X3.2"},
                                           RoundTrip{L"%X12", CLSVAR_RELATIVE, BTYVAR_X, -1, 12, -1, false, L"%X12"},
                                           RoundTrip{L"Auto", CLSVAR_NONE, BTYVAR_X, 0, -1, -1, false, L"Auto"},
                                           RoundTrip{L"", CLSVAR_NONE, BTYVAR_X, 0, -1, -1, false, L"Auto"}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                           // googletest accepts only unique, non-empty names of letters, digits
                           // and underscores, so the raw texts, one of them empty, cannot serve as
                           // names.
                           return testcase::Name(info.param.text);
                         });

TEST(LocationTexts, RefusalsKeepTheOldLocation) {
  CPlcVar var;
  ASSERT_TRUE(var.SetLocation(CString(L"%QX0.1.7")));
  // Parsing is strict: case counts, blanks are not trimmed, %IW3 lacks its element, and a block
  // number too large for an int is refused. The valid address set first must survive each attempt.
  for (const wchar_t* bad : {L"%iw3.5", L" %IW3.5", L"%IW3", L"%BW3", L"%IW3.5 ", L"%IZ3.5", L"%I", L"auto",
                             L"%IW99999999999.1", L"%X", L"%Q*1", L"IW3.5", L"%IW3.5.6.7", L"%\u00c4W3.5"}) {
    EXPECT_FALSE(var.SetLocation(CString(bad))) << CStringToStdString(bad);
    EXPECT_EQ(var.StrAddress(), L"%QX0.1.7");
  }
}

TEST(LocVar, DefaultsAndQueries) {
  CLocVar loc;
  EXPECT_EQ(loc.ToString(), L"Auto");
  EXPECT_TRUE(loc.IsAutomatic());
  EXPECT_FALSE(loc.IsDataBlock());
  loc.SetDataBlockClass(CLSVAR_INVALID);
  EXPECT_EQ(loc.ToString(), L"Auto");
  EXPECT_TRUE(loc.IsAutomatic());

  CLocVar unspec;
  unspec.SetUnspecAddr(L'I');
  EXPECT_TRUE(unspec.IsAutomatic());
  EXPECT_FALSE(unspec.IsDataBlock());
  // Unlike a refused SetLocation, this failing call does change the object: the class becomes
  // CLSVAR_INVALID.
  EXPECT_FALSE(unspec.SetUnspecAddr(CString()));
  EXPECT_EQ(unspec.GetDataBlockClass(), CLSVAR_INVALID);

  CLocVar area;
  area.Set(CLSVAR_I, BTYVAR_W, 3, 5, -1);
  EXPECT_TRUE(area.IsDataBlock());
  EXPECT_EQ(area.GetRelativeByteIndex(), -1);
  EXPECT_EQ(area.GetDataBlockClassChar(), L'I');
  EXPECT_EQ(area.GetDataBlockDataTypeChar(), L'W');
  EXPECT_EQ(area.GetDataBlockType(), 1);
  EXPECT_EQ(area.DetermineTypeIEC(), TYVAR_WORD);
  EXPECT_EQ(area.GetBitDataSize(), 16);

  area.SetElementIndex(-1);
  // 26 is 1A in hexadecimal. Without an element the size letter W is not printed; an M stands in
  // its place.
  area.SetDataBlockIndex(26);
  EXPECT_EQ(area.ToString(), L"%IM1A");  // block in hexadecimal without an element

  // The refused letter still replaces the word size, so the queries below fall back to a blank,
  // TYVAR_UNDEF and -1.
  EXPECT_FALSE(area.SetDataBlockDataType(L'Z'));
  EXPECT_EQ(area.GetDataBlockDataType(), BTYVAR_INVALID);
  EXPECT_EQ(area.GetDataBlockDataTypeChar(), L' ');
  EXPECT_EQ(area.DetermineTypeIEC(), TYVAR_UNDEF);
  EXPECT_EQ(area.GetBitDataSize(), -1);
  EXPECT_FALSE(area.SetDataBlockClass(CString(L"x")));
  EXPECT_EQ(area.GetDataBlockType(), 255);

  EXPECT_EQ(CLocVar::DetermineDataBlockDataType(L'R'), BTYVAR_R);
  EXPECT_EQ(CLocVar::DetermineDataBlockClass(CString()), CLSVAR_INVALID);
}

TEST(LocVar, EqualityCoversTheDataOffset) {
  CLocVar a, b;
  a.Set(CLSVAR_M, BTYVAR_B, 1, 2, -1);
  b = a;
  EXPECT_TRUE(a == b);
  // The offset alone makes the two unequal, although class, size, block and element still match.
  b.SetDataOffset(CPlcAddrOffset(4));
  EXPECT_TRUE(a != b);
}

TEST(LocVar, AliasTranslation) {
  std::map<CString, DataBlockAliasTranslationData> aliases;
  aliases[L"alias"] = DataBlockAliasTranslationData{CLSVAR_M, BTYVAR_W, 2, 2};

  CPlcVar var;
  ASSERT_TRUE(var.SetLocationAlias(L"alias.4.1"));
  EXPECT_EQ(var.StrAddress(), L"alias.4.1");
  // Translation works on a copy, so var keeps its alias text, which the last check of this test
  // relies on.
  CLocVar loc = var.GetLocation();
  ASSERT_TRUE(loc.TranslateFromAlias(aliases));
  // Element 4 comes out as 8 under this alias entry, while bit 1 passes through unchanged.
  EXPECT_EQ(loc.ToString(), L"%MW2.8.1");
  EXPECT_TRUE(loc.HasAlias());

  CLocVar noElement;
  noElement.SetDataBlockAlias(L"alias");
  ASSERT_TRUE(noElement.TranslateFromAlias(aliases));
  EXPECT_EQ(noElement.ToString(), L"%MM2");

  CLocVar unknown;
  unknown.SetDataBlockAlias(L"ALIAS");  // looked up exactly
  EXPECT_FALSE(unknown.TranslateFromAlias(aliases));
  EXPECT_EQ(unknown.GetDataBlockClass(), CLSVAR_ALIAS);
  // A location without an alias counts as translated, so callers need not test for one first.
  EXPECT_TRUE(CLocVar().TranslateFromAlias(aliases));

  ProgramErrorCapture capture;
  // SetLocationAlias wants an element after the name and at most one bit after that; each refusal
  // raises one program error and leaves the old alias in place.
  EXPECT_FALSE(var.SetLocationAlias(L"alias"));
  EXPECT_FALSE(var.SetLocationAlias(L"a.1.2.3"));
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(var.StrAddress(), L"alias.4.1");
}

TEST(LocVar, RelativeLocations) {
  CLocVar loc;
  loc.SetRelative(BTYVAR_X, 3, 2);
  EXPECT_TRUE(loc.IsRelative());
  EXPECT_EQ(loc.GetRelativeByteIndex(), 3);
  EXPECT_EQ(loc.GetRelativeBitIndex(), 2);
  EXPECT_EQ(loc.GetDataBlockIndex(), -1);

  ProgramErrorCapture capture;
  // The 3 and 2 accepted for a bit address are reported as an error for a word; the location
  // remains relative but loses its element.
  loc.SetRelative(BTYVAR_W, 3, 2);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(loc.IsRelative());
  EXPECT_EQ(loc.GetElementIndex(), -1);
  loc.SetRelative(BTYVAR_B, -1, 0);
  EXPECT_EQ(capture.Count(), 2u);
}

}  // namespace
