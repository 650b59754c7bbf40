#include <gtest/gtest.h>

#include <vector>

#include "core/PlcObjList.h"
#include "platform/ProgramError.h"

namespace {

// An object that notes its number when it is destroyed, and how many objects
// the list it watches held at that moment.
class Recorder : public CPlcObject {
 public:
  struct Log {
    std::vector<int> order;
    std::vector<int> seenCounts;
  };
  Recorder(int number, Log* log, const CPlcObjList* watched) : m_number(number), m_log(log), m_watched(watched) {
    SetObjectType(PLCOBJ_VAR);
    SetName(L"r");
  }
  ~Recorder() override {
    m_log->order.push_back(m_number);
    m_log->seenCounts.push_back(m_watched->GetCount());
  }
  CPlcObject* CreateCopy() const override { return new Recorder(m_number, m_log, m_watched); }

 private:
  int m_number;
  Log* m_log;
  const CPlcObjList* m_watched;
};

std::vector<int> Upto(int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(i);
  return numbers;
}

// Lengths around the points where emptying a list changes its way of walking.
const int kLengths[] = {0, 1, 16, 17, 63, 64, 65, 130, 1000};

}  // namespace

TEST(PlcObjListEmptying, ResetDeletesEveryObjectOnceInListOrder) {
  ProgramErrorCapture capture;
  for (int count : kLengths) {
    Recorder::Log log;
    {
      CPlcObjList list(false, L"own");
      for (int i = 0; i < count; ++i) ASSERT_TRUE(list.AddTail(new Recorder(i, &log, &list)));
      list.Reset();
      EXPECT_EQ(log.order, Upto(count)) << count;
      // The list is empty before the first object goes.
      EXPECT_EQ(log.seenCounts, std::vector<int>(count, 0)) << count;
      EXPECT_TRUE(list.IsEmpty());
      // And takes objects again.
      ASSERT_TRUE(list.AddTail(new Recorder(-1, &log, &list)));
      EXPECT_EQ(list.GetCount(), 1);
    }
    ASSERT_FALSE(log.order.empty());
    EXPECT_EQ(log.order.back(), -1) << count;
    EXPECT_EQ(log.order.size(), static_cast<std::size_t>(count) + 1);
  }
  EXPECT_EQ(capture.Count(), 0u);
}

TEST(PlcObjListEmptying, RemoveAllElementsKeepsTheObjectsFreeForAnotherOwner) {
  ProgramErrorCapture capture;
  for (int count : kLengths) {
    Recorder::Log log;
    CPlcObjList list(false, L"own");
    std::vector<CPlcObject*> objects;
    for (int i = 0; i < count; ++i) {
      objects.push_back(new Recorder(i, &log, &list));
      ASSERT_TRUE(list.AddTail(objects.back()));
    }
    list.RemoveAllElements();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(log.order.empty()) << count;
    CPlcObjList other(false, L"other");
    for (CPlcObject* obj : objects) {
      EXPECT_EQ(obj->GetParentList(), nullptr);
      EXPECT_TRUE(other.AddTail(obj));
    }
    other.Reset();
    EXPECT_EQ(log.order, Upto(count)) << count;
  }
  EXPECT_EQ(capture.Count(), 0u);
}
