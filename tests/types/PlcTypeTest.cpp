/*
 * Checks how CPlcType turns type texts and codes into one another and what it derives from a code:
 * sizes, value limits, sign changes and related types. A type is held as an outer code, an
 * addressed code for pointers and references, a name and a string length, and the tests watch that
 * these parts stay in step. Most groups run a table of cases through one or two calls. Calls that
 * must fail are made under a ProgramErrorCapture, which counts the internal errors they report.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <memory>

#include "TestCaseName.h"
#include "core/CompareDiff.h"
#include "core/PLCNumericValue.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"
#include "types/PlcType.h"

namespace {

CString NameOf(const CPlcType& t) { return t.GetName().Get(); }

TEST(PlcTypeTable, RowsAndCodeLookups) {
  struct Row {
    int row;
    const wchar_t* name;
    TYVAR code;
  };
  // The table has several names for one code: rows 21 and 23 both lead to TYVAR_DT. A lookup from
  // name to code is therefore unique, but the way back has to choose a row.
  const Row rows[] = {{0, L"BOOL", TYVAR_BOOL},         {7, L"TIME", TYVAR_TIME},
                      {8, L"LTIME", TYVAR_LTIME},       {18, L"WSTRING", TYVAR_WSTRING},
                      {21, L"DATE_AND_TIME", TYVAR_DT}, {23, L"DT", TYVAR_DT},
                      {28, L"LTOD", TYVAR_LTOD},        {29, L"UNDEF", TYVAR_UNDEF},
                      {31, L"PVOID", TYVAR_PVOID},      {39, L"ANY_DATE", TYVAR_ANY_DATE}};
  for (const Row& r : rows) {
    ASSERT_NE(CPlcType::GetTypeName(r.row), nullptr);
    EXPECT_STREQ(CPlcType::GetTypeName(r.row), r.name);
    EXPECT_EQ(CPlcType::GetStandardType(r.name), r.code) << r.row;
  }
  // Row 39 is the last one. An index on either side of the table gives null, so a loop over the
  // rows can stop at the first null.
  EXPECT_EQ(CPlcType::GetTypeName(40), nullptr);
  EXPECT_EQ(CPlcType::GetTypeName(-1), nullptr);

  // Code to name takes the first row of the code.
  EXPECT_STREQ(CPlcType::GetTypeName(TYVAR_DATE_AND_TIME), L"DATE_AND_TIME");
  EXPECT_STREQ(CPlcType::GetTypeName(TYVAR_LDATE_AND_TIME), L"LDATE_AND_TIME");
  EXPECT_STREQ(CPlcType::GetTypeName(TYVAR_TIME_OF_DAY), L"TIME_OF_DAY");
  EXPECT_STREQ(CPlcType::GetTypeName(TYVAR_LTIME_OF_DAY), L"LTIME_OF_DAY");
  // A code without a row gives an empty string, unlike the null for a bad row, so the result can
  // be used as text without a check.
  EXPECT_STREQ(CPlcType::GetTypeName(TYVAR_DERIVED), L"");
  EXPECT_STREQ(CPlcType::GetTypeName(TYVAR_ANY_103), L"");
}

TEST(PlcTypeTable, NameLookupsFoldCaseOrNot) {
  struct Case {
    const wchar_t* text;
    TYVAR fromName;
    TYVAR standard;
  };
  // GetTypeFromName ignores case and also accepts short forms such as T and LD. GetStandardType
  // wants the exact table spelling, so even the upper-case short form LT is unknown to it.
  const Case cases[] = {{L"t", TYVAR_TIME, TYVAR_UNDEF},      {L"LT", TYVAR_LTIME, TYVAR_UNDEF},
                        {L"d", TYVAR_DATE, TYVAR_UNDEF},      {L"ld", TYVAR_LDATE, TYVAR_UNDEF},
                        {L"ltod", TYVAR_LTOD, TYVAR_UNDEF},   {L"int", TYVAR_INT, TYVAR_UNDEF},
                        {L"INT", TYVAR_INT, TYVAR_INT},       {L"dt", TYVAR_DT, TYVAR_UNDEF},
                        {L"Motor", TYVAR_UNDEF, TYVAR_UNDEF}, {L"", TYVAR_UNDEF, TYVAR_UNDEF},
                        {L"ANY_NUM", TYVAR_ANY_NUM, TYVAR_ANY_NUM}};
  for (const Case& c : cases) {
    EXPECT_EQ(CPlcType::GetTypeFromName(c.text), c.fromName) << static_cast<int>(c.fromName);
    EXPECT_EQ(CPlcType::GetStandardType(c.text), c.standard);
  }
  // Null is treated like an unknown name and gives UNDEF.
  EXPECT_EQ(CPlcType::GetTypeFromName(nullptr), TYVAR_UNDEF);
}

// One spelling with everything the parser must derive from it. The addressed code is NONE unless
// the text is a pointer or reference, and the length is expected both as a number and as text
// because it may be symbolic.
struct ParseCase {
  const wchar_t* text;
  TYVAR type;
  TYVAR addressed;
  const wchar_t* name;
  int strLen;              // GetStrLen()
  const wchar_t* strText;  // GetStrLen_Str()
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. It makes a failing case print its texts and codes instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> type " << c.type << ", addressed " << c.addressed << ", name "
      << ::testing::PrintToString(c.name) << ", length " << c.strLen << " " << ::testing::PrintToString(c.strText);
}

class PlcTypeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PlcTypeParse, CodesNameAndLength) {
  const ParseCase& c = GetParam();
  CPlcType t;
  EXPECT_EQ(t.SetType(c.text), c.type);
  EXPECT_EQ(t.GetType(), c.type);
  EXPECT_EQ(t.GetAddressedType(), c.addressed);
  EXPECT_EQ(NameOf(t), c.name);
  // A symbolic length such as LEN reads as 2 here, which is not the length meant. Only the text
  // form keeps the symbol, so callers have to look at that for symbolic strings.
  EXPECT_EQ(t.GetStrLen(), c.strLen);
  EXPECT_EQ(t.GetStrLen_Str(), c.strText);
}

// Direct strings lose the bracket part and take the table spelling, so wstring[10] becomes WSTRING
// with length 10, and empty brackets give 32. Pointers and references keep their text as written,
// length included. In REF_TO INT^ the prefix makes the outer reference and the caret the inner
// one, so both codes are REFERENCE. The lambda builds the test names from the parsed text.
INSTANTIATE_TEST_SUITE_P(
    Table, PlcTypeParse,
    ::testing::Values(ParseCase{L"int", TYVAR_INT, TYVAR_NONE, L"int", 0, L"0"},
                      ParseCase{L"@INT", TYVAR_POINTER, TYVAR_INT, L"@INT", 0, L"0"},
                      ParseCase{L"REF_TO MyStruct", TYVAR_REFERENCE, TYVAR_DERIVED, L"REF_TO MyStruct", 0, L"0"},
                      ParseCase{L"MyStruct^", TYVAR_REFERENCE, TYVAR_DERIVED, L"MyStruct^", 0, L"0"},
                      ParseCase{L"@STRING[20]", TYVAR_POINTER, TYVAR_STRING, L"@STRING[20]", 20, L"20"},
                      ParseCase{L"@STRING[0]", TYVAR_POINTER, TYVAR_STRING, L"@STRING[0]", 0, L"0"},
                      ParseCase{L"@wstring[LEN]", TYVAR_POINTER, TYVAR_WSTRING, L"@wstring[LEN]", 2, L"LEN"},
                      ParseCase{L"STRING^[20]", TYVAR_REFERENCE, TYVAR_STRING, L"STRING^[20]", 20, L"20"},
                      ParseCase{L"STRING[]", TYVAR_STRING, TYVAR_NONE, L"STRING", 32, L"32"},
                      ParseCase{L"wstring[10]", TYVAR_WSTRING, TYVAR_NONE, L"WSTRING", 10, L"10"},
                      ParseCase{L"STRING[n]", TYVAR_STRING, TYVAR_NONE, L"STRING", 2, L"N"},
                      ParseCase{L"REF_TO INT^", TYVAR_REFERENCE, TYVAR_REFERENCE, L"REF_TO INT^", 0, L"0"},
                      ParseCase{L"ref_to int", TYVAR_REFERENCE, TYVAR_INT, L"ref_to int", 0, L"0"},
                      ParseCase{L"Motor", TYVAR_DERIVED, TYVAR_NONE, L"Motor", 0, L"0"},
                      ParseCase{L"", TYVAR_NONE, TYVAR_NONE, L"", 0, L"0"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return testcase::Name(info.param.text); });

TEST(PlcTypeNaming, ByCodePointersAndReferences) {
  CPlcType none;
  EXPECT_EQ(NameOf(none), L"");
  EXPECT_EQ(none.GetObjectType(), PLCOBJ_TYPE);

  CPlcType dt(TYVAR_DATE_AND_TIME);
  EXPECT_EQ(NameOf(dt), L"DATE_AND_TIME");

  CPlcType p;
  // A pointer puts its mark in front, so the length simply follows the type name.
  EXPECT_EQ(p.SetType(TYVAR_POINTER, TYVAR_STRING, 20), L"@STRING[20]");
  CPlcType r;
  // A reference puts the caret between name and length. Getting the pointed-to name back therefore
  // means taking the caret out of the middle, and STRING^[20] becomes STRING[20].
  EXPECT_EQ(r.SetType(TYVAR_REFERENCE, TYVAR_STRING, 20), L"STRING^[20]");
  EXPECT_EQ(r.GetPointedTypeName(), L"STRING[20]");
  // The same object had a length of 20 a moment ago; none of it may remain in the new name.
  EXPECT_EQ(r.SetType(TYVAR_REFERENCE, TYVAR_INT, 0), L"INT^");
  EXPECT_EQ(r.GetPointedTypeName(), L"INT");
  EXPECT_EQ(p.SetType(TYVAR_POINTER, TYVAR_WSTRING, CString(L"N")), L"@WSTRING[N]");
  EXPECT_EQ(p.GetPointedTypeName(), L"WSTRING[N]");

  CPlcType refTo(L"REF_TO Motor");
  EXPECT_EQ(refTo.GetPointedTypeName(), L"Motor");
  EXPECT_EQ(refTo.GetBaseTypeName(), L"Motor");
  EXPECT_EQ(CPlcType::GetBaseTypeName(L"Motor^"), L"Motor");
  EXPECT_EQ(CPlcType::GetBaseTypeName(L"@INT"), L"INT");
  EXPECT_EQ(CPlcType::GetBaseTypeName(L"INT"), L"INT");
  EXPECT_TRUE(CPlcType::IsRefToSpace(L"ref_to X"));
  // The prefix alone is not enough; a type name has to follow the space.
  EXPECT_FALSE(CPlcType::IsRefToSpace(L"REF_TO "));

  CPlcType base(L"@INT");
  // Only the part behind the pointer mark is replaced. The outer code stays POINTER, while the
  // addressed code moves from INT to DERIVED along with the name.
  base.SetBaseTypeName(L"Motor");
  EXPECT_EQ(base.GetType(), TYVAR_POINTER);
  EXPECT_EQ(base.GetAddressedType(), TYVAR_DERIVED);
  EXPECT_EQ(NameOf(base), L"@Motor");
}

TEST(PlcTypeNaming, BadReferenceNamesAreInternalErrors) {
  ProgramErrorCapture capture;
  CPlcType t(L"INT");
  // This changes the code but leaves the name INT, which has neither a caret nor a REF_TO prefix.
  // With nothing to strip, the pointed-to name is empty and one error is reported.
  t.SetBaseType(TYVAR_REFERENCE);
  EXPECT_EQ(t.GetPointedTypeName(), L"");
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PlcTypeCopy, CopyRenamesElementaryTypesAndDropsNothing) {
  CPlcType dt(L"dt");
  // A copied elementary type takes the first table name of its code, so dt becomes DATE_AND_TIME
  // and int becomes INT. Names of user types such as Motor have no row and are copied as they are.
  CPlcType copy(dt);
  EXPECT_EQ(NameOf(copy), L"DATE_AND_TIME");
  EXPECT_EQ(copy.GetType(), TYVAR_DT);

  CPlcType i(L"int");
  i.SetUndeterminedIntegerType(true);
  CPlcType assigned;
  assigned = i;
  EXPECT_EQ(NameOf(assigned), L"INT");
  // The flag is set on the object and cannot be derived from code or name, so assignment has to
  // carry it over explicitly.
  EXPECT_TRUE(assigned.IsUndeterminedIntegerType());

  CPlcType user(L"Motor");
  std::unique_ptr<CPlcObject> clone(user.CreateCopy());
  EXPECT_EQ(clone->GetName().Get(), L"Motor");
  EXPECT_EQ(static_cast<CPlcType*>(clone.get())->GetType(), TYVAR_DERIVED);

  CPlcType str(L"STRING[20]");
  CPlcType strCopy(str);
  EXPECT_EQ(strCopy.GetStrLen(), 20);

  CPlcType sym(L"STRING[LEN]");
  CPlcType symCopy = sym;
  EXPECT_EQ(symCopy.GetStrLen_Str(), L"LEN");

  // SetType from another descriptor drops the string length.
  CPlcType target;
  // Unlike the copies above, this overload takes over the type but not the length, and 20 becomes
  // 0. Code that needs the length must copy or assign the whole object.
  target.SetType(str);
  EXPECT_EQ(target.GetType(), TYVAR_STRING);
  EXPECT_EQ(target.GetStrLen(), 0);

  CPlcType ref(L"REF_TO Motor");
  target.SetType(ref);
  EXPECT_EQ(NameOf(target), L"REF_TO Motor");
  EXPECT_EQ(target.GetAddressedType(), TYVAR_DERIVED);
}

TEST(PlcTypeCompare, OperatorsAndFieldDifferences) {
  CPlcType a(L"MotorA"), b(L"MotorB");
  // Both types are DERIVED, so the operator cannot tell two user types apart; DoCompareType and
  // Compare also look at the names.
  EXPECT_TRUE(a == b);  // codes only
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.DoCompareType(b, COMPARE_FLAT, fields, 1048), 1);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.front().GetKey(), L"type_");
  EXPECT_EQ(fields.front().GetFirst().GetText(), L"MotorA");
  EXPECT_EQ(fields.front().GetSecond().GetText(), L"MotorB");

  fields.clear();
  CPlcType a2(L"MotorA");
  EXPECT_EQ(a.Compare(a2, COMPARE_FLAT, fields, items), 0);
  CPlcType lower(L"motora");
  EXPECT_EQ(a.Compare(lower, COMPARE_FLAT, fields, items), 1);  // names compare exactly

  CPlcType i(TYVAR_INT), d(TYVAR_DINT);
  EXPECT_TRUE(i < d);
  EXPECT_TRUE(d > i);
  EXPECT_TRUE(i == TYVAR_INT);
  EXPECT_TRUE(i != TYVAR_DINT);
  // For pointers the addressed code takes part in the operator as well, since the outer codes are
  // equal here.
  CPlcType pi(TYVAR_POINTER, TYVAR_INT), pd(TYVAR_POINTER, TYVAR_DINT);
  EXPECT_TRUE(pi != pd);
}

TEST(PlcTypeSizes, BitsBytesAndPrintLengths) {
  struct Case {
    TYVAR code;
    int bits32;
    int bits64;
    int print;
  };
  // Pointers, references and PVOID are the types here whose size follows the address size, 32 or
  // 64 bits. The print lengths fit the longest value: -32768 needs 6 characters for INT and
  // 16#FFFF needs 7 for WORD. A type without a size has 0 bits and a print length of -1.
  const Case cases[] = {{TYVAR_BOOL, 1, 1, 5},       {TYVAR_SINT, 8, 8, 4},      {TYVAR_USINT, 8, 8, 3},
                        {TYVAR_BYTE, 8, 8, 5},       {TYVAR_INT, 16, 16, 6},     {TYVAR_UINT, 16, 16, 5},
                        {TYVAR_WORD, 16, 16, 7},     {TYVAR_TIME, 32, 32, 11},   {TYVAR_DINT, 32, 32, 11},
                        {TYVAR_UDINT, 32, 32, 10},   {TYVAR_DWORD, 32, 32, 11},  {TYVAR_LINT, 64, 64, 20},
                        {TYVAR_ULINT, 64, 64, 20},   {TYVAR_LWORD, 64, 64, 19},  {TYVAR_REAL, 32, 32, 13},
                        {TYVAR_LREAL, 64, 64, 22},   {TYVAR_DATE, 32, 32, 11},   {TYVAR_LTOD, 64, 64, 20},
                        {TYVAR_POINTER, 32, 64, 8},  {TYVAR_REFERENCE, 32, 64, 8}, {TYVAR_PVOID, 32, 64, 8},
                        {TYVAR_DERIVED, 0, 0, -1},   {TYVAR_UNDEF, 0, 0, -1},    {TYVAR_ANY, 0, 0, -1}};
  for (const Case& c : cases) {
    CPlcType t(c.code);
    EXPECT_EQ(CPlcType::NumBits(c.code, CPUADDR_SIZE_32), c.bits32) << static_cast<int>(c.code);
    EXPECT_EQ(CPlcType::NumBits(c.code, CPUADDR_SIZE_64), c.bits64) << static_cast<int>(c.code);
    EXPECT_EQ(t.NumBytes(CPUADDR_SIZE_32), c.bits32 / 8);
    EXPECT_EQ(t.GetPrintLength(0, CPUADDR_SIZE_32), c.print) << static_cast<int>(c.code);
  }
  // Bytes come from dividing the bits by 8 without rounding up, so a single bit gives 0. Code that
  // reserves storage for a BOOL cannot rely on this number.
  EXPECT_EQ(CPlcType(TYVAR_BOOL).NumBytes(CPUADDR_SIZE_32), 0);
  // For a string the given length counts, plus two more characters: 10 becomes 12.
  EXPECT_EQ(CPlcType(TYVAR_STRING).GetPrintLength(10, CPUADDR_SIZE_32), 12);
  // The print length of a pointer is one character for each four bits, so 64 bits give 16.
  EXPECT_EQ(CPlcType(TYVAR_POINTER).GetPrintLength(0, CPUADDR_SIZE_64), 16);
  EXPECT_EQ(CPlcType(TYVAR_STRING).NumBits(CPUADDR_SIZE_32), 8);
  EXPECT_EQ(CPlcType(TYVAR_WSTRING).NumBits(CPUADDR_SIZE_32), 16);
  EXPECT_EQ(CPlcType(TYVAR_STRING).DefaultLen(), 32);
  EXPECT_EQ(CPlcType(TYVAR_INT).DefaultLen(), 1);
}

TEST(PlcTypeLimits, InLimitsAndClamping) {
  CPlcType sint(TYVAR_SINT), ulint(TYVAR_ULINT), usint(TYVAR_USINT), real(TYVAR_REAL), ptr(TYVAR_POINTER);
  EXPECT_TRUE(sint.IsInLimits(CPLCNumericValue(127), CPUADDR_SIZE_32));
  EXPECT_FALSE(sint.IsInLimits(CPLCNumericValue(128), CPUADDR_SIZE_32));
  EXPECT_FALSE(sint.IsInLimits(CPLCNumericValue(-129), CPUADDR_SIZE_32));
  // ULINT values travel in a signed 64-bit integer: -1 has all bits set and stands for the largest
  // value, and INT64_MIN stands for 2 to the power 63. Both must pass, so the check cannot use
  // signed order.
  EXPECT_TRUE(ulint.IsInLimits(CPLCNumericValue(static_cast<__int64>(-1)), CPUADDR_SIZE_32));
  EXPECT_TRUE(ulint.IsInLimits(CPLCNumericValue(static_cast<__int64>(INT64_MIN)), CPUADDR_SIZE_32));
  EXPECT_TRUE(real.IsInLimits(CPLCNumericValue(3.0e38), CPUADDR_SIZE_32));
  EXPECT_FALSE(real.IsInLimits(CPLCNumericValue(3.5e38), CPUADDR_SIZE_32));
  // 4294967296 is one more than a 32-bit address can hold. With 64-bit addresses each bit pattern
  // fits, even the one that reads as -1.
  EXPECT_FALSE(ptr.IsInLimits(CPLCNumericValue(static_cast<__int64>(4294967296LL)), CPUADDR_SIZE_32));
  EXPECT_TRUE(ptr.IsInLimits(CPLCNumericValue(static_cast<__int64>(-1)), CPUADDR_SIZE_64));

  CPLCNumericValue v(-5);
  usint.SetToMinMax(v);
  EXPECT_EQ(static_cast<__int64>(v), 0);
  v = 300;
  usint.SetToMinMax(v);
  EXPECT_EQ(static_cast<__int64>(v), 255);
  v = 5;
  // The upper limit is stored as -1. A signed comparison would see 5 as larger than that and
  // replace it, so the clamp must compare ULINT unsigned.
  ulint.SetToMinMax(v);
  EXPECT_EQ(static_cast<__int64>(v), 5);
  v = 1.0e39;
  real.SetToMinMax(v);
  // Clamping must keep the value a real number; only its size is cut to the largest REAL.
  EXPECT_TRUE(v.IsReal());
  EXPECT_DOUBLE_EQ(static_cast<double>(v), 3.4028234663852886e38);

  CPLCNumericValue lo, hi;
  ASSERT_TRUE(CPlcType(TYVAR_ULINT).GetLimits(lo, hi, CPUADDR_SIZE_32));
  EXPECT_EQ(static_cast<__int64>(hi), -1);
  ASSERT_TRUE(CPlcType(TYVAR_LINT).GetLimits(lo, hi, CPUADDR_SIZE_32));
  EXPECT_EQ(static_cast<__int64>(lo), INT64_MIN);
}

TEST(PlcTypeLimits, TypesWithoutLimitsAreInternalErrors) {
  ProgramErrorCapture capture;
  CPLCNumericValue lo(7), hi(9);
  EXPECT_FALSE(CPlcType(TYVAR_STRING).GetLimits(lo, hi, CPUADDR_SIZE_32));
  // The outputs are written only on success, so a caller that ignores the return value goes on
  // with whatever it had before.
  EXPECT_EQ(static_cast<__int64>(lo), 7);  // left as they were
  EXPECT_EQ(capture.Count(), 1u);

  CPLCNumericValue v(42);
  CPlcType(TYVAR_POINTER).SetToMinMax(v);
  // A pointer keeps its value although the call reports an error, whereas a type without limits
  // falls back to 0 below. Each call adds one error to the first, which makes three.
  EXPECT_EQ(static_cast<__int64>(v), 42);
  CPlcType(TYVAR_DERIVED).SetToMinMax(v);  // no limits: clamped to 0
  EXPECT_EQ(static_cast<__int64>(v), 0);
  EXPECT_EQ(capture.Count(), 3u);
}

TEST(PlcTypeSign, SetSignRenamesByCode) {
  struct Case {
    TYVAR from;
    bool sign;
    TYVAR to;
    const wchar_t* name;
  };
  // Asking for a sign turns bit strings and unsigned types into the signed integer of the same
  // width. Removing it affects signed integers only: WORD has no sign to lose and REAL has no
  // unsigned partner, so both stay.
  const Case cases[] = {{TYVAR_LWORD, true, TYVAR_LINT, L"LINT"},  {TYVAR_BYTE, true, TYVAR_SINT, L"SINT"},
                        {TYVAR_UDINT, true, TYVAR_DINT, L"DINT"},  {TYVAR_INT, false, TYVAR_UINT, L"UINT"},
                        {TYVAR_LINT, false, TYVAR_ULINT, L"ULINT"}, {TYVAR_REAL, false, TYVAR_REAL, L"REAL"},
                        {TYVAR_WORD, false, TYVAR_WORD, L"WORD"}};
  for (const Case& c : cases) {
    CPlcType t(c.from);
    t.SetSign(c.sign);
    EXPECT_EQ(t.GetType(), c.to);
    EXPECT_EQ(NameOf(t), c.name);
  }
  CPlcType named(L"real");
  // The code does not change here, but the name is still set again from the table, which turns
  // real into REAL.
  named.SetSign(false);
  EXPECT_EQ(NameOf(named), L"REAL");
}

TEST(PlcTypeFamilies, ConversionsAndPredicates) {
  // A bit string is treated as unsigned, so changing its sign leads to the signed integer of the
  // same width.
  EXPECT_EQ(CPlcType(TYVAR_BYTE).GetChangeSignType(), TYVAR_SINT);
  EXPECT_EQ(CPlcType(TYVAR_LINT).GetChangeSignType(), TYVAR_ULINT);
  EXPECT_EQ(CPlcType(TYVAR_INT).Get32BitType(), TYVAR_DINT);
  EXPECT_EQ(CPlcType(TYVAR_WORD).Get32BitType(), TYVAR_DWORD);
  // Widening stays within the family: a time of day becomes the long time of day and not a plain
  // 64-bit integer.
  EXPECT_EQ(CPlcType(TYVAR_TOD).Get64BitType(), TYVAR_LTOD);
  EXPECT_EQ(CPlcType(TYVAR_UINT).Get64BitType(), TYVAR_ULINT);
  EXPECT_EQ(CPlcType(TYVAR_SINT).GetBitType(CPUADDR_SIZE_32), TYVAR_BYTE);
  EXPECT_EQ(CPlcType(TYVAR_ULINT).GetBitType(CPUADDR_SIZE_32), TYVAR_LWORD);
  EXPECT_EQ(CPlcType(TYVAR_REAL).GetBitType(CPUADDR_SIZE_32), TYVAR_REAL);
  // Only the code changes to the integer type; the name remains DWORD. After this call the name
  // must not be used to find out the code.
  const CPlcType eq = CPlcType(TYVAR_DWORD).GetEquivalentIntFromBitType();
  EXPECT_EQ(eq.GetType(), TYVAR_UDINT);
  EXPECT_EQ(NameOf(eq), L"DWORD");

  CPlcType t(TYVAR_TIME);
  // Being stored as an integer does not make a type numeric: TIME has a sign and 32 bits but fails
  // IsNumeric.
  EXPECT_FALSE(t.IsNumeric());
  EXPECT_TRUE(t.HasSign());
  EXPECT_TRUE(t.IsIntegerBasedType32());
  EXPECT_TRUE(CPlcType(TYVAR_LDT).IsIntegerBasedType64Signed());
  EXPECT_FALSE(CPlcType(TYVAR_ULINT).IsIntegerBasedType64Signed());
  // The wider test accepts an unsigned integer as a bit string; the IEC form accepts only the real
  // bit-string types such as LWORD and refuses this one.
  EXPECT_TRUE(CPlcType(TYVAR_ULINT).IsBitString());
  EXPECT_FALSE(CPlcType(TYVAR_ULINT).IsBitString_IEC());
  EXPECT_TRUE(CPlcType(TYVAR_ANY_103).IsAnyType());
  CPlcType np(TYVAR_POINTER, TYVAR_TIME);
  // A pointer to TIME passes although TIME itself is not numeric, so the two tests do not follow
  // the same rule.
  EXPECT_TRUE(np.IsNumericPointer());
  EXPECT_FALSE(CPlcType(TYVAR_POINTER, TYVAR_STRING).IsNumericPointer());
}

TEST(PlcTypeCheckName, NamesOfTypes) {
  // The empty name of a new type is accepted, so this check does not show that a type has been
  // set.
  EXPECT_TRUE(CPlcType().CheckName());
  EXPECT_TRUE(CPlcType(L"Motor_1").CheckName());
  // The blank belongs to the reference prefix and is allowed there, while a blank inside the name
  // itself is refused below.
  EXPECT_TRUE(CPlcType(L"REF_TO Motor").CheckName());
  EXPECT_FALSE(CPlcType(L"1Motor").CheckName());
  EXPECT_FALSE(CPlcType(L"Mot or").CheckName());
}

TEST(PlcTypeIdentHook, IdentifierChecksKnowTheTypeTable) {
  // Type names are reserved in either case, so a variable called INT or ltod is refused before it
  // could hide the type.
  EXPECT_FALSE(CPlcIdent::CheckName(L"INT"));
  EXPECT_FALSE(CPlcIdent::CheckName(L"ltod"));
  EXPECT_TRUE(CPlcIdent::CheckName(L"Motor_1"));
  // The pointer mark is looked through: @INT is refused for the type name behind it, @Motor is
  // fine.
  EXPECT_FALSE(CPlcIdent::CheckComplexExpression(L"@INT"));
  EXPECT_TRUE(CPlcIdent::CheckComplexExpression(L"@Motor"));
}

TEST(PlcTypeInList, RenamingByCodeGoesThroughTheOwningList) {
  // This list owns its elements and keeps names unique, so the type is released with the list and
  // must not be deleted here.
  CPlcObjList list(false, true, L"types");
  CPlcType* t = new CPlcType(L"int");
  ASSERT_TRUE(list.AddTail(t));
  // INT becomes UINT as a side effect of the sign change, without a call to SetName by the test.
  // The list must still learn of it, or the lookup would keep the old key.
  t->SetSign(false);
  EXPECT_EQ(NameOf(*t), L"UINT");
  EXPECT_EQ(list.FindByName(L"UINT"), t);
  EXPECT_EQ(list.FindByName(L"INT"), nullptr);
}

}  // namespace
