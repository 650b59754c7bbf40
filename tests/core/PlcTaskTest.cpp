// Tasks: periods and their default, program names, dynamic settings and
// constraints, what copies and assignments carry, and the task compare.

#include <gtest/gtest.h>

#include <list>

#include "core/PlcTask.h"
#include "core/RKPlcCmpApp.h"
#include "types/PlcVar.h"

namespace {

// The single limits all differ from each other and from -1, so a getter that returns the wrong
// field or an unset default fails the test that uses them.
CPlcTaskConstraints SampleConstraints() {
  CPlcTaskConstraints c;
  c.minPeriod = 1000;
  c.maxPeriod = 50000;
  c.validPeriods = {1000, 2000, 5000};
  c.multipleOfTask = 2;
  c.greaterThanTask = 3;
  c.lessThanTask = 4;
  c.minOSPriority = 10;
  c.maxOSPriority = 80;
  return c;
}

// A limit of -1 and an empty period list stand for "no limit". A new task and a task whose
// constraints were reset with null must both look like this.
void ExpectNoLimits(const CPlcTask& task) {
  EXPECT_EQ(task.GetMinPeriod(), -1);
  EXPECT_EQ(task.GetMaxPeriod(), -1);
  EXPECT_TRUE(task.GetValidPeriods().empty());
  EXPECT_EQ(task.GetMultipleOfTask(), -1);
  EXPECT_EQ(task.GetGreaterThanTask(), -1);
  EXPECT_EQ(task.GetLessThanTask(), -1);
  EXPECT_EQ(task.GetMinOSPriority(), -1);
  EXPECT_EQ(task.GetMaxOSPriority(), -1);
}

// The keys of the compare fields, in order, joined by blanks.
CString Keys(const std::list<CCompareDiffField>& fields) {
  CString text;
  for (const CCompareDiffField& f : fields) {
    // The blank goes in front of each key but the first, so the text has no blank at either end
    // and can be compared with a plain literal.
    if (!text.IsEmpty()) text += L" ";
    text += f.GetKey();
  }
  return text;
}

TEST(PlcTask, NewTaskValues) {
  // The constructor argument decides how the init variable list behaves: true makes it a reference
  // list that does not own its variables, false an owning one. The image variable list owns its
  // variables even with true.
  CPlcTask task(true);
  EXPECT_EQ(task.GetObjectType(), PLCOBJ_TASK);
  EXPECT_EQ(task.GetID(), CPlcTask::INVALID_TASK_ID);
  EXPECT_EQ(task.GetTaskType(), TASK_NONE);
  EXPECT_EQ(task.GetPeriod(), 0u);
  EXPECT_FALSE(task.IsDynamic());
  EXPECT_FALSE(task.GetPeriodSettable());
  EXPECT_TRUE(task.GetHasImage());
  // The start value of a host limit is the largest signed 32-bit number, not the -1 that the
  // constraints use.
  EXPECT_EQ(task.GetHostLimit(0), 0x7FFFFFFF);
  EXPECT_EQ(task.GetHostLimit(4), 0x7FFFFFFF);
  EXPECT_EQ(task.GetTaskVar().GetType().GetType(), TYVAR_DWORD);
  EXPECT_TRUE(task.GetInitVars().IsTmpList());
  EXPECT_EQ(task.GetInitVars().GetListName(), CString(L"Task init vars"));
  EXPECT_FALSE(task.GetImageVars().IsTmpList());
  EXPECT_EQ(task.GetImageVars().GetListName(), CString(L"Task image vars"));
  EXPECT_FALSE(CPlcTask(false).GetInitVars().IsTmpList());
  ExpectNoLimits(task);
}

TEST(PlcTask, DefaultPeriod) {
  CPlcTask task(true);
  task.SetDefaultPeriod(10000);
  // No period has been stored yet, so GetPeriod falls back to the default.
  EXPECT_EQ(task.GetPeriod(), 10000u);
  EXPECT_TRUE(task.HasDefaultPeriod());
  task.SetPeriod(10000);
  EXPECT_EQ(task.GetPeriod(), 10000u);
  // HasDefaultPeriod goes by the value: storing 10000 explicitly still counts as the default. It
  // cannot tell whether a period was ever set; the compare can, because it looks at the stored
  // value.
  EXPECT_TRUE(task.HasDefaultPeriod());
  task.SetPeriod(2500);
  EXPECT_EQ(task.GetPeriod(), 2500u);
  EXPECT_FALSE(task.HasDefaultPeriod());
}

TEST(PlcTask, ProgramNameOutsideTheListIsEmpty) {
  CPlcTask task(true);
  task.AccessProgramNames().push_back(CPlcIdent(L"Main"));
  task.AccessProgramNames().push_back(CPlcIdent(L"Aux"));
  EXPECT_EQ(task.GetPrgName(1).Get(), CString(L"Aux"));
  // With two names the valid indexes are 0 and 1. One below and one above give an empty identifier
  // instead of reading outside the list.
  EXPECT_TRUE(task.GetPrgName(-1).IsEmpty());
  EXPECT_TRUE(task.GetPrgName(2).IsEmpty());
}

TEST(PlcTask, DynamicMakesThePeriodSettable) {
  CPlcTask task(true);
  task.SetDynamic(true);
  EXPECT_TRUE(task.GetPeriodSettable());
  task.SetDynamic(false);
  EXPECT_FALSE(task.IsDynamic());
  // The effect runs one way: switching dynamic on makes the period settable, switching it off does
  // not take that back.
  EXPECT_TRUE(task.GetPeriodSettable());
}

TEST(PlcTask, ConstraintsAndNull) {
  CPlcTask task(true);
  const CPlcTaskConstraints c = SampleConstraints();
  task.SetConstraints(&c);
  EXPECT_EQ(task.GetMinPeriod(), 1000);
  EXPECT_EQ(task.GetMaxPeriod(), 50000);
  EXPECT_EQ(task.GetValidPeriods(), (CStdVector<int>{1000, 2000, 5000}));
  EXPECT_EQ(task.GetMultipleOfTask(), 2);
  EXPECT_EQ(task.GetGreaterThanTask(), 3);
  EXPECT_EQ(task.GetLessThanTask(), 4);
  EXPECT_EQ(task.GetMinOSPriority(), 10);
  EXPECT_EQ(task.GetMaxOSPriority(), 80);
  // Null resets all limits here. That is the opposite of the resource's SetDynamicTaskTypeEnabled,
  // where null keeps what is stored.
  task.SetConstraints(nullptr);
  ExpectNoLimits(task);
}

TEST(PlcTask, CreateCopyAssignsSchedulingButNotVariables) {
  CPlcTask task(false);
  task.SetName(L"Fast");
  task.SetID(7);
  task.SetPeriod(500);
  task.SetOSPriority(42);
  task.SetTaskType(TASK_CYCLIC);
  // This flag, the host limit and the control block offset get values other than their defaults,
  // so that finding the defaults in the copy proves they were not carried over.
  task.SetHostFlag1(true);
  task.SetHostLimit(2, 99);
  task.SetTCBDataOffset(CPlcAddrOffset(64));
  task.SetEventVarPtrVarOffset(CPlcAddrOffset(32));
  task.SetApplicationEventVarName(CPlcIdent(L"evt"));
  task.AccessProgramNames().push_back(CPlcIdent(L"Main"));
  auto* var = new CPlcVar();
  var->SetName(L"v");
  task.AddToInitVars(var);  // owned: the list is not a reference list

  // The caller owns the copy, hence the unique_ptr. CreateCopy returns a more general type, so the
  // cast back to CPlcTask is needed to read the task's own values.
  std::unique_ptr<CPlcTask> copy(static_cast<CPlcTask*>(task.CreateCopy()));
  EXPECT_EQ(copy->GetName().Get(), CString(L"Fast"));
  EXPECT_EQ(copy->GetID(), 7);
  EXPECT_EQ(copy->GetPeriod(), 500u);
  EXPECT_EQ(copy->GetOSPriority(), 42);
  EXPECT_EQ(copy->GetTaskType(), TASK_CYCLIC);
  EXPECT_EQ(copy->GetEventVarPtrVarOffset(), CPlcAddrOffset(32));
  EXPECT_EQ(copy->GetApplicationEventVarName().Get(), CString(L"evt"));
  ASSERT_EQ(copy->GetProgramNames().size(), 1u);
  EXPECT_EQ(copy->GetPrgName(0).Get(), CString(L"Main"));
  // Not assigned: init variables, first host flag, host limits, control block offsets.
  EXPECT_TRUE(copy->GetInitVars().IsEmpty());
  EXPECT_FALSE(copy->GetHostFlag1());
  EXPECT_EQ(copy->GetHostLimit(2), 0x7FFFFFFF);
  // The source holds 64, and the copy starts at 0 again. The event variable offset, by contrast,
  // is carried over as 32.
  EXPECT_EQ(copy->GetTCBDataOffset(), CPlcAddrOffset(0));
}

// The copy constructor goes further than CreateCopy: host flag, host limits and control block
// offsets come along, and the variable lists show the source's variables instead of staying empty.
TEST(PlcTask, CopyConstructorViewsTheVariablesAndCopiesEverything) {
  CPlcTask task(false);
  task.SetHostFlag1(true);
  task.SetHostLimit(0, 5);
  task.SetPOUCBDataOffset(CPlcAddrOffset(12));
  auto* var = new CPlcVar();
  var->SetName(L"v");
  task.AddToInitVars(var);
  auto* image = new CPlcVar();
  image->SetName(L"img");
  task.AccessImageVars().AddTail(image);
  {
    CPlcTask copy(task);
    EXPECT_TRUE(copy.GetInitVars().IsTmpList());
    EXPECT_TRUE(copy.GetImageVars().IsTmpList());
    // A view does not take over the list name: the source's list is called "Task init vars", the
    // copy's has no name.
    EXPECT_TRUE(copy.GetInitVars().GetListName().IsEmpty());
    // The pointers are the same, so nothing is cloned. The variables must outlive the copy, and a
    // change made through it shows in the source.
    EXPECT_EQ(copy.GetInitVars().GetHead(), var);
    EXPECT_EQ(copy.GetImageVars().GetHead(), image);
    EXPECT_TRUE(copy.GetHostFlag1());
    EXPECT_EQ(copy.GetHostLimit(0), 5);
    EXPECT_EQ(copy.GetPOUCBDataOffset(), CPlcAddrOffset(12));
  }
  // The copy is gone; the variables still belong to the task.
  EXPECT_EQ(task.GetInitVars().GetHead()->GetName().Get(), CString(L"v"));
  EXPECT_EQ(task.GetImageVars().GetHead()->GetName().Get(), CString(L"img"));
}

TEST(PlcTask, CompareFieldsInOrder) {
  CPlcTask a(true);
  CPlcTask b(true);
  a.SetName(L"T");
  b.SetName(L"T");
  a.SetID(1);
  b.SetID(2);
  a.SetTaskType(TASK_CYCLIC);
  b.SetTaskType(TASK_EVENT);
  a.SetDefaultPeriod(10000);
  b.SetDefaultPeriod(10000);
  b.SetPeriod(10000);  // same GetPeriod, different stored period
  b.SetHasImage(false);
  // The same two programs in another order count as a difference, since the names compare position
  // by position.
  a.AccessProgramNames() = {CPlcIdent(L"P1"), CPlcIdent(L"P2")};
  b.AccessProgramNames() = {CPlcIdent(L"P2"), CPlcIdent(L"P1")};
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 5);
  EXPECT_EQ(Keys(fields), CString(L"taskID_ m_taskType period_ hasImg prgNames"));
  EXPECT_TRUE(items.empty());
  // The names go into the record as one text with a comma after each, the last included.
  EXPECT_EQ(fields.back().GetFirst().GetText(), CString(L"P1,P2,"));
  EXPECT_EQ(fields.back().GetSecond().GetText(), CString(L"P2,P1,"));
  // The period is the third key in the list above, two steps from the beginning. Its values are
  // the stored periods: a never set one and so shows 0, although its GetPeriod returns 10000.
  const CCompareDiffField& period = *std::next(fields.begin(), 2);
  EXPECT_EQ(period.GetFirst().GetUInt(), 0u);
  EXPECT_EQ(period.GetSecond().GetUInt(), 10000u);
}

TEST(PlcTask, ProgramNamesCompareAsIdentifiers) {
  CPlcTask a(true);
  CPlcTask b(true);
  a.AccessProgramNames() = {CPlcIdent(L"main")};
  b.AccessProgramNames() = {CPlcIdent(L"MAIN")};
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  // Program names follow the identifier rules, under which "main" and "MAIN" are equal while case
  // sensitivity is off.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 0);
  b.AccessProgramNames().push_back(CPlcIdent(L"Other"));
  // One name more on one side gives a single field for the whole list, not one per missing name.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 1);
  EXPECT_EQ(Keys(fields), CString(L"prgNames"));
}

TEST(PlcTask, CompareWithAnotherKindGivesTheBaseCountOnly) {
  CPlcTask task(true);
  CPlcVar var;
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  // The kinds differ: the base reports that field and the task adds nothing.
  const int count = task.Compare(var, COMPARE_FLAT, fields, items);
  EXPECT_EQ(count, static_cast<int>(fields.size()));
  EXPECT_GE(count, 1);
  for (const CCompareDiffField& f : fields) EXPECT_NE(f.GetKey(), CString(L"taskID_"));
}

}  // namespace
