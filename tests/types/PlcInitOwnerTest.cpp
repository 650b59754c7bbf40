#include <gtest/gtest.h>

#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"
#include "types/PlcVar.h"

// Behaviour of an initial value that depends on its owner variable: its
// type decides quoting and wrapping, an external declaration has no value.

namespace {

CPlcVar MakeVar(TYVAR type, int arrayCount = 0) {
  CPlcVar var;
  var.GetType().SetBaseType(type);
  if (arrayCount > 0) var.SetNumberOfElements(arrayCount, 0, 0);
  return var;
}

CString Normalized(const CString& text, const CPlcVar& var, bool paren) {
  CString t(text);
  CPlcInit::NormalizeInitString(t, &var, paren);
  return t;
}

}  // namespace

TEST(PlcInitOwnerTest, NormalizeStringTexts) {
  const CPlcVar str = MakeVar(TYVAR_STRING);
  const CPlcVar wstr = MakeVar(TYVAR_WSTRING);
  struct Case {
    const CPlcVar* var;
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {
      {&str, L"'abc'", L"'abc'"},
      {&str, L"  abc  ", L"'abc'"},
      {&str, L"'It$''", L"'It$''"},      // the escaped last quote stays
      {&str, L"'It$$'", L"'It$$'"},      // an escaped dollar is no escaped quote
      {&str, L"''", L"''"},              // the empty string stays a string
      {&wstr, L"\"abc\"", L"\"abc\""},
      {&wstr, L"abc", L"\"abc\""},
      {&wstr, L"\"It$\"\"", L"\"It$\"\""},
      {&str, L"'a'\r\n", L"'a'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Normalized(c.in, *c.var, false), c.out) << c.in;
}

TEST(PlcInitOwnerTest, NormalizeArrayAndStructureTexts) {
  const CPlcVar arr = MakeVar(TYVAR_INT, 4);
  const CPlcVar strArr = MakeVar(TYVAR_STRING, 2);
  const CPlcVar plain = MakeVar(TYVAR_DERIVED);
  EXPECT_EQ(Normalized(L"1, 2, 3", arr, false), L"[1, 2, 3]");
  EXPECT_EQ(Normalized(L"[1, 2, 3]", arr, false), L"[1, 2, 3]");
  EXPECT_EQ(Normalized(L"[[1, 2]]", arr, false), L"[1, 2]");
  EXPECT_EQ(Normalized(L"['a', 'b']", strArr, false), L"['a', 'b']");
  EXPECT_EQ(Normalized(L"[(a := 1), (a := 2)]", arr, false), L"[(a := 1), (a := 2)]");
  EXPECT_EQ(Normalized(L"[]", arr, false), L"");

  // A structure text is wrapped only when asked for; nested initialisers stay balanced.
  EXPECT_EQ(Normalized(L"a := 1", plain, false), L"a := 1");
  EXPECT_EQ(Normalized(L"a := 1", plain, true), L"(a := 1)");
  EXPECT_EQ(Normalized(L"((a := 1))", plain, true), L"(a := 1)");
  EXPECT_EQ(Normalized(L"(a := 1, b := (c := 2))", plain, true), L"(a := 1, b := (c := 2))");
  EXPECT_EQ(Normalized(L"(a := ')'), b := 1", plain, true), L"((a := ')'), b := 1)");
  EXPECT_EQ(Normalized(L"()", plain, true), L"");

  CString untouched(L"  x ");
  CPlcInit::NormalizeInitString(untouched, nullptr, true);
  EXPECT_EQ(untouched, L"  x ");
}

// A text whose brackets do not nest is kept as it stands; every text comes
// out of a second normalisation as it came out of the first, so reading and
// writing a value again never adds a pair.
TEST(PlcInitOwnerTest, NormalizingAgainChangesNothing) {
  const CPlcVar arr = MakeVar(TYVAR_INT, 2);
  const CPlcVar plain = MakeVar(TYVAR_DERIVED);
  struct Case {
    const CPlcVar* var;
    bool paren;
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {
      {&arr, false, L"[(h := 06], s := 'pm')]", L"[(h := 06], s := 'pm')]"},
      {&arr, false, L"1], [2", L"1], [2"},
      {&arr, false, L"[1, 2", L"[1, 2"},
      {&arr, false, L"[']', 2]", L"[']', 2]"},  // a bracket in a literal does not count
      {&arr, false, L"1, 2", L"[1, 2]"},
      {&plain, true, L"(a := 1)), (b := 2", L"(a := 1)), (b := 2"},
      {&plain, true, L"a := (1", L"a := (1"},
      {&plain, true, L"a := 1", L"(a := 1)"},
  };
  for (const Case& c : cases) {
    const CString once = Normalized(c.in, *c.var, c.paren);
    EXPECT_EQ(once, c.out) << c.in;
    EXPECT_EQ(Normalized(once, *c.var, c.paren), once) << c.in;
  }
}

TEST(PlcInitOwnerTest, MemberNormalizeUsesTheOwner) {
  CPlcVar var = MakeVar(TYVAR_STRING);
  var.GetInit().SetInitString(L"abc");
  var.GetInit().NormalizeInitString();
  // The stored text is normalised in place.
  EXPECT_TRUE(var.GetInit().IsStringChanged());
  CString text;
  var.GetInit().ToString(text, 100);
  EXPECT_EQ(text, L"'abc'");
}

TEST(PlcInitOwnerTest, ExternalOwnerClearsTheValue) {
  CPlcVar var = MakeVar(TYVAR_INT);
  var.GetInit().SetScalarValue(CPLCNumericValue(5), 0);
  var.SetClass(CLASSVAR_EXTERNAL);
  EXPECT_EQ(var.GetInit().UpdateValues(), 0);
  EXPECT_TRUE(var.GetInit().IsEmpty());
  EXPECT_EQ(var.GetInit().GetCount(), 0);
  EXPECT_TRUE(var.GetInit().GetInitString().IsEmpty());
  EXPECT_FALSE(var.GetInit().AreValuesChanged());

  var.GetInit().SetInitString(L"7");
  EXPECT_EQ(var.GetInit().UpdateValues(), 0);
  EXPECT_TRUE(var.GetInit().IsEmpty());
  EXPECT_FALSE(var.GetInit().IsStringChanged());
}

TEST(PlcInitOwnerTest, RegeneratedStringsAreQuotedByOwnerType) {
  CPlcVar str = MakeVar(TYVAR_STRING, 3);
  str.GetInit().SetScalarValue(L"a", 0);
  str.GetInit().SetScalarValue(L"It$'s", 1);
  str.GetInit().SetScalarValue(L"", 2);
  EXPECT_EQ(str.GetInit().GetInitString(), L"'a','It$'s',''");

  CPlcVar wstr = MakeVar(TYVAR_WSTRING);
  wstr.GetInit().SetScalarValue(L"x", 0);
  EXPECT_EQ(wstr.GetInit().GetInitString(), L"\"x\"");

  CPlcVar wa = MakeVar(TYVAR_WSTRING, 3);
  for (int i = 0; i < 3; ++i) wa.GetInit().SetScalarValue(L"z", i);
  EXPECT_EQ(wa.GetInit().GetInitString(), L"3(\"z\")");
}

TEST(PlcInitOwnerTest, CopiesKeepTheirOwnOwner) {
  CPlcVar a = MakeVar(TYVAR_INT);
  a.GetInit().SetScalarValue(CPLCNumericValue(3), 0);
  CPlcVar b = MakeVar(TYVAR_INT);
  b.SetClass(CLASSVAR_EXTERNAL);
  b.GetInit() = a.GetInit();
  EXPECT_EQ(b.GetInit().GetBoundVar(), &b);
  EXPECT_EQ(a.GetInit().GetInitString(), L"3");
  EXPECT_TRUE(b.GetInit().GetInitString().IsEmpty());  // b is external
}
