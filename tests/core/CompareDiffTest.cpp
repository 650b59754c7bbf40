/*
 * Exercises the records that hold the differences between two sides: an item pairs two pointers or
 * two numbers and carries lists of changed fields and of nested items. The kind given to the
 * constructor decides which getters fit, and a mismatch is reported as a program error while the
 * value is still returned. ProgramErrorCapture counts these reports, so the expected counts depend
 * on the order of the calls. The remaining tests cover how lists are handed over, how trees are
 * copied and how single values compare.
 */
#include <gtest/gtest.h>

#include "PlcObjectTestSupport.h"
#include "core/CompareDiff.h"
#include "platform/ProgramError.h"

using rktest::TestObject;

TEST(CompareDiff, DiffStatusOfTheFourPairs) {
  TestObject a(L"A"), b(L"B");
  // The typed pointer selects the constructor for objects; a bare nullptr would not say which
  // pointer overload is meant.
  const CPlcObject* none = nullptr;
  EXPECT_EQ(CCompareDiffItem(none, &b, DIFF_OBJECT).GetDiffStatus(), COMPARE_ONLY_SECOND);
  EXPECT_EQ(CCompareDiffItem(&a, none, DIFF_OBJECT).GetDiffStatus(), COMPARE_ONLY_FIRST);
  EXPECT_EQ(CCompareDiffItem(&a, &b, DIFF_OBJECT).GetDiffStatus(), COMPARE_BOTH);
  // With both sides missing, the missing first side decides.
  EXPECT_EQ(CCompareDiffItem(none, none, DIFF_OBJECT).GetDiffStatus(), COMPARE_ONLY_SECOND);
  // Network numbers: 0 counts as missing.
  EXPECT_EQ(CCompareDiffItem(0, 4, DIFF_NETWORK).GetDiffStatus(), COMPARE_ONLY_SECOND);
  EXPECT_EQ(CCompareDiffItem(3, 4, DIFF_NETWORK).GetDiffStatus(), COMPARE_BOTH);
}

TEST(CompareDiff, TypeChecksReportAndKeepTheItems) {
  ProgramErrorCapture capture;
  CCompareDiffItem ids(5, 6, DIFF_OBJECT);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Records()[0].file, "CompareDiffItem");
  EXPECT_EQ(ids.GetID1(), 5);  // a pointer-type record: reported again
  EXPECT_EQ(ids.GetID2(), 6);
  // One report from the constructor and one from each of the two getters.
  EXPECT_EQ(capture.Count(), 3u);

  capture.Clear();
  CCompareDiffItem network(7, 8, DIFF_NETWORK);
  EXPECT_EQ(capture.Count(), 0u);
  EXPECT_FALSE(network.IsValidPtr());
  EXPECT_EQ(network.GetID1(), 7);
  EXPECT_EQ(capture.Count(), 0u);
  // The number comes back dressed as an address. It may be compared but not dereferenced.
  EXPECT_EQ(network.GetPlcObject1(), reinterpret_cast<const CPlcObject*>(std::intptr_t{7}));
  EXPECT_EQ(network.GetObject2(), reinterpret_cast<const void*>(std::intptr_t{8}));
  EXPECT_EQ(capture.Count(), 2u);

  capture.Clear();
  int resource = 0;
  // The address of a plain int is enough, because the item only stores and returns it.
  CCompareDiffItem other(static_cast<const void*>(&resource), nullptr, DIFF_RESOURCE);
  EXPECT_TRUE(other.IsValidPtr());
  EXPECT_EQ(other.GetObject1(), &resource);
  EXPECT_EQ(capture.Count(), 0u);
  other.GetPlcObject1();  // not an object record
  EXPECT_EQ(capture.Count(), 1u);
  CCompareDiffItem wrong(static_cast<const void*>(&resource), nullptr, DIFF_NETWORK);
  // No Clear() came in between: one report is from the getter above, the second from pairing a
  // pointer with a numeric kind.
  EXPECT_EQ(capture.Count(), 2u);
}

TEST(CompareDiff, ListConstructorsTakeOverTheContents) {
  TestObject a(L"A"), b(L"B");
  std::list<CCompareDiffField> fields;
  fields.emplace_back(CCompareValue(L"x"), CCompareValue(L"y"), L"descr");
  fields.emplace_back(CCompareValue(true), CCompareValue(false), L"readonly_");
  fields.emplace_back(CCompareValue(2u), CCompareValue(8u), L"objType");
  std::list<CCompareDiffItem> subItems;
  subItems.emplace_back(&a, static_cast<const CPlcObject*>(nullptr), DIFF_OBJECT);

  // The constructor empties the lists it is given, so a caller that still needs the contents must
  // copy them first.
  CCompareDiffItem item(&a, &b, DIFF_OBJECT, fields, subItems);
  EXPECT_TRUE(fields.empty());
  EXPECT_TRUE(subItems.empty());
  ASSERT_EQ(item.GetFields().size(), 3u);
  EXPECT_EQ(item.GetFields().front().GetKey(), L"descr");
  EXPECT_EQ(item.GetFields().back().GetKey(), L"objType");
  EXPECT_EQ(item.GetSubItems().size(), 1u);
}

TEST(CompareDiff, CopiesAreIndependentTrees) {
  TestObject a(L"A"), b(L"B");
  std::list<CCompareDiffField> innerFields;
  innerFields.emplace_back(CCompareValue(1), CCompareValue(2), L"offs");
  std::list<CCompareDiffItem> none;
  std::list<CCompareDiffItem> subs;
  subs.emplace_back(3, 4, DIFF_NETWORK, innerFields, none);
  std::list<CCompareDiffField> fields;
  fields.emplace_back(CCompareValue(L"p"), CCompareValue(L"q"), L"name_");
  CCompareDiffItem source(&a, &b, DIFF_OBJECT, fields, subs);

  CCompareDiffItem copy(source);
  // The nested list is cleared first, while front() still has an element to refer to.
  copy.AccessSubItems().front().AccessFields().clear();
  copy.AccessFields().clear();
  copy.AccessSubItems().clear();
  // Fatal, since calling front() on an empty list is undefined behaviour.
  ASSERT_EQ(source.GetFields().size(), 1u);
  ASSERT_EQ(source.GetSubItems().size(), 1u);
  EXPECT_EQ(source.GetSubItems().front().GetFields().size(), 1u);

  // Starts with the sides swapped, so finding &a on the first side later proves that the
  // assignment replaced the pointers too.
  CCompareDiffItem assigned(&b, &a, DIFF_OBJECT);
  assigned = source;
  assigned.AccessSubItems().front().AccessFields().clear();
  EXPECT_EQ(source.GetSubItems().front().GetFields().size(), 1u);
  EXPECT_EQ(assigned.GetPlcObject1(), &a);

  CCompareDiffItem moved(std::move(assigned));
  EXPECT_EQ(moved.GetSubItems().size(), 1u);
}

TEST(CompareDiff, ValueKindsAndTexts) {
  EXPECT_EQ(CCompareValue(L"t").GetKind(), CCompareValue::Text);
  EXPECT_EQ(CCompareValue(true).GetKind(), CCompareValue::Bool);
  EXPECT_EQ(CCompareValue(5u).GetKind(), CCompareValue::UInt);
  EXPECT_EQ(CCompareValue(std::int16_t{-3}).GetKind(), CCompareValue::Int16);
  EXPECT_EQ(CCompareValue(-7).GetKind(), CCompareValue::Int);
  EXPECT_TRUE(CCompareValue().IsEmpty());
  EXPECT_EQ(CCompareValue(true).ToString(), L"true");
  // The value is above the signed 32-bit maximum of 2147483647; formatted as signed it would read
  // -294967296.
  EXPECT_EQ(CCompareValue(4000000000u).ToString(), L"4000000000");
  EXPECT_EQ(CCompareValue(std::int16_t{-3}).ToString(), L"-3");
  EXPECT_EQ(CCompareValue(std::int16_t{-3}).GetInt(), -3);
  EXPECT_EQ(CCompareValue(L"x").GetUInt(), 0u);  // another kind gives the neutral value
  EXPECT_EQ(CCompareValue(1), CCompareValue(1));
  // The kind takes part in equality, so a signed 1 and an unsigned 1 differ.
  EXPECT_NE(CCompareValue(1), CCompareValue(1u));
  // Texts are compared with regard to case.
  EXPECT_NE(CCompareValue(L"a"), CCompareValue(L"A"));
}
