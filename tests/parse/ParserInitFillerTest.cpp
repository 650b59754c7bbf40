/*
 * Checks how initialiser text ends up as elements of a CPlcInit. Most tests go through
 * ParseInitString, which parses the text and fills the target; some build the node tree by hand
 * and pass a CParserInitFiller to Accept, to reach input that the parser would not produce. The
 * result is a list of elements, each with a repeat count and either a scalar value or named
 * members, where a value may hold a further CPlcInit. Failures come back as codes, 16385 for a bad
 * literal or count and 16387 for a bad member name, and what was filled before the failure stays
 * in the target.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "parse/PPlcInitValues.h"
#include "parse/ParserInitArray.h"
#include "parse/ParserInitFiller.h"
#include "platform/TextDecoder.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"

// Filling initial values from parsed initialiser text.

namespace {

using parser::CParserInitArray;
using parser::CParserInitFiller;
using parser::CParserInitStruct;
using parser::CParserInitVariable;

// Returns 0 on success and the error code otherwise. The message is dropped, since the tests that
// use this helper look at the code and at what reached init.
int Fill(const wchar_t* text, CPlcInit& init) {
  CString error;
  return plc::CPPlcInitValues::ParseInitString(text, &error, &init);
}

const std::vector<CPlcInitElement>& Elements(const CPlcInit& init) { return init.GetInitElements(); }

}  // namespace

TEST(ParserInitFillerTest, SingleValues) {
  // Rows of a kind other than INITK_NUM expect number 0 and real true, because that is what their
  // numeric value reads as when only the text is stored. The sign shows the split: -5 becomes the
  // number -5, while -N cannot be computed here and is kept as arithmetic text. In the 'It$'' row
  // the outer quotes go, but the escape $' is stored as written.
  struct Case {
    const wchar_t* text;
    InitKType kind;
    const wchar_t* stored;  // text of STR, SYM and ARITH values
    double number;
    bool real;
  } cases[] = {
      {L"5", INITK_NUM, L"", 5, false},
      {L"2.5", INITK_NUM, L"", 2.5, true},
      {L"-5", INITK_NUM, L"", -5, false},
      {L"16#FF", INITK_NUM, L"", 255, false},
      {L"TRUE", INITK_NUM, L"", 1, false},
      {L"'abc'", INITK_STR, L"abc", 0, true},
      {L"''", INITK_STR, L"", 0, true},
      {L"\"wide\"", INITK_STR, L"wide", 0, true},
      {L"'It$''", INITK_STR, L"It$'", 0, true},
      {L"MAX_VALUE", INITK_SYM, L"MAX_VALUE", 0, true},
      {L"?x", INITK_SYM, L"?x", 0, true},
      {L"N*2", INITK_ARITH, L"N*2", 0, true},
      {L"-N", INITK_ARITH, L"-N", 0, true},
  };
  for (const Case& c : cases) {
    CPlcInit init;
    ASSERT_EQ(Fill(c.text, init), 0) << c.text;
    ASSERT_EQ(Elements(init).size(), 1u) << c.text;
    const CPlcInitElement& e = Elements(init)[0];
    EXPECT_TRUE(e.IsScalar());
    // A value without a repeat count is one element with a count of 1, not 0.
    EXPECT_EQ(e.GetMultiplicity().GetNumericValue(), 1u);
    const CPlcInitValue& v = e.Get();
    EXPECT_EQ(v.Type(), c.kind) << c.text;
    EXPECT_EQ(v.String(), c.stored) << c.text;
    EXPECT_EQ(v.Value().IsReal(), c.real) << c.text;
    EXPECT_EQ(static_cast<double>(v.Value()), c.number) << c.text;
  }
}

TEST(ParserInitFillerTest, ArraysWithRepeatCounts) {
  // A repeat count is stored with its element and not expanded: 3(0) is one element with count 3.
  CPlcInit init;
  ASSERT_EQ(Fill(L"[1, 2, 3(0)]", init), 0);
  ASSERT_EQ(Elements(init).size(), 3u);
  const unsigned counts[] = {1, 1, 3};
  const int values[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Elements(init)[i].GetMultiplicity().GetNumericValue(), counts[i]);
    EXPECT_EQ(static_cast<int>(Elements(init)[i].Get().Value()), values[i]);
  }
  // Counts the values after repetition, 1 + 1 + 3 = 5, whereas the element list has three entries.
  EXPECT_EQ(init.GetNumElems(), 5);

  CPlcInit symbolic;
  // A name may serve as a count, also without brackets around the value. It is kept as text, and
  // the whole initial value is then flagged as symbolic.
  ASSERT_EQ(Fill(L"N(0)", symbolic), 0);
  ASSERT_EQ(Elements(symbolic).size(), 1u);
  EXPECT_TRUE(Elements(symbolic)[0].GetMultiplicity().IsSymbolic());
  EXPECT_EQ(Elements(symbolic)[0].GetMultiplicity().GetSymbolicValue(), L"N");
  EXPECT_EQ(static_cast<int>(Elements(symbolic)[0].Get().Value()), 0);
  EXPECT_TRUE(symbolic.HasSymbolicInit());
}

TEST(ParserInitFillerTest, StructuresAndNestedValues) {
  CPlcInit init;
  // The outer parentheses make one non-scalar element with the members a and b. Each member value
  // is a CPlcInit of its own: the one for a holds two scalars, the one for b a single structure
  // element with the member c.
  ASSERT_EQ(Fill(L"(a := [1, 2], b := (c := 3))", init), 0);
  ASSERT_EQ(Elements(init).size(), 1u);
  const CPlcInitElement& e = Elements(init)[0];
  EXPECT_FALSE(e.IsScalar());
  ASSERT_EQ(e.GetCount(), 2);
  EXPECT_EQ(e.GetAt(0).Name().Get(), L"a");
  EXPECT_EQ(e.GetAt(0).Type(), INITK_SUBINIT);
  ASSERT_NE(e.GetAt(L"a").GetSubInit(), nullptr);
  EXPECT_EQ(Elements(*e.GetAt(L"a").GetSubInit()).size(), 2u);
  EXPECT_EQ(e.GetAt(1).Name().Get(), L"b");
  ASSERT_NE(e.GetAt(L"b").GetSubInit(), nullptr);
  const CPlcInitElement& inner = Elements(*e.GetAt(L"b").GetSubInit()).at(0);
  EXPECT_FALSE(inner.IsScalar());
  EXPECT_EQ(static_cast<int>(inner.GetAt(L"c").Value()), 3);

  CPlcInit array;
  // A repeat count applies to the structure as a whole, so the second element has count 2 and
  // stores its members once.
  ASSERT_EQ(Fill(L"[(a := 1), 2(a := 2, b := 'x')]", array), 0);
  ASSERT_EQ(Elements(array).size(), 2u);
  EXPECT_FALSE(Elements(array)[0].IsScalar());
  EXPECT_EQ(Elements(array)[0].GetMultiplicity().GetNumericValue(), 1u);
  EXPECT_EQ(Elements(array)[1].GetMultiplicity().GetNumericValue(), 2u);
  EXPECT_EQ(static_cast<int>(Elements(array)[1].GetAt(L"a").Value()), 2);
  EXPECT_EQ(Elements(array)[1].GetAt(L"b").String(), L"x");
}

TEST(ParserInitFillerTest, NestedArraysFillInOrder) {
  // Inner arrays are flattened into the outer list. In 2([1, 2]) the order matters, so the copies
  // are written out as 1, 2, 1, 2. In 3([4(0)]) there is a single inner element, so the counts can
  // be multiplied instead: one element 0 with count 3 * 4 = 12.
  struct Case {
    const wchar_t* text;
    std::vector<int> values;
    std::vector<unsigned> counts;
  } cases[] = {
      {L"[[1, 2], [3, 4]]", {1, 2, 3, 4}, {1, 1, 1, 1}},
      {L"[2([1, 2]), 5]", {1, 2, 1, 2, 5}, {1, 1, 1, 1, 1}},
      {L"[3([4(0)]), 7]", {0, 7}, {12, 1}},
      {L"[[1, 2], 9, [3, 4]]", {1, 2, 9, 3, 4}, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    CPlcInit init;
    ASSERT_EQ(Fill(c.text, init), 0) << c.text;
    ASSERT_EQ(Elements(init).size(), c.values.size()) << c.text;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(static_cast<int>(Elements(init)[i].Get().Value()), c.values[i]) << c.text << " " << i;
      EXPECT_EQ(Elements(init)[i].GetMultiplicity().GetNumericValue(), c.counts[i]) << c.text << " " << i;
    }
  }

  // A symbolic count cannot be expanded: the inner array stays whole.
  CPlcInit symbolic;
  ASSERT_EQ(Fill(L"[N([1, 2]), 2]", symbolic), 0);
  ASSERT_EQ(Elements(symbolic).size(), 2u);
  EXPECT_EQ(Elements(symbolic)[0].GetMultiplicity().GetSymbolicValue(), L"N");
  // The count N sits on the outer element, and the untouched pair [1, 2] hangs below it as a
  // sub-initialiser.
  ASSERT_NE(Elements(symbolic)[0].Get().GetSubInit(), nullptr);
  EXPECT_EQ(Elements(*Elements(symbolic)[0].Get().GetSubInit()).size(), 2u);
  EXPECT_EQ(static_cast<int>(Elements(symbolic)[1].Get().Value()), 2);
}

TEST(ParserInitFillerTest, BadMemberNames) {
  CPlcInit init;
  // NULL is refused as a member name in either case, as the lower-case null in the next text
  // shows.
  EXPECT_EQ(Fill(L"(NULL := 1)", init), 16387);
  CPlcInit partly;
  EXPECT_EQ(Fill(L"(a := 1, null := 2, c := 3)", partly), 16387);
  ASSERT_EQ(Elements(partly).size(), 1u);
  EXPECT_EQ(Elements(partly)[0].GetCount(), 1);  // a was filled before the failure

  // Names the declaration parser does not produce, checked all the same.
  for (const char* name : {"5x", "INT", "16#FF", "", "a b"}) {
    // Both nodes live on the stack and the structure is given just a pointer, so the value has to
    // stay alive until Accept has returned.
    CParserInitVariable one("1", CParserInitVariable::INITVAR_INT);
    CParserInitStruct s;
    s.AddMember(name, &one);
    CPlcInit target;
    CParserInitFiller filler(target);
    s.Accept(filler);
    EXPECT_TRUE(filler.HasError()) << name;
    EXPECT_EQ(filler.GetErrorCode(), 16387) << name;
  }
}

TEST(ParserInitFillerTest, MalformedLiterals) {
  // The hour 25 has the form of a time of day, so it is found when the value is converted and not
  // when the text is split. The same code must come out from a member, a nested structure and an
  // array inside a member.
  for (const wchar_t* text : {L"(a := TOD#25:00:00)", L"(a := (b := TOD#25:00:00))", L"(a := [1, TOD#25:00:00])"}) {
    CPlcInit init;
    EXPECT_EQ(Fill(text, init), 16385) << text;
  }
  CPlcInit partly;
  EXPECT_EQ(Fill(L"[1, TOD#25:00:00, 3]", partly), 16385);
  // Requires just the first element; how many more the target holds after the failure is left
  // open.
  ASSERT_GE(Elements(partly).size(), 1u);
  EXPECT_EQ(static_cast<int>(Elements(partly)[0].Get().Value()), 1);

  // A literal the reader refuses, straight from a tree.
  CParserInitVariable bad("16#G", CParserInitVariable::INITVAR_HEX);
  CPlcInit target;
  CParserInitFiller filler(target);
  bad.Accept(filler);
  EXPECT_TRUE(filler.HasError());
  EXPECT_EQ(filler.GetErrorCode(), 16385);
  // The conversion fails before anything is appended, so the target has no half-made element.
  EXPECT_TRUE(Elements(target).empty());

  // Repeat counts must be positive numbers.
  CParserInitVariable zero("0", CParserInitVariable::INITVAR_INT);
  CParserInitArray array;
  // The tree accepts this count, so the refusal has to come from the filler during the walk. The
  // node named zero is the repeated value and has nothing to do with the error.
  array.AddElement("-2", &zero);
  CPlcInit counted;
  CParserInitFiller countFiller(counted);
  array.Accept(countFiller);
  EXPECT_EQ(countFiller.GetErrorCode(), 16385);
}

TEST(ParserInitFillerTest, ErrorStopsTheWalk) {
  CParserInitVariable bad("16#G", CParserInitVariable::INITVAR_HEX);
  // On its own this literal is valid and would add one element, so an empty target proves that the
  // second Accept did nothing.
  CParserInitVariable good("7", CParserInitVariable::INITVAR_INT);
  CPlcInit target;
  CParserInitFiller filler(target);
  bad.Accept(filler);
  good.Accept(filler);  // ignored once the filler failed
  EXPECT_TRUE(Elements(target).empty());
}

TEST(ParserInitFiller, NestedRepeatCountsAreBoundedAsAWhole) {
  // Nested repeat counts multiply: each copy of an inner array holds the
  // copies of the arrays inside it. A 58-byte value once filled gigabytes.
  std::ifstream in(std::string(RK_TEST_DATA_DIR) + "/init/nested_repeats.txt", std::ios::binary);
  // The extra parentheses around the first iterator keep the compiler from reading this line as a
  // function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened gives an empty string, and without this check the test would no
  // longer be about nested counts.
  ASSERT_FALSE(bytes.empty());
  const CString text = DecodeFileText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  CString message;
  CPlcInit target;
  // Any error code will do; the point is that the value is refused instead of being expanded.
  EXPECT_NE(plc::CPPlcInitValues::ParseInitString(text.GetString(), &message, &target), 0);
}
