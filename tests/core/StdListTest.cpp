/*
 * Checks the list class for the behaviour its callers rely on: positions are iterators, the end
 * iterator stands for no position, and taking from an empty list throws. Adding another list
 * copies its elements, so the source can be added again or can be the list itself.
 */
#include <gtest/gtest.h>

#include <exception>

#include "core/StdList.h"
#include "platform/CString.h"

TEST(StdList, HeadTailAndIteration) {
  CStdList<int> list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetTailPosition(), list.end());
  list.AddTail(2);
  list.AddTail(3);
  list.AddHead(1);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetSize(), 3);
  EXPECT_EQ(list.GetHead(), 1);
  EXPECT_EQ(list.GetTail(), 3);
  EXPECT_EQ(*list.GetTailPosition(), 3);

  auto it = list.GetHeadPosition();
  // GetNext returns the element at the position and then moves the position on, so after two calls
  // it stands on the third element, 3.
  EXPECT_EQ(list.GetNext(it), 1);
  EXPECT_EQ(list.GetNext(it), 2);
  list.SetAt(it, 30);
  EXPECT_EQ(list.GetAt(it), 30);
  EXPECT_EQ(list.GetNext(it), 30);
  EXPECT_EQ(it, list.end());
  EXPECT_THROW(list.GetNext(it), std::exception);
}

TEST(StdList, FindAndIndex) {
  CStdList<CString> list;
  list.AddTail(L"a");
  list.AddTail(L"b");
  list.AddTail(L"b");
  EXPECT_EQ(*list.FindIndex(1), L"b");
  EXPECT_EQ(list.FindIndex(3), list.end());  // index at the count
  EXPECT_EQ(std::distance(list.begin(), list.FindIt(L"b")), 1);
  EXPECT_EQ(list.FindIt(L"z"), list.end());
  CStdList<CString>::iterator where;
  EXPECT_TRUE(list.Find(L"a", &where));
  EXPECT_EQ(where, list.begin());
  // A failed search overwrites the position with end(), so the earlier hit does not survive.
  EXPECT_FALSE(list.Find(L"z", &where));
  EXPECT_EQ(where, list.end());
  EXPECT_TRUE(list.Find(L"b"));
}

TEST(StdList, AddListsAndRemove) {
  CStdList<int> list, other;
  list.AddTail(3);
  other.AddTail(1);
  other.AddTail(2);
  list.AddHead(&other);
  list.AddTail(&other);
  EXPECT_EQ(static_cast<const std::list<int>&>(list), (std::list<int>{1, 2, 3, 1, 2}));
  list.AddTail(&list);  // a list may be added to itself
  EXPECT_EQ(list.GetCount(), 10);

  EXPECT_EQ(list.RemoveHead(), 1);
  EXPECT_EQ(list.RemoveTail(), 2);
  // The ten elements were 1 2 3 1 2 1 2 3 1 2; with both ends gone 2 leads, and removing it brings
  // up 3.
  list.RemoveAt(list.GetHeadPosition());
  EXPECT_EQ(list.GetHead(), 3);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
}

TEST(StdList, EmptyListThrowsOnRemoveAndHead) {
  CStdList<int> list;
  EXPECT_THROW(list.RemoveHead(), std::exception);
  EXPECT_THROW(list.RemoveTail(), std::exception);
  EXPECT_THROW(list.GetHead(), std::exception);
  EXPECT_THROW(list.GetTail(), std::exception);
}

TEST(StdVector, BehavesAsTheStandardVector) {
  CStdVector<int> v(3, 7);
  v.push_back(8);
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(v.back(), 8);
  CStdVector<int> copy = v;
  EXPECT_EQ(copy, v);
}
