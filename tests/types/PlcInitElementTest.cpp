/*
 * Checks initial values on three levels: a single value, a repeat count, and an element that holds
 * either one scalar value or a set of named members. A value can itself contain a whole
 * initialisation, so copying, comparing, merging and dumping all have to work recursively. Misuse
 * is not thrown but reported, and the tests count the reports while checking that the data stays
 * usable. Whether member names match without regard to case depends on a process-wide switch,
 * which has to be put back after use.
 */
#include <gtest/gtest.h>

#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"

namespace {

CPlcInitValue Num(int n) { return CPlcInitValue(CPLCNumericValue(n)); }

// Works on a copy, so the value passed in keeps its own name.
CPlcInitValue Named(const wchar_t* name, const CPlcInitValue& v) {
  CPlcInitValue r(v);
  r.SetName(CPlcIdent(name));
  return r;
}

// Puts the switch back when the scope ends, which also covers an ASSERT that leaves the test
// early. Without it, later tests could run with case-sensitive names.
struct CaseSensitivityReset {
  ~CaseSensitivityReset() { CPlcIdent::SetCaseSensitivity(false); }
};

}  // namespace

TEST(PlcInitValueTest, ConstructionKindsAndTextSetter) {
  EXPECT_EQ(CPlcInitValue().Type(), INITK_UNDEF);
  EXPECT_TRUE(CPlcInitValue().Value().IsReal());
  EXPECT_EQ(Num(5).Type(), INITK_NUM);
  EXPECT_EQ(static_cast<int>(Num(5).Value()), 5);
  EXPECT_EQ(CPlcInitValue(L"abc", INITK_STR).String(), L"abc");
  EXPECT_TRUE(CPlcInitValue(L"N*2", INITK_ARITH).IsArithmeticExpression());

  // A kind without text is refused and leaves the value as it was.
  ProgramErrorCapture cap;
  CPlcInitValue v(L"MAX", INITK_SYM);
  // INITK_NUM cannot be set from a text: the call is reported, and both kind and text stay as they
  // were.
  v.SetValue(L"x", INITK_NUM);
  EXPECT_EQ(cap.Count(), 1u);
  EXPECT_EQ(v.Type(), INITK_SYM);
  EXPECT_EQ(v.String(), L"MAX");

  // Setting a value keeps the member name.
  CPlcInitValue named = Named(L"a", Num(1));
  named.SetValue(CPLCNumericValue(2.5));
  EXPECT_EQ(named.Name().Get(), L"a");
  EXPECT_TRUE(named.Value().IsReal());
}

TEST(PlcInitValueTest, SubInitCopiesAreIndependent) {
  CPlcInit inner;
  inner.SetScalarValue(CPLCNumericValue(7), 0);
  CPlcInitValue v;
  v.SetSubInit(inner);
  ASSERT_NE(v.GetSubInit(), nullptr);
  EXPECT_EQ(v.Type(), INITK_SUBINIT);

  CPlcInitValue copy(v);
  ASSERT_NE(copy.GetSubInit(), nullptr);
  // Different pointers prove a deep copy. Writing 9 through the copy below must leave the 7 of the
  // original.
  EXPECT_NE(copy.GetSubInit(), v.GetSubInit());
  EXPECT_EQ(copy.Type(), INITK_SUBINIT);
  copy.GetSubInit()->SetScalarValue(CPLCNumericValue(9), 0);
  EXPECT_EQ(static_cast<int>((*v.GetSubInit())[0].Get().Value()), 7);
  EXPECT_EQ(static_cast<int>((*copy.GetSubInit())[0].Get().Value()), 9);

  // A copied sub-init forces the kind; a source without one frees the target's.
  CPlcInitValue forced;
  forced.SetSubInit(inner);
  // Makes kind and content disagree on purpose: the value says number but still owns a sub-init.
  // Copying goes by the content and restores the matching kind.
  forced.SetType(INITK_NUM);
  CPlcInitValue target;
  target = forced;
  EXPECT_EQ(target.Type(), INITK_SUBINIT);
  target = Num(3);
  EXPECT_EQ(target.GetSubInit(), nullptr);
  EXPECT_EQ(target.Type(), INITK_NUM);

  // Assigning a value from inside its own sub-init keeps the data valid.
  CPlcInit holder;
  holder.SetScalarValue(CPLCNumericValue(4), 0);
  CPlcInitValue outer;
  outer.SetSubInit(holder);
  // The right side lives inside the sub-init that this assignment frees, so its data has to be
  // taken over before the old content is released.
  outer = outer.GetSubInit()->GetInitElements()[0].Get();
  EXPECT_EQ(outer.Type(), INITK_NUM);
  EXPECT_EQ(static_cast<int>(outer.Value()), 4);
}

TEST(PlcInitValueTest, EqualityAndZero) {
  EXPECT_TRUE(CPlcInitValue() == CPlcInitValue());
  EXPECT_TRUE(CPlcInitValue().IsZero());
  EXPECT_TRUE(Num(3) == Num(3));
  EXPECT_FALSE(Num(3) == Num(4));
  // The kind is compared first of all: the number 3 and the string "3" are unequal.
  EXPECT_FALSE(Num(3) == CPlcInitValue(L"3", INITK_STR));
  EXPECT_FALSE(CPlcInitValue(L"abc", INITK_STR) == CPlcInitValue(L"ABC", INITK_STR));
  // Member names are not compared.
  EXPECT_TRUE(Named(L"a", Num(1)) == Named(L"b", Num(1)));

  EXPECT_TRUE(Num(0).IsZero());
  EXPECT_FALSE(Num(1).IsZero());
  EXPECT_TRUE(CPlcInitValue(L"", INITK_STR).IsZero());
  EXPECT_FALSE(CPlcInitValue(L"x", INITK_SYM).IsZero());
  // The cast selects the constructor for a variable's address; a null address counts as zero.
  EXPECT_TRUE(CPlcInitValue(static_cast<CPlcVar*>(nullptr)).IsZero());

  CPlcInit zero, one;
  zero.SetScalarValue(CPLCNumericValue(0), 0);
  one.SetScalarValue(CPLCNumericValue(1), 0);
  CPlcInitValue sz, so, so2;
  sz.SetSubInit(zero);
  so.SetSubInit(one);
  so2.SetSubInit(one);
  EXPECT_TRUE(sz.IsZero());
  EXPECT_FALSE(so.IsZero());
  // The two values own separate copies of the same sub-init, so equality goes by content and not
  // by pointer.
  EXPECT_TRUE(so == so2);
  EXPECT_FALSE(so == sz);

  // A sub-init kind without sub-init is an internal error and unequal.
  ProgramErrorCapture cap;
  CPlcInitValue broken;
  broken.SetType(INITK_SUBINIT);
  // Comparing an object with itself has no shortcut: the missing sub-init is still noticed,
  // reported once, and makes the result false.
  EXPECT_FALSE(broken == broken);
  EXPECT_EQ(cap.Count(), 1u);
}

TEST(PlcInitValueTest, DumpForms) {
  struct Case {
    CPlcInitValue value;
    const wchar_t* text;
  };
  // A value without a name is shown as "-". A null address leaves nothing after "ADR ", so the
  // trailing space is part of the expected text.
  const Case cases[] = {
      {CPlcInitValue(), L"-: UNDEF"},
      {Num(5), L"-: INT 5"},
      {CPlcInitValue(CPLCNumericValue(2.5)), L"-: REAL 2.5"},
      {Named(L"a", CPlcInitValue(L"abc", INITK_STR)), L"a: STR abc"},
      {CPlcInitValue(L"MAX", INITK_SYM), L"-: SYM MAX"},
      {CPlcInitValue(L"N*2", INITK_ARITH), L"-: ARITH N*2"},
      {CPlcInitValue(static_cast<CPlcVar*>(nullptr)), L"-: ADR "},
  };
  for (const Case& c : cases) {
    CString out;
    c.value.Dump(out, 0);
    EXPECT_EQ(out, c.text);
  }
  CPlcInitValue empty;
  empty.SetType(INITK_SUBINIT);
  CString out;
  empty.Dump(out, 2);
  EXPECT_EQ(out, L"-: EMPTY SUB-INIT ");

  CPlcInit inner;
  inner.SetScalarValue(CPLCNumericValue(1), 0);
  CPlcInitValue sub = Named(L"m", CPlcInitValue());
  sub.SetSubInit(inner);
  out.Empty();
  sub.Dump(out, 0);
  // A sub-init starts on a new line after the name, and its elements follow with their index in
  // brackets.
  EXPECT_EQ(out, L"m: \n[0]     -: INT 1\n");
}

TEST(PlcInitMultiplicityTest, NumericAndSymbolic) {
  CPlcInitMultiplicity m;
  EXPECT_FALSE(m.IsSymbolic());
  // The default is numeric with a count of 1, so an element without a stated count occurs once.
  EXPECT_EQ(m.GetNumericValue(), 1u);
  m.SetValue(L"N");
  EXPECT_TRUE(m.IsSymbolic());
  EXPECT_EQ(m.GetSymbolicValue(), L"N");
  // Going back to a number must also clear the symbol, or the old "N" could still be read.
  m.SetValue(4u);
  EXPECT_FALSE(m.IsSymbolic());
  EXPECT_TRUE(m.GetSymbolicValue().IsEmpty());
  EXPECT_TRUE(CPlcInitMultiplicity(L"M").IsSymbolic());
}

TEST(PlcInitElementTest, ScalarSetAndAdd) {
  CPlcInitElement e;
  EXPECT_TRUE(e.IsScalar());
  EXPECT_EQ(e.Get().Type(), INITK_UNDEF);
  // An element that has only a scalar holds one value, so the second Add replaces the first: the
  // count stays 1 and the value is 2.
  e.Add(Num(1));
  e.Add(Num(2));
  EXPECT_EQ(e.GetCount(), 1);
  EXPECT_EQ(static_cast<int>(e.Get().Value()), 2);
  // Set clears the member name.
  e.Set(Named(L"x", Num(3)));
  EXPECT_TRUE(e.Get().Name().IsEmpty());
  EXPECT_TRUE(e.IsScalar());
}

TEST(PlcInitElementTest, SetAtByMemberKey) {
  CaseSensitivityReset reset;
  CPlcInitElement e;
  e.SetAt(CPlcIdent(L"a"), Num(1));
  e.SetAt(CPlcIdent(L"b"), Num(2));
  EXPECT_FALSE(e.IsScalar());
  // With case ignored, "A" finds the member "a". Both the value and the stored spelling are
  // replaced, and no third member appears.
  e.SetAt(CPlcIdent(L"A"), Num(10));
  ASSERT_EQ(e.GetCount(), 2);
  EXPECT_EQ(static_cast<int>(e.GetAt(L"a").Value()), 10);
  EXPECT_EQ(e.GetAt(0).Name().Get(), L"A");
  EXPECT_EQ(e[L"zz"].Type(), INITK_UNDEF);

  // From here "a" and "A" are two different members.
  CPlcIdent::SetCaseSensitivity(true);
  CPlcInitElement s;
  s.SetAt(CPlcIdent(L"a"), Num(1));
  s.SetAt(CPlcIdent(L"A"), Num(2));
  EXPECT_EQ(s.GetCount(), 2);

  ProgramErrorCapture cap;
  CPlcInitElement unnamed;
  // A member needs a name. The call is reported and changes nothing, so the element does not turn
  // into a structure either.
  unnamed.SetAt(CPlcIdent(), Num(1));
  EXPECT_EQ(cap.Count(), 1u);
  EXPECT_EQ(unnamed.GetCount(), 0);
  EXPECT_TRUE(unnamed.IsScalar());
}

TEST(PlcInitElementTest, SetAtByIndexAndAccessErrors) {
  CPlcInitElement e;
  e.SetAt(CPlcIdent(L"a"), Num(1));
  e.SetAt(0, Named(L"a", Num(5)));
  EXPECT_EQ(static_cast<int>(e.GetAt(L"a").Value()), 5);
  // An index past the end appends: with one member present, index 7 puts c at position 1 and
  // leaves no gap.
  e.SetAt(7, Named(L"c", Num(6)));
  EXPECT_EQ(e.GetCount(), 2);
  EXPECT_EQ(e.GetAt(1).Name().Get(), L"c");
  EXPECT_EQ(e.GetAt(9).Type(), INITK_UNDEF);

  ProgramErrorCapture cap;
  EXPECT_EQ(e.Get().Name().Get(), L"a");  // scalar access on a structure still answers
  EXPECT_EQ(cap.Count(), 1u);
  CPlcInitElement scalar;
  scalar.Set(Num(1));
  // Member access on a scalar is reported and answers with an undefined value.
  EXPECT_EQ(scalar.GetAt(L"a").Type(), INITK_UNDEF);
  EXPECT_EQ(cap.Count(), 2u);
  // A negative index is refused, unlike one past the end, and the count stays at 1.
  scalar.SetAt(-1, Named(L"a", Num(1)));
  EXPECT_EQ(cap.Count(), 3u);
  EXPECT_EQ(scalar.GetCount(), 1);
}

TEST(PlcInitElementTest, CompareValuesIgnoresOrderAndCounts) {
  CPlcInitElement x, y;
  x.SetAt(CPlcIdent(L"a"), Num(1));
  x.SetAt(CPlcIdent(L"b"), CPlcInitValue(L"s", INITK_STR));
  y.SetAt(CPlcIdent(L"b"), CPlcInitValue(L"s", INITK_STR));
  y.SetAt(CPlcIdent(L"a"), Num(1));
  // A different repeat count must not affect the result, since only the values are compared.
  y.SetMultiplicity(CPlcInitMultiplicity(4u));
  EXPECT_TRUE(x.CompareValues(y));
  y.SetAt(CPlcIdent(L"a"), Num(2));
  EXPECT_FALSE(x.CompareValues(y));

  CPlcInitElement s1, s2, u1, u2;
  s1.Set(Num(1));
  s2.Set(Num(1));
  EXPECT_TRUE(s1.CompareValues(s2));
  EXPECT_FALSE(s1.CompareValues(x));  // scalar against structure
  u1.Set(CPlcInitValue());
  u2.Set(CPlcInitValue());
  EXPECT_TRUE(u1.CompareValues(u2));
  EXPECT_TRUE(u1.IsZero());
  EXPECT_TRUE(CPlcInitElement().IsZero());
}

TEST(PlcInitElementTest, MergeKeepsOwnMembersAndAddsMissing) {
  CPlcInitElement mine, theirs;
  mine.SetAt(CPlcIdent(L"a"), Num(1));
  theirs.SetAt(CPlcIdent(L"a"), Num(2));
  theirs.SetAt(CPlcIdent(L"b"), Num(3));
  // The receiver wins: its a stays 1 although the other has 2, and only the missing b is taken
  // over.
  mine.Merge(theirs);
  ASSERT_EQ(mine.GetCount(), 2);
  EXPECT_EQ(static_cast<int>(mine.GetAt(L"a").Value()), 1);
  EXPECT_EQ(static_cast<int>(mine.GetAt(L"b").Value()), 3);

  // Two sub-inits of the same member are merged.
  CPlcInit subMine, subTheirs;
  subMine.SetScalarValue(CPLCNumericValue(1), 0);
  subTheirs.SetScalarValue(CPLCNumericValue(8), 0);
  subTheirs.SetScalarValue(CPLCNumericValue(9), 1);
  CPlcInitValue vm, vt;
  vm.SetSubInit(subMine);
  vt.SetSubInit(subTheirs);
  CPlcInitElement em, et;
  em.SetAt(CPlcIdent(L"arr"), vm);
  et.SetAt(CPlcIdent(L"arr"), vt);
  em.Merge(et);
  const CPlcInit* merged = em.GetAt(L"arr").GetSubInit();
  ASSERT_NE(merged, nullptr);
  // Position 0 exists on both sides and keeps 1, so the 8 is dropped; position 1 is missing here
  // and takes the 9.
  EXPECT_EQ(merged->GetInitString(), L"1,9");

  // An empty scalar element takes the other's value.
  CPlcInitElement empty, one;
  one.Set(Num(4));
  empty.Merge(one);
  EXPECT_EQ(static_cast<int>(empty.Get().Value()), 4);
}

TEST(PlcInitElementTest, DumpOneLinePerValue) {
  CPlcInitElement e;
  e.SetAt(CPlcIdent(L"a"), Num(1));
  e.SetAt(CPlcIdent(L"b"), CPlcInitValue(L"x", INITK_STR));
  CString out;
  e.Dump(out, 4);
  // The indent of 4 starts with the second line, because the first one continues wherever the
  // caller's text has ended.
  EXPECT_EQ(out, L"a: INT 1\n    b: STR x\n");

  CPlcInitElement c;
  c.SetAt(CPlcIdent(L"z"), Num(1));
  c.Clean();
  // Clean does not leave the element empty: one undefined value without the old content remains.
  EXPECT_EQ(c.GetCount(), 1);
  EXPECT_EQ(c.GetAt(0).Type(), INITK_UNDEF);
}
