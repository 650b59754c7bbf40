/*
 * Exercises CPlcIdent by itself: how a key is made from a text, how identifiers compare, order and
 * hash by that key, which texts pass as names or as access expressions, and how other characters
 * are rewritten into a name. The two switches and the two hooks are process-wide, so a test may
 * change them freely and the fixture puts them back afterwards. The fake type and keyword look-ups
 * take effect only after a test installs them, which lets the same checks be tried with and
 * without those steps.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include "core/PlcIdent.h"
#include "platform/ProgramError.h"

namespace {

// Restores the process-wide switches and hooks after each test.
class PlcIdentTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CPlcIdent::SetCaseSensitivity(false);
    CPlcIdent::SetExtendedIdNames(false);
    CPlcIdent::InstallTypeCodeHook(savedType_);
    CPlcIdent::InstallKeywordHook(savedKeyword_);
  }
  // Both hooks are read when the fixture object is constructed, before the test body can replace
  // them, so TearDown gets the earlier ones back.
  CPlcIdent::TypeCodeFn savedType_ = CPlcIdent::s_pfnTypeCode;
  CPlcIdent::KeywordFn savedKeyword_ = CPlcIdent::s_pfnIsKeyword;
};

// Stand-ins for the type table and the keyword tables, as their hooks see them.
int FakeTypeCode(const CString& text, int* pointed) {
  CString up = text;
  up.MakeUpper();
  // 18 is the answer for a text that is none of the fake types; 20 marks a pointer, whose target's
  // code goes to *pointed.
  int code = 18;
  if (up == L"INT") code = 3;
  if (up == L"BOOL") code = 1;
  // Pointers return early because the last step sets *pointed to the code itself: PINT gives 20
  // with 3 behind it, while INT gives 3 and 3.
  if (up == L"PINT") {
    code = 20;
    *pointed = 3;
    return code;
  }
  if (up == L"PFB") {
    code = 20;
    *pointed = 18;
    return code;
  }
  *pointed = code;
  return code;
}
bool FakeKeyword(const CString& text) { return text.CompareNoCase(L"END_IF") == 0 || text.CompareNoCase(L"VAR") == 0; }

}  // namespace

TEST_F(PlcIdentTest, DefaultModeFoldsAsciiOnly) {
  CPlcIdent abc(L"abc");
  CPlcIdent ABC(L"ABC");
  EXPECT_TRUE(abc == ABC);
  EXPECT_FALSE(abc != ABC);
  EXPECT_EQ(abc.GetEncoding().str(), L"ABC");
  EXPECT_EQ(abc.Get().str(), L"abc");
  EXPECT_TRUE(ABC.GetEncodedForm().IsEmpty());  // equals the name: not stored
  EXPECT_EQ(ABC.GetEncoding().str(), L"ABC");
  // The umlaut lies outside ASCII, so it enters the key unchanged while the letters before it are
  // folded.
  CPlcIdent uml(L"Abc_\u00E4");
  EXPECT_EQ(uml.GetEncoding().str(), L"ABC_\u00E4");
  EXPECT_TRUE(CPlcIdent(L"Motor_1") == CPlcIdent(L"MOTOR_1"));
  EXPECT_TRUE(CPlcIdent(L"motor_1") == L"MOTOR_1");
  EXPECT_TRUE(CPlcIdent(L"motor_1") == CString(L"Motor_1"));
}

TEST_F(PlcIdentTest, QuotedNamesAreNeverFolded) {
  // Both modes are tried because quotes must keep the case even where folding is on.
  for (bool sensitive : {false, true}) {
    CPlcIdent::SetCaseSensitivity(sensitive);
    EXPECT_FALSE(CPlcIdent(L"'abc'") == CPlcIdent(L"'ABC'"));
    EXPECT_FALSE(CPlcIdent(L"\"abc\"") == CPlcIdent(L"\"ABC\""));
    EXPECT_EQ(CPlcIdent(L"'abc'").GetEncoding().str(), L"'abc'");
  }
}

TEST_F(PlcIdentTest, CaseSensitiveModeAndSwitchChanges) {
  CPlcIdent before(L"abc");
  CPlcIdent::SetCaseSensitivity(true);
  EXPECT_TRUE(CPlcIdent::GetCaseSensitivity());
  CPlcIdent abc(L"abc");
  EXPECT_FALSE(abc == CPlcIdent(L"ABC"));
  EXPECT_EQ(abc.GetEncodedForm().str(), L"abc");  // stored, not empty
  // An identifier keeps the key made when its text was set.
  EXPECT_EQ(before.GetEncoding().str(), L"ABC");
  CPlcIdent copy;
  copy = before;  // copying does not re-encode
  EXPECT_EQ(copy.GetEncoding().str(), L"ABC");
  // Set from another identifier takes over its key, just as assignment does, although the switch
  // would now give "abc".
  copy.Set(before);
  EXPECT_EQ(copy.GetEncoding().str(), L"ABC");
  copy = L"abc";  // setting the text does
  EXPECT_EQ(copy.GetEncoding().str(), L"abc");
  copy.Format(L"x%d", 5);
  EXPECT_EQ(copy.GetEncoding().str(), L"x5");
  CPlcIdent::SetCaseSensitivity(false);
  // The text is x5 as before, yet the key changes, because formatting encodes again under the
  // switch now in force.
  copy.Format(L"x%d", 5);
  EXPECT_EQ(copy.GetEncoding().str(), L"X5");
  EXPECT_EQ(copy.GetLength(), 2);
  copy.Empty();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_TRUE(copy.GetEncoding().IsEmpty());
}

TEST_F(PlcIdentTest, OrderingByCodeUnitsOfTheKeys) {
  EXPECT_TRUE(CPlcIdent(L"AB") < CPlcIdent(L"A_"));  // 'B' 0x42 < '_' 0x5F
  EXPECT_TRUE(CPlcIdent(L"A_") > CPlcIdent(L"AB"));
  EXPECT_TRUE(CPlcIdent(L"AB") < CPlcIdent(L"ABC"));  // prefix is smaller
  // Both texts have the key AB, so neither is smaller; ordered containers rely on this to treat
  // them as one.
  EXPECT_FALSE(CPlcIdent(L"ab") < CPlcIdent(L"AB"));
  EXPECT_FALSE(CPlcIdent(L"ab") > CPlcIdent(L"AB"));  // strict
  EXPECT_TRUE(CPlcIdent(L"ab") < L"abc");
  // "b" and "B" are equivalent under the ordering, so three names leave two entries.
  std::set<CPlcIdent> names{CPlcIdent(L"b"), CPlcIdent(L"A"), CPlcIdent(L"B")};
  EXPECT_EQ(names.size(), 2u);
  // Equal identifiers must also hash alike, otherwise x1 and X1 could both stay in the set.
  std::unordered_set<CPlcIdent> hashed{CPlcIdent(L"x1"), CPlcIdent(L"X1")};
  EXPECT_EQ(hashed.size(), 1u);
}

TEST_F(PlcIdentTest, CharacterClasses) {
  // An empty text contains no wrong character and passes here, while CheckName refuses it.
  EXPECT_TRUE(CPlcIdent::IsValidName(L""));
  EXPECT_TRUE(CPlcIdent::IsValidName(L"Motor_1"));
  EXPECT_FALSE(CPlcIdent::IsValidName(L"a b"));
  EXPECT_FALSE(CPlcIdent::IsValidName(L"Gr\u00F6\u00DFe"));
  CPlcIdent::SetExtendedIdNames(true);
  EXPECT_TRUE(CPlcIdent::GetExtendedIdNames());
  EXPECT_TRUE(CPlcIdent::IsValidName(L"Gr\u00F6\u00DFe"));
  for (wchar_t c : std::wstring(L".,[]#^@")) EXPECT_TRUE(CPlcIdent::IsSeparatorChar(c)) << static_cast<int>(c);
  for (wchar_t c : std::wstring(L"a_ $:;")) EXPECT_FALSE(CPlcIdent::IsSeparatorChar(c)) << static_cast<int>(c);
  EXPECT_FALSE(CPlcIdent::HasUnicodeChars(L""));
  // 0x7F is the last ASCII code and 0x80 the first one beyond it, so these two lines pin the
  // border.
  EXPECT_FALSE(CPlcIdent::HasUnicodeChars(L"abc\x7F"));
  EXPECT_TRUE(CPlcIdent::HasUnicodeChars(L"ab\u0080"));
}

TEST_F(PlcIdentTest, CheckNameSteps) {
  CPlcIdent::InstallTypeCodeHook(FakeTypeCode);
  CPlcIdent::InstallKeywordHook(FakeKeyword);
  EXPECT_FALSE(CPlcIdent::CheckName(L""));
  EXPECT_FALSE(CPlcIdent::CheckName(L"1abc"));
  EXPECT_FALSE(CPlcIdent::CheckName(L"a.b"));
  EXPECT_FALSE(CPlcIdent::CheckName(L"INT"));     // elementary type
  EXPECT_FALSE(CPlcIdent::CheckName(L"pint"));    // a pointer type is no derived type either
  EXPECT_FALSE(CPlcIdent::CheckName(L"end_if"));  // keyword
  EXPECT_TRUE(CPlcIdent::CheckName(L"Motor_1"));
  EXPECT_FALSE(CPlcIdent::CheckName(L"M\u00E4h"));
  CPlcIdent::SetExtendedIdNames(true);
  EXPECT_TRUE(CPlcIdent::CheckName(L"M\u00E4h"));
  // Without the hooks the type and keyword steps are left out.
  CPlcIdent::InstallTypeCodeHook(nullptr);
  CPlcIdent::InstallKeywordHook(nullptr);
  EXPECT_TRUE(CPlcIdent::CheckName(L"INT"));
}

TEST_F(PlcIdentTest, CheckComplexExpressionAcceptsAndRefuses) {
  // Commas count only between brackets, brackets may follow one another but not nest, and an empty
  // text is accepted, unlike in CheckName.
  const wchar_t* accepted[] = {L"",        L"fb.out", L"arr[i,j].x", L"Colour#Red", L"p^",  L"@v",
                               L"a[1].b[2]", L"a[1][2]", L"x.y#z",     L"arr[1,2]",   L"p^.x", L"a[1]^"};
  const wchar_t* refused[] = {L"a..b", L"a[1, a]", L"a[1[2]]", L"a.,b", L"@p^",   L"p^@",  L"arr,1", L"a.b.",
                              L"a b",  L"1abc",    L".a",      L"[a]",  L"a[1",   L"a]",   L"a##b",  L"^p",
                              L"a@b@", L"a[1,]",   L"a#.b",    L"a]b",  L"a.#b", L"a^^"};
  for (const wchar_t* t : accepted) EXPECT_TRUE(CPlcIdent::CheckComplexExpression(t)) << t;
  for (const wchar_t* t : refused) EXPECT_FALSE(CPlcIdent::CheckComplexExpression(t)) << t;

  CPlcIdent::InstallTypeCodeHook(FakeTypeCode);
  CPlcIdent::InstallKeywordHook(FakeKeyword);
  EXPECT_FALSE(CPlcIdent::CheckComplexExpression(L"BOOL"));
  EXPECT_FALSE(CPlcIdent::CheckComplexExpression(L"pint"));  // points at INT
  // A pointer is judged by its target: PINT leads to 3 and is refused, PFB leads to 18 and passes,
  // though both have code 20.
  EXPECT_TRUE(CPlcIdent::CheckComplexExpression(L"pfb"));    // points at a derived type
  EXPECT_FALSE(CPlcIdent::CheckComplexExpression(L"var"));
  EXPECT_TRUE(CPlcIdent::CheckComplexExpression(L"fb.out"));
}

TEST_F(PlcIdentTest, NormalizeNameReplacesOtherCharacters) {
  // The code after the dollar sign is upper-case hexadecimal without padding: a space, 0x20,
  // becomes $20.
  EXPECT_EQ(CPlcIdent::NormalizeName(L"a b").str(), L"a$20b");
  EXPECT_EQ(CPlcIdent::NormalizeName(L"").str(), L"");
  EXPECT_EQ(CPlcIdent::NormalizeName(L"caf\u00E9").str(), L"caf$E9");
  // The escape takes exactly four digits, so the text is the euro sign followed by the digit 1,
  // and the last 1 of the result is that digit, not part of the code.
  EXPECT_EQ(CPlcIdent::NormalizeName(L"\u20AC1").str(), L"$20AC1");
  EXPECT_EQ(CPlcIdent::NormalizeName(L"a.b[1]").str(), L"a$2Eb$5B1$5D");
  // A character above U+FFFF is one wchar_t here and so one "$" code.
  EXPECT_EQ(CPlcIdent::NormalizeName(L"\U0001F600").str(), L"$1F600");
  CPlcIdent::SetExtendedIdNames(true);
  EXPECT_EQ(CPlcIdent::NormalizeName(L"caf\u00E9").str(), L"caf\u00E9");
}
