// Resources: dynamic task types and their limits, system events, the
// resource compare, copies of the task list; application data-block records.

#include <gtest/gtest.h>

#include <list>

#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"

namespace {

// The four records exist from construction, in a fixed order, all with limits that mean "none".
// Two lookups are used on them: the enabled flag is asked for by name, the constraints by task
// type.
TEST(PlcResource, DynamicTaskTypesOfANewResource) {
  CPlcResource res;
  const auto& types = res.GetDynamicTaskTypes();
  // Fatal on purpose: the lines below index records 0 to 3, which a shorter list would not have.
  ASSERT_EQ(types.size(), 4u);
  EXPECT_STREQ(types[0].name, L"Cyclic");
  EXPECT_EQ(types[0].type, TASK_CYCLIC);
  EXPECT_STREQ(types[1].name, L"Freerun");
  EXPECT_EQ(types[1].type, TASK_BACKGROUND);
  EXPECT_STREQ(types[2].name, L"System event");
  EXPECT_EQ(types[2].type, TASK_SYSEVENT);
  EXPECT_STREQ(types[3].name, L"Event");
  EXPECT_EQ(types[3].type, TASK_EVENT);
  EXPECT_FALSE(res.IsDynamicTaskTypeEnabled(L"Cyclic"));
  // Both spellings answer false here because nothing is enabled yet; that the name match is exact
  // shows only once a type has been switched on, as in the next test.
  EXPECT_FALSE(res.IsDynamicTaskTypeEnabled(L"cyclic"));
  const CPlcTaskConstraints* cyclic = res.GetDynamicTaskTypeConstraints(TASK_CYCLIC);
  ASSERT_NE(cyclic, nullptr);
  EXPECT_EQ(cyclic->minPeriod, -1);
  EXPECT_EQ(cyclic->maxOSPriority, -1);
  EXPECT_TRUE(cyclic->validPeriods.empty());
  // A type without a record gives null, not an empty set of limits, so a caller that may hold
  // TASK_NONE has to check before it dereferences.
  EXPECT_EQ(res.GetDynamicTaskTypeConstraints(TASK_NONE), nullptr);
}

TEST(PlcResource, EnablingIsExactAndDisablingKeepsTheLimits) {
  CPlcResource res;
  CPlcTaskConstraints limits;
  limits.minPeriod = 100;
  limits.validPeriods = {100, 200};
  res.SetDynamicTaskTypeEnabled(L"event", true, &limits);  // wrong case: no record
  EXPECT_FALSE(res.IsDynamicTaskTypeEnabled(L"Event"));
  EXPECT_EQ(res.GetDynamicTaskTypeConstraints(TASK_EVENT)->minPeriod, -1);

  res.SetDynamicTaskTypeEnabled(L"Event", true, &limits);
  EXPECT_TRUE(res.IsDynamicTaskTypeEnabled(L"Event"));
  // Null constraints mean "leave the stored limits alone", not "clear them". The limits of 100 and
  // {100, 200} therefore survive a round of disabling and enabling.
  res.SetDynamicTaskTypeEnabled(L"Event", false, nullptr);
  EXPECT_FALSE(res.IsDynamicTaskTypeEnabled(L"Event"));
  const CPlcTaskConstraints* kept = res.GetDynamicTaskTypeConstraints(TASK_EVENT);
  EXPECT_EQ(kept->minPeriod, 100);
  EXPECT_EQ(kept->validPeriods, (CStdVector<int>{100, 200}));
  // Enabling without constraints keeps them too.
  res.SetDynamicTaskTypeEnabled(L"Event", true, nullptr);
  EXPECT_EQ(res.GetDynamicTaskTypeConstraints(TASK_EVENT)->minPeriod, 100);
  EXPECT_FALSE(res.IsDynamicTaskTypeEnabled(L"No such type"));
}

TEST(PlcResource, DynamicTaskTakesItsLimitsFromTheResource) {
  CPlcResource res;
  CPlcTaskConstraints limits;
  limits.maxPeriod = 9000;
  res.SetDynamicTaskTypeEnabled(L"Freerun", true, &limits);
  CPlcTask task(true);
  task.SetTaskType(TASK_BACKGROUND);
  // The task does not look up its limits itself: the caller fetches them by the task's type and
  // hands them over. The type must be set first, since a new task is TASK_NONE and would get null
  // here.
  task.SetConstraints(res.GetDynamicTaskTypeConstraints(task.GetTaskType()));
  EXPECT_EQ(task.GetMaxPeriod(), 9000);
}

TEST(PlcResource, SystemEventsKeepTheLastNumberPerExactName) {
  CPlcResource res;
  res.AddSystemEvent(L"PowerUp", 1);
  // The second call with the same name replaces 1 by 5, while "powerup" is a key of its own. Three
  // calls thus leave two entries.
  res.AddSystemEvent(L"PowerUp", 5);
  res.AddSystemEvent(L"powerup", 2);
  const auto& events = res.GetSystemEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.at(CString(L"PowerUp")), 5);
  EXPECT_EQ(events.at(CString(L"powerup")), 2);
}

TEST(PlcResource, CompareNamesOnly) {
  CPlcResource a;
  CPlcResource b;
  a.SetTargetName(L"T1");
  b.SetTargetName(L"T1");
  auto* task = new CPlcTask(true);
  task->SetName(L"Only in a");
  a.GetTasksList().AddTail(task);
  a.AddSystemEvent(L"E", 1);
  // Up to here the resources differ in a task, a system event and the hide flag, yet the compare
  // returns 0: none of these enters it.
  a.SetHideTaks(true);
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.CompareResource(b, COMPARE_FLAT, items), 0);
  EXPECT_TRUE(items.empty());

  b.SetTargetName(L"t1");
  b.SetProcessorName(L"ARM");
  // The return value counts differing fields, not items: target name and processor name make 2,
  // gathered in one item. "T1" against "t1" counts, so target names compare with regard to case.
  EXPECT_EQ(a.CompareResource(b, COMPARE_FLAT, items), 2);
  ASSERT_EQ(items.size(), 1u);
  const CCompareDiffItem& item = items.front();
  EXPECT_EQ(item.GetType(), DIFF_RESOURCE);
  EXPECT_EQ(item.GetObject1(), &a);
  EXPECT_EQ(item.GetObject2(), &b);
  EXPECT_TRUE(item.GetSubItems().empty());
  ASSERT_EQ(item.GetFields().size(), 2u);
  EXPECT_EQ(item.GetFields().front().GetKey(), CString(L"name_"));
  EXPECT_EQ(item.GetFields().front().GetFirst().GetText(), CString(L"T1"));
  EXPECT_EQ(item.GetFields().front().GetSecond().GetText(), CString(L"t1"));
  EXPECT_EQ(item.GetFields().back().GetKey(), CString(L"procName_"));
  EXPECT_EQ(item.GetFields().back().GetSecond().GetText(), CString(L"ARM"));
}

TEST(PlcResource, CopiesViewTheTasksAndMovesTakeThemOver) {
  CPlcResource res;
  res.SetHideTaks(true);
  auto* task = new CPlcTask(true);
  task->SetName(L"T");
  res.GetTasksList().AddTail(task);
  {
    // The inner block makes both copies die before the task is used again. Their lists hold the
    // same task pointer without owning it; if they did own it, their destructors would delete it
    // and the check after the block would read freed memory.
    CPlcResource copy(res);
    EXPECT_TRUE(copy.GetTasksList().IsTmpList());
    EXPECT_EQ(copy.GetTasksList().GetHead(), task);
    EXPECT_TRUE(copy.GetHideTaks());
    CPlcResource assigned;
    assigned = res;
    EXPECT_EQ(assigned.GetTasksList().GetHead(), task);
  }
  // The copies are gone and the task still belongs to the resource.
  EXPECT_EQ(task->GetParentList(), &res.GetTasksList());

  CPlcResource moved(std::move(res));
  EXPECT_FALSE(moved.GetTasksList().IsTmpList());
  EXPECT_EQ(moved.GetTasksList().GetHead(), task);
  // A move hands over ownership, so the task's back pointer must follow to the new list. Left as
  // it was, it would point at the list of the emptied resource. Move assignment below has to do
  // the same.
  EXPECT_EQ(task->GetParentList(), &moved.GetTasksList());
  CPlcResource target;
  target = std::move(moved);
  EXPECT_EQ(task->GetParentList(), &target.GetTasksList());
}

TEST(PlcApplicationDB, NewRecordAndCopies) {
  CPlcApplicationDB db;
  // Word 0 starts at -1 and the others at 0, so a new record is not simply zero-filled.
  EXPECT_EQ(db.GetWord(0), -1);
  for (int i = 1; i < CPlcApplicationDB::WORDS; ++i) EXPECT_EQ(db.GetWord(i), 0);
  db.SetWord(4, 77);
  db.SetWord(5, 1);  // outside: ignored
  CPlcApplicationDB copy;
  copy = db;
  EXPECT_EQ(copy.GetWord(4), 77);
  EXPECT_TRUE(copy == db);
  CPlcApplicationDB moved;
  moved = std::move(copy);
  // The two words checked after the move are the ones that are not 0, so a target left zero-filled
  // would fail on both.
  EXPECT_EQ(moved.GetWord(0), -1);
  EXPECT_EQ(moved.GetWord(4), 77);
}

}  // namespace
