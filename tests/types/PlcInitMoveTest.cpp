/*
 * Checks that initial values and elements hand over or duplicate what they own when they are
 * moved, copied or stored in growing lists. The helpers build a three-member structure element
 * from a base number and check it again, so the numbers tell which element's data an object holds.
 * The tests construct and assign in both ways and then look at the source as well as the target.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "types/PlcInit.h"
#include "types/PlcInitElement.h"

namespace {

CPlcInitValue Num(int n) { return CPlcInitValue(CPLCNumericValue(n)); }

CPlcInitValue Named(const wchar_t* name, int n) {
  CPlcInitValue r = Num(n);
  r.SetName(CPlcIdent(name));
  return r;
}

// A structure element with the members a, b and c.
CPlcInitElement Members(int base) {
  CPlcInitElement element;
  element.Add(Named(L"a", base));
  element.Add(Named(L"b", base + 1));
  element.Add(Named(L"c", base + 2));
  return element;
}

void ExpectMembers(const CPlcInitElement& element, int base) {
  // A wrong count ends only this helper; the calling test goes on.
  ASSERT_EQ(element.GetCount(), 3);
  EXPECT_EQ(static_cast<int>(element.GetAt(L"a").Value()), base);
  EXPECT_EQ(static_cast<int>(element.GetAt(L"b").Value()), base + 1);
  EXPECT_EQ(static_cast<int>(element.GetAt(L"c").Value()), base + 2);
}

}  // namespace

TEST(PlcInitMoveTest, MovedValueTakesTheNestedValue) {
  CPlcInit nested;
  nested.SetScalarValue(CPLCNumericValue(7), 0);
  CPlcInitValue source;
  source.SetSubInit(nested);
  source.SetName(CPlcIdent(L"m"));
  // The address is taken before the move. Equality afterwards shows that the nested value itself
  // changed hands, whereas a deep copy would hold the same 7 at another address.
  const CPlcInit* sub = source.GetSubInit();

  CPlcInitValue moved(std::move(source));
  EXPECT_EQ(moved.GetSubInit(), sub);
  EXPECT_EQ(moved.Type(), INITK_SUBINIT);
  EXPECT_EQ(moved.Name(), L"m");
  EXPECT_EQ(source.GetSubInit(), nullptr);  // NOLINT(bugprone-use-after-move): the source's state is specified

  // Assigning replaces the target's own nested value.
  CPlcInitValue target;
  target.SetSubInit(nested);
  target = std::move(moved);
  EXPECT_EQ(target.GetSubInit(), sub);
  EXPECT_EQ(static_cast<int>(target.GetSubInit()->GetInitElements()[0].Get().Value()), 7);
}

TEST(PlcInitMoveTest, ElementCopiesAreIndependentAndMovesLeaveTheSourceEmpty) {
  CPlcInitElement original = Members(1);
  CPlcInitElement copy(original);
  // The original has 2 in b, so storage shared with the copy would show up there as 20.
  copy.SetAt(CPlcIdent(L"b"), Num(20));
  ExpectMembers(original, 1);
  EXPECT_EQ(static_cast<int>(copy.GetAt(L"b").Value()), 20);

  CPlcInitElement assigned = Members(5);
  // The target starts with 5, 6, 7 and must end with 1, 2, 3, so members left over from before
  // would be noticed.
  assigned = original;
  ExpectMembers(assigned, 1);

  CPlcInitElement moved(std::move(copy));
  EXPECT_EQ(moved.GetCount(), 3);
  EXPECT_EQ(static_cast<int>(moved.GetAt(L"b").Value()), 20);
  EXPECT_EQ(copy.GetCount(), 0);  // NOLINT(bugprone-use-after-move): the source's state is specified

  // A scalar element made of one value drops the member name, as Set does.
  const CPlcInitElement scalar(Named(L"x", 3));
  EXPECT_TRUE(scalar.IsScalar());
  EXPECT_EQ(scalar.GetCount(), 1);
  EXPECT_TRUE(scalar.Get().Name().IsEmpty());
  EXPECT_EQ(static_cast<int>(scalar.Get().Value()), 3);
}

TEST(PlcInitMoveTest, GrowingListsKeepEveryValue) {
  std::vector<CPlcInitElement> elements;
  // Nothing is reserved, so the growing vector relocates elements it already holds; element 3 must
  // still give 30, 31, 32.
  for (int i = 0; i < 40; ++i) elements.push_back(Members(10 * i));
  for (int i = 0; i < 40; ++i) ExpectMembers(elements[static_cast<std::size_t>(i)], 10 * i);

  // An initial value reads its elements by single index across the list.
  CPlcInit init;
  for (int i = 0; i < 5; ++i) init.SetScalarValue(CPLCNumericValue(i * 3), i);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<int>(init[i].Get().Value()), i * 3);
  EXPECT_EQ(static_cast<int>(init[2].Get().Value()), 6);
  EXPECT_EQ(static_cast<int>(init[3].Get().Value()), 9);
}
