// Resource blocks and program-to-task assignments of module text.

#include <gtest/gtest.h>

#include "ModuleTextTestSupport.h"
#include "TestCaseName.h"
#include "core/PlcTask.h"
#include "parse/PPlcResource.h"

namespace {

// Null stands for an entry that is empty or no task, so check the result before use.
const CPlcTask* TaskAt(const CPlcObjList& list, unsigned index) {
  CPlcObject* object = list[index];
  return object ? object->GetAsTask() : nullptr;
}

TEST(PPlcResource, TasksOfAResourceLandInTheTargetResource) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(
      L"RESOURCE PLC1 ON ARM7\n"
      L"  TASK Fast (INTERVAL := T#10ms, PRIORITY := 1);\n"
      L"  TASK Slow (INTERVAL := LT#2ms, PRIORITY := 7); {DE:\"slow one\"} {HIDDEN:ON}\n"
      L"END_RESOURCE\n"))
      << (reader.FirstError() ? reader.FirstError()->code : 0) << " " << (reader.FirstError() ? W(reader.FirstError()->GetText()) : L"");
  EXPECT_EQ(W(reader.resource.GetTargetName()), L"PLC1");
  EXPECT_EQ(W(reader.resource.GetProcessorName()), L"ARM7");
  const CPlcObjList& tasks = reader.resource.GetTasksList();
  ASSERT_EQ(tasks.GetCount(), 2);
  const CPlcTask* fast = TaskAt(tasks, 0);
  const CPlcTask* slow = TaskAt(tasks, 1);
  ASSERT_NE(fast, nullptr);
  ASSERT_NE(slow, nullptr);
  EXPECT_EQ(W(fast->GetName().Get()), L"Fast");
  EXPECT_EQ(fast->GetDefaultPeriod(), 10000u);  // T#10ms in microseconds
  EXPECT_EQ(slow->GetDefaultPeriod(), 2000u);   // LT#2ms in microseconds
  EXPECT_EQ(fast->GetID(), 1);
  EXPECT_EQ(slow->GetID(), 7);
  EXPECT_EQ(fast->GetTaskType(), TASK_CYCLIC);
  EXPECT_TRUE(fast->IsReadOnly());
  EXPECT_EQ(W(slow->GetDescription()), L"slow one");
  EXPECT_TRUE(slow->IsHidden());
  // The module's own task list is not where resource tasks go.
  EXPECT_EQ(reader.module.GetTasksList().GetCount(), 0);
  EXPECT_TRUE(reader.errors.Empty());
}

// 25 is a valid literal but no time. The task is accepted without an error and keeps the period a
// newly built task has, which is asked from such a task here so that the test does not depend on
// its value.
TEST(PPlcResource, AnIntervalOfAnotherLiteralTypeLeavesThePeriod) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"RESOURCE R ON P TASK A (INTERVAL := 25, PRIORITY := 2); END_RESOURCE"));
  const CPlcTask* task = TaskAt(reader.resource.GetTasksList(), 0);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetDefaultPeriod(), CPlcTask(true).GetDefaultPeriod());
}

// A resource text that must fail, with its one error code and the line it is reported at.
struct TaskFailure {
  const wchar_t* text;
  int code;
  int line;  // as printed: counted from 1
};

// Has to stay in the namespace of TaskFailure, where GoogleTest looks for it.
void PrintTo(const TaskFailure& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> code " << c.code << " at line " << c.line;
}

class PPlcResourceFailure : public ::testing::TestWithParam<TaskFailure> {};

TEST_P(PPlcResourceFailure, FailsWithTheCodeAtTheLine) {
  ModuleTextReader reader;
  EXPECT_FALSE(reader.Read(GetParam().text));
  // Exactly one error is expected. The ASSERT also guards the pointer used below.
  ASSERT_EQ(reader.ErrorCodes(), std::vector<int>{GetParam().code});
  const PLCERRREC* error = reader.FirstError();
  EXPECT_EQ(error->letter, L'C');
  EXPECT_EQ(error->srcRef.m_nLine, GetParam().line);
  EXPECT_EQ(W(error->srcRef.GetSourceName()), L"test.st");
}

// Duplicates are reported at the second task. The name is compared before the ID: when both are
// equal the code is 6145, and 6144 comes only with different names. 70000 is above 65535, the
// largest 16-bit number, and gets the same code as a priority that is not wholly a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, PPlcResourceFailure,
    ::testing::Values(
        // A priority with trailing characters.
        TaskFailure{L"RESOURCE R ON P\nTASK A (INTERVAL := T#1ms, PRIORITY := 3x);\nEND_RESOURCE", 4612, 2},
        // Two tasks with one ID: the second fails.
        TaskFailure{L"RESOURCE R ON P\nTASK A (INTERVAL := T#1ms, PRIORITY := 1);\n"
                    L"TASK B (INTERVAL := T#2ms, PRIORITY := 1);\nEND_RESOURCE",
                    6144, 3},
        // Two tasks of one name (whatever the case): the second fails, naming the duplicate.
        TaskFailure{L"RESOURCE R ON P\nTASK A (INTERVAL := T#1ms, PRIORITY := 1);\n"
                    L"TASK a (INTERVAL := T#2ms, PRIORITY := 2);\nEND_RESOURCE",
                    6145, 3},
        // ... also when the priority is the same.
        TaskFailure{L"RESOURCE R ON P\nTASK A (INTERVAL := T#1ms, PRIORITY := 1);\n"
                    L"TASK A (INTERVAL := T#1ms, PRIORITY := 1);\nEND_RESOURCE",
                    6145, 3},
        // An interval that is no literal: the literal reader's status.
        TaskFailure{L"RESOURCE R ON P\nTASK A (INTERVAL := fast, PRIORITY := 1);\nEND_RESOURCE", 4617, 2},
        // A priority beyond the 16 bits of a task ID.
        TaskFailure{L"RESOURCE R ON P\nTASK A (INTERVAL := T#1ms, PRIORITY := 70000);\nEND_RESOURCE", 4612, 2}),
    [](const ::testing::TestParamInfo<TaskFailure>& info) {
      // The line that fails, and the code.
      return testcase::Join(testcase::Name(testcase::Line(info.param.text, info.param.line)),
                            std::to_string(info.param.code));
    });

// A failed read does not take back what was accepted before it. A stays in the resource, while B,
// refused for its ID, is not added.
TEST(PPlcResource, RefusedTasksAreNotKept) {
  ModuleTextReader reader;
  EXPECT_FALSE(reader.Read(L"RESOURCE R ON P TASK A (INTERVAL := T#1ms, PRIORITY := 1); "
                           L"TASK B (INTERVAL := T#2ms, PRIORITY := 1); END_RESOURCE"));
  ASSERT_EQ(reader.resource.GetTasksList().GetCount(), 1);
  EXPECT_EQ(W(TaskAt(reader.resource.GetTasksList(), 0)->GetName().Get()), L"A");
}

// The first assignment creates the task in the module's list, and later ones find it by its name.
// Three lines give one task with two program names, since the repeated Main is not added again.
TEST(PPlcResource, ProgramWithTaskCreatesTheTaskAndListsTheProgramOnce) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"PROGRAM Main WITH Cyclic;\nPROGRAM Main WITH Cyclic;\nPROGRAM Other WITH Cyclic;\n"));
  const CPlcObjList& tasks = reader.module.GetTasksList();
  ASSERT_EQ(tasks.GetCount(), 1);
  const CPlcTask* task = TaskAt(tasks, 0);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(W(task->GetName().Get()), L"Cyclic");
  ASSERT_EQ(task->GetProgramNames().size(), 2u);
  EXPECT_TRUE(task->GetPrgName(0) == CPlcIdent(L"Main"));
  // No program object comes of an assignment.
  EXPECT_EQ(reader.module.GetProgramsList().GetCount(), 0);
}

// The handler works without a module as long as it only collects names. An element that is not
// part of an assignment is refused and leaves both names alone. A failure of the table clears the
// program name, so that it cannot slip into the next assignment.
TEST(PPlcResource, TaskHandlerAloneRecordsBothNames) {
  CPPlcTask handler;
  handler.InitState(L"taskDec");
  EXPECT_TRUE(handler.StateElem(L"P", RES_ELEM_PROGRAM));
  EXPECT_TRUE(handler.StateElem(L"T", RES_ELEM_TASK));
  EXPECT_FALSE(handler.StateElem(L"x", RES_ELEM_TARGET));
  EXPECT_EQ(W(handler.GetProgramName()), L"P");
  EXPECT_EQ(W(handler.GetTaskName()), L"T");
  handler.TabFailure(L"taskDec");
  EXPECT_TRUE(handler.GetProgramName().IsEmpty());
}

}  // namespace
