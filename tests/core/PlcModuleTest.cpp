/*
 * Exercises a CPlcModule as the holder of a project's objects: storing, finding, assigning
 * programs to tasks, merging, comparing and copying. The helpers build named objects on the test
 * side, AddObject puts copies of them into the module's lists, and the tests read those lists back
 * as name vectors or compare pointers to see who holds what. Reference lists, built with true as
 * their first argument, collect pointers into a module without owning them. A ProgramErrorCapture
 * counts the reports that a refused call files. Pointers taken from a module are good only while
 * the module that owns the objects lives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build/PlcOperator.h"
#include "core/PlcCodeBuffer.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcTask.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcStruct.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

// T must be default-constructible; tasks are built with an argument here and so have their own
// helper. The caller keeps ownership, which is why tests can pass the get() of a temporary to
// AddObject: the module stores a copy, and the temporary lives until the end of that statement.
template <class T>
std::unique_ptr<T> Named(const wchar_t* name) {
  auto object = std::make_unique<T>();
  object->SetName(name);
  return object;
}

std::unique_ptr<CPlcTask> MakeTask(const wchar_t* name) {
  auto task = std::make_unique<CPlcTask>(true);
  task->SetName(name);
  return task;
}

// The attribute flags matter to the retain test, which filters on them. The type is fixed to INT
// because the tests look at names and flags and need no other type.
std::unique_ptr<CPlcVar> MakeVar(const wchar_t* name, ATTVAR attr = ATTVAR_NONE) {
  auto var = Named<CPlcVar>(name);
  var->GetType().SetType(L"INT");
  var->SetAttr(attr);
  return var;
}

// Keeps the list's order, so one vector comparison checks membership, order and count together,
// including entries that should not be there.
std::vector<std::wstring> Names(const CPlcObjList& list) {
  std::vector<std::wstring> names;
  for (const CPlcObject* o : list) names.push_back(o->GetName().GetString());
  return names;
}

// Reads the names held by the task itself. They are texts and not pointers, so a task can list a
// program that the module has no object for.
std::vector<std::wstring> ProgramNames(const CPlcTask& task) {
  std::vector<std::wstring> names;
  for (const CPlcIdent& id : task.GetProgramNames()) names.push_back(id.GetString());
  return names;
}

TEST(PlcModuleTest, NewModuleValues) {
  CPlcModule module(L"Project", PLCMODULE_TARGET);
  EXPECT_EQ(module.GetName(), L"Project");
  EXPECT_EQ(module.GetModuleType(), PLCMODULE_TARGET);
  EXPECT_EQ(module.GetVersion(), L"1.0.0");
  EXPECT_TRUE(module.IsEmpty());
  EXPECT_FALSE(module.IsModuleOk());
  // The two host words checked start with different values, so zero cannot be taken as the
  // starting value of the whole set.
  EXPECT_EQ(module.GetHostWord(0), 0x7FFFFFFF);
  EXPECT_EQ(module.GetHostWord(3), 0);
  EXPECT_FALSE(module.GetBuildSet().IsReady());
  // Passes true on purpose: CodeBuffers makes the same request with false on a module without a
  // buffer and gets a program error along with the null.
  EXPECT_EQ(module.GetMainCodeBuffer(true), nullptr);
  // False means the list owns its members. The programs list of a copied module answers true to
  // the same question, see CopiesReferToTheSourceAndOwnNothing.
  EXPECT_FALSE(module.GetTasksList().IsTmpList());
  EXPECT_FALSE(module.GetProgramsList().IsUniqueNameList());
}

TEST(PlcModuleTest, AddObjectStoresCopiesInTheirLists) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  auto program = Named<CPlcProgram>(L"MAIN");
  auto fb = Named<CPlcFunctionBlock>(L"FB1");
  auto function = Named<CPlcFunction>(L"F1");
  auto task = MakeTask(L"T1");
  auto structure = Named<CPlcStruct>(L"S1");
  // The objects go in through base pointers, so AddObject has to pick the list from the object's
  // kind and not from the static type of its argument. The unique_ptrs keep owning the originals.
  for (CPlcObject* o : std::initializer_list<CPlcObject*>{program.get(), fb.get(), function.get(), task.get(),
                                                          structure.get()})
    module.AddObject(o);
  // Asserted and not merely expected, since the next lines dereference the head of the list.
  ASSERT_EQ(module.GetProgramsList().GetCount(), 1);
  EXPECT_NE(module.GetProgramsList().GetHead(), program.get());
  EXPECT_EQ(module.GetProgramsList().GetHead()->GetName(), CPlcIdent(L"MAIN"));
  // Together with the next line this separates copy from original: the stored copy knows the
  // module's list as its parent, while the object passed in still belongs to no list.
  EXPECT_EQ(module.GetProgramsList().GetHead()->GetParentList(), &module.GetProgramsList());
  EXPECT_EQ(program->GetParentList(), nullptr);
  EXPECT_EQ(Names(module.GetFunctionBlocksList()), (std::vector<std::wstring>{L"FB1"}));
  EXPECT_EQ(Names(module.GetFunctionsList()), (std::vector<std::wstring>{L"F1"}));
  EXPECT_EQ(Names(module.GetTasksList()), (std::vector<std::wstring>{L"T1"}));
  EXPECT_EQ(Names(module.GetStructsList()), (std::vector<std::wstring>{L"S1"}));
  // The operators come from one static list and are const; the cast below does no more than
  // satisfy AddObject's signature.
  const CPlcObject* op = CPlcOperator::GetOperators().GetHead();
  module.AddObject(const_cast<CPlcObject*>(op));
  EXPECT_EQ(module.GetOperatorsList().GetCount(), 1);
  // No expectation follows a null argument: the test requires just that the call returns.
  module.AddObject(nullptr);
}

// Methods and types are kinds the module keeps no list for. AddObject passes over them without
// touching the other lists, so the module still counts as empty.
TEST(PlcModuleTest, AddObjectOfKindsWithoutListChangesNothing) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  CPlcMethod method(nullptr);
  method.SetName(L"M1");
  CPlcType type(L"INT");
  module.AddObject(&method);
  module.AddObject(&type);
  EXPECT_TRUE(module.IsEmpty());
}

TEST(PlcModuleTest, AddObjectOfAVariableMakesAnUngroupedGlobal) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  CPlcProgram unit;
  auto var = MakeVar(L"G1");
  // The source variable has a program as its owner. The IsGlobalVar check below therefore shows
  // that the stored copy becomes global even though the original belonged to a unit.
  var->SetOwner(&unit);
  module.AddObject(var.get());
  ASSERT_EQ(module.GetGlobalVarsList().GetCount(), 1);
  CPlcObject* stored = module.GetGlobalVarsList().GetHead();
  EXPECT_NE(stored, var.get());
  EXPECT_TRUE(stored->IsGlobalVar());
  const CPlcVarGroup* ungrouped = module.GetGlobalVars().GetUnGrouped();
  ASSERT_NE(ungrouped, nullptr);
  // Names are matched without regard to case: G1 was stored and g1 finds it. The result is the
  // very object in the global list, not another copy.
  EXPECT_EQ(module.Find(CPlcIdent(L"g1"), PLCOBJ_VAR), stored);
  // A second variable of the same name is refused, and its copy does not leak.
  module.AddObject(var.get());
  EXPECT_EQ(module.GetGlobalVarsList().GetCount(), 1);
}

TEST(PlcModuleTest, AddObjectOfAGroupJoinsTheGlobalList) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  CPlcVarGroup group(L"IOS");
  // AddVar receives the released pointer, so from here the group answers for the variable. The
  // group itself stays on the stack, and the module must therefore work on a copy of it, or the
  // second AddObject below would have nothing left to offer.
  ASSERT_TRUE(group.AddVar(MakeVar(L"A").release()));
  ASSERT_TRUE(group.AddVar(MakeVar(L"B").release()));
  module.AddObject(&group);
  EXPECT_EQ(module.GetGlobalVars().GetGroupCount(), 1);
  // The variables of a group also appear in the flat global list, in the order in which they
  // joined the group.
  EXPECT_EQ(Names(module.GetGlobalVarsList()), (std::vector<std::wstring>{L"A", L"B"}));
  // A second group of that name is refused and destroyed with its variables.
  module.AddObject(&group);
  EXPECT_EQ(module.GetGlobalVars().GetGroupCount(), 1);
  EXPECT_EQ(module.GetGlobalVarsList().GetCount(), 2);
  // Groups are never found.
  EXPECT_EQ(module.Find(CPlcIdent(L"IOS"), ~0ul), nullptr);
}

TEST(PlcModuleTest, FindFollowsTheListOrder) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  auto task = MakeTask(L"Same");
  auto program = Named<CPlcProgram>(L"SAME");
  module.AddObject(program.get());
  module.AddObject(task.get());
  const CPlcObject* op = CPlcOperator::GetOperators().GetHead();
  module.AddObject(const_cast<CPlcObject*>(op));

  // The program was added first and yet the task is found. With several kinds allowed by the mask,
  // the fixed order in which the module searches its lists decides, not the order of adding.
  CPlcObject* found = module.Find(CPlcIdent(L"same"), PLCOBJ_TASK | PLCOBJ_PROGRAM);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->IsTask());
  EXPECT_TRUE(module.Find(CPlcIdent(L"same"), PLCOBJ_PROGRAM)->IsProgram());
  // The mask selects the kinds to search, so zero leaves nothing to look in even though two
  // objects bear the name.
  EXPECT_EQ(module.Find(CPlcIdent(L"same"), 0), nullptr);
  // All bits of the mask are set and the operator was stored by AddObject, yet it is not found:
  // Find leaves the operators list out.
  EXPECT_EQ(module.Find(op->GetName(), ~0ul), nullptr);
}

TEST(PlcModuleTest, ResetEmptiesTheListsOnly) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  auto program = Named<CPlcProgram>(L"P");
  module.AddObject(program.get());
  module.AddObject(MakeVar(L"G").get());
  CPlcCodeBuffer* buffer = module.CreateMainCodeBuffer();
  module.SetDescription(L"kept");
  // Reset drops the listed objects but not what belongs to the module as a whole. The buffer
  // pointer taken before must still be the current one afterwards, so callers holding it are not
  // cut off by a Reset.
  module.Reset();
  EXPECT_TRUE(module.IsEmpty());
  EXPECT_EQ(module.GetMainCodeBuffer(false), buffer);
  EXPECT_EQ(module.GetDescription(), L"kept");
}

TEST(PlcModuleTest, RetainVariablesIntoAReferenceListOnly) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  module.AddObject(MakeVar(L"R1", ATTVAR_RETAIN).get());
  module.AddObject(MakeVar(L"N1").get());
  module.AddObject(MakeVar(L"R2", ATTVAR_RETAIN).get());
  module.AddObject(MakeVar(L"C1", ATTVAR_CONSTANT).get());
  // A list built with true refers to objects without owning them, so R1 can stand here and in the
  // module's global list at the same time.
  CPlcObjList out(true, false, nullptr);
  // R1 is put in beforehand to test for duplicates. The call then meets R1, which is already
  // there, skips N1 and C1 for lack of the retain flag, and adds R2, which gives R1, R2 and not
  // R1, R1, R2.
  out.AddTail(module.GetGlobalVarsList().GetHead());
  module.GetRetainVariables(out);
  EXPECT_EQ(Names(out), (std::vector<std::wstring>{L"R1", L"R2"}));

  // An owning list is refused with one program error and stays empty, because filling it would
  // give the module's variables a second owner.
  CPlcObjList owning(false, false, nullptr);
  ProgramErrorCapture capture;
  module.GetRetainVariables(owning);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(owning.IsEmpty());
  // The refused call must not have moved anything either: the first variable still names the
  // module's list as its parent.
  EXPECT_EQ(module.GetGlobalVarsList().GetHead()->GetParentList(), &module.GetGlobalVarsList());
}

TEST(PlcModuleTest, AddProgramToTaskTwice) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  // No task of that name exists yet, so the call creates one and enters the program in it. The
  // module needs no program object called Prg for this, as the task records just the name.
  CPlcTask* task = module.AddProgramToTask(L"Prg", L"Cyclic");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(Names(module.GetTasksList()), (std::vector<std::wstring>{L"Cyclic"}));
  // Both names match regardless of case, so this is a duplicate. Null is the answer to a program
  // the task already lists, and the spelling first entered, Prg, stays.
  EXPECT_EQ(module.AddProgramToTask(L"PRG", L"cyclic"), nullptr);
  EXPECT_EQ(ProgramNames(*task), (std::vector<std::wstring>{L"Prg"}));
  // The task exists and the program is new to it, so the same task comes back and the name goes to
  // the end.
  EXPECT_EQ(module.AddProgramToTask(L"Other", L"Cyclic"), task);
  EXPECT_EQ(ProgramNames(*task), (std::vector<std::wstring>{L"Prg", L"Other"}));

  // Another task may list the same program.
  CPlcTask* fast = module.AddProgramToTask(L"Prg", L"Fast");
  ASSERT_NE(fast, nullptr);
  EXPECT_NE(fast, task);
  EXPECT_EQ(Names(module.GetTasksList()), (std::vector<std::wstring>{L"Cyclic", L"Fast"}));
}

TEST(PlcModuleTest, RemoveProgramsFromTasksClearsOwners) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  module.AddObject(Named<CPlcProgram>(L"A").get());
  module.AddObject(Named<CPlcProgram>(L"B").get());
  CPlcTask* task = module.AddProgramToTask(L"A", L"T");
  module.AddProgramToTask(L"B", L"T");
  CPlcTask* empty = module.AddProgramToTask(L"X", L"Empty");
  // Leaves a task that exists but lists nothing, which the null and false answers further down
  // depend on.
  ASSERT_NE(module.RemoveProgramFromTask(L"X", L"Empty"), nullptr);
  CPlcObject* a = module.GetProgramsList().FindByName(L"A");
  CPlcObject* b = module.GetProgramsList().FindByName(L"B");
  // The owners are set by hand so that the test can see them being cleared, without relying on
  // AddProgramToTask to have set them.
  a->SetOwner(task);
  b->SetOwner(task);

  // Null has three causes here: the task has nothing to remove, the task does not exist, and the
  // program is not listed in the task.
  EXPECT_EQ(module.RemoveProgramFromTask(L"*", L"Empty"), nullptr);
  EXPECT_EQ(module.RemoveProgramFromTask(L"A", L"Nowhere"), nullptr);
  EXPECT_EQ(module.RemoveProgramFromTask(L"C", L"T"), nullptr);
  // Removing a program touches two places: its name leaves the task, and the program object of
  // that name in the module loses its owner. B, still listed, must keep its owner.
  EXPECT_EQ(module.RemoveProgramFromTask(L"a", L"T"), task);
  EXPECT_EQ(a->GetOwner(), nullptr);
  EXPECT_EQ(b->GetOwner(), task);
  EXPECT_EQ(ProgramNames(*task), (std::vector<std::wstring>{L"B"}));

  // The star stands for all programs of the task. After the removal of A only B is left, so the
  // call empties the task and clears B's owner.
  EXPECT_EQ(module.RemoveProgramFromTask(L"*", L"T"), task);
  EXPECT_TRUE(task->GetProgramNames().empty());
  EXPECT_EQ(b->GetOwner(), nullptr);
  // False tells the caller that there was nothing to remove, matching the null from the star on
  // the same task above.
  EXPECT_FALSE(module.RemoveAllProgramsFromTask(empty));
}

TEST(PlcModuleTest, RemoveAllPrgFromAllTasks) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  module.AddObject(Named<CPlcProgram>(L"A").get());
  CPlcTask* t1 = module.AddProgramToTask(L"A", L"T1");
  // The module has no program object B, so this name must go from T2 without an object whose owner
  // could be cleared.
  CPlcTask* t2 = module.AddProgramToTask(L"B", L"T2");
  module.GetProgramsList().GetHead()->SetOwner(t1);
  module.RemoveAllPrgFromAllTasks();
  EXPECT_TRUE(t1->GetProgramNames().empty());
  EXPECT_TRUE(t2->GetProgramNames().empty());
  EXPECT_EQ(module.GetProgramsList().GetHead()->GetOwner(), nullptr);
}

// The last argument gives the direction: true moves a program one place toward the front, false
// one place toward the end. The task is returned even when nothing moves, so its return value
// cannot tell a caller that the order changed.
TEST(PlcModuleTest, MoveTaskProgram) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  CPlcTask* task = module.AddProgramToTask(L"A", L"T");
  EXPECT_EQ(module.MoveTaskProgram(L"A", L"T", false), task);  // a single program stays
  module.AddProgramToTask(L"B", L"T");
  module.AddProgramToTask(L"C", L"T");
  // Null is kept for a task that does not exist. A move past either end, or a program such as Z
  // that the task does not list, still returns the task with its order unchanged.
  EXPECT_EQ(module.MoveTaskProgram(L"A", L"None", true), nullptr);
  EXPECT_EQ(module.MoveTaskProgram(L"A", L"T", true), task);
  EXPECT_EQ(ProgramNames(*task), (std::vector<std::wstring>{L"A", L"B", L"C"}));
  EXPECT_EQ(module.MoveTaskProgram(L"C", L"T", false), task);
  EXPECT_EQ(ProgramNames(*task), (std::vector<std::wstring>{L"A", L"B", L"C"}));
  EXPECT_EQ(module.MoveTaskProgram(L"Z", L"T", false), task);
  // The moved entry is made anew from the text given.
  EXPECT_EQ(module.MoveTaskProgram(L"c", L"T", true), task);
  EXPECT_EQ(ProgramNames(*task), (std::vector<std::wstring>{L"A", L"c", L"B"}));
  // One step toward the end swaps A with its neighbour, so A, c, B becomes c, A, B.
  EXPECT_EQ(module.MoveTaskProgram(L"A", L"T", false), task);
  EXPECT_EQ(ProgramNames(*task), (std::vector<std::wstring>{L"c", L"A", L"B"}));
}

TEST(PlcModuleTest, ForcedAllocationsNeverYieldUnfoundNames) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  module.AddObject(Named<CPlcProgram>(L"PB").get());
  module.AddObject(Named<CPlcFunction>(L"FA").get());
  module.AddObject(const_cast<CPlcObject*>(CPlcOperator::GetOperators().GetHead()));
  CPlcVarGroup group(L"GRP");
  module.AddObject(&group);

  // Names are entered whether or not they can be resolved, so five calls give five entries. The
  // lookup goes by Find, which sees neither operators nor groups; GRP therefore maps to null even
  // though the group is in the module.
  module.AddForcedAllocation(CPlcIdent(L"PB"));
  module.AddForcedAllocation(CPlcIdent(L"FA"));
  module.AddForcedAllocation(CPlcIdent(L"MISSING"));
  module.AddForcedAllocation(CPlcOperator::GetOperators().GetHead()->GetName());
  module.AddForcedAllocation(CPlcIdent(L"GRP"));
  EXPECT_EQ(module.GetForcedAllocations().size(), 5u);
  EXPECT_EQ(module.GetForcedAllocations().at(CPlcIdent(L"GRP")), nullptr);

  CPlcObjList out(true, false, nullptr);
  // Entries without an object are skipped, so of the five names two come out. FA precedes PB
  // although PB was entered first, because the map sorts by identifier.
  module.GetForcedAllocation(out, ~0ul);
  EXPECT_EQ(Names(out), (std::vector<std::wstring>{L"FA", L"PB"}));  // identifier order
  module.GetForcedAllocation(out, PLCOBJ_PROGRAM);
  // The second call appends without clearing the list or looking for duplicates, so PB stands
  // twice. GetRetainVariables differs in this: it does not add an object that is already listed.
  EXPECT_EQ(Names(out), (std::vector<std::wstring>{L"FA", L"PB", L"PB"}));

  // The same rule as for retain variables: a list that would own the objects is refused with one
  // report and left empty.
  CPlcObjList owning(false, false, nullptr);
  ProgramErrorCapture capture;
  module.GetForcedAllocation(owning, ~0ul);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(owning.IsEmpty());
}

TEST(PlcModuleTest, ForcedAllocationsOfAnotherModule) {
  // Declared before the receiving module and so destroyed after it. That order matters, because
  // the receiver ends up holding a pointer to this library's function.
  CPlcModule lib(L"Lib", PLCMODULE_STANDARD);
  lib.AddObject(Named<CPlcFunction>(L"LF").get());
  lib.AddForcedAllocation(CPlcIdent(L"LF"));
  // The library has no object of this name, so the entry stays unresolved here and can be resolved
  // when another module takes it over.
  lib.AddForcedAllocation(CPlcIdent(L"LATER"));
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  module.AddObject(Named<CPlcProgram>(L"LATER").get());
  // Resolved entries are taken over as they are, while unresolved ones are looked up again in the
  // receiving module. LATER becomes its own program, and LF stays the library's function.
  module.AddForcedAllocation(&lib);
  CPlcObjList out(true, false, nullptr);
  module.GetForcedAllocation(out, ~0ul);
  // Two objects in identifier order: LATER sorts before LF, so the program is the head and the
  // function the tail.
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_EQ(out.GetHead(), module.GetProgramsList().GetHead());  // looked up here
  EXPECT_EQ(out.GetTail(), lib.GetFunctionsList().GetHead());   // the same object
}

TEST(PlcModuleTest, CodeBuffers) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  ProgramErrorCapture capture;
  EXPECT_EQ(module.GetMainCodeBuffer(false), nullptr);
  EXPECT_EQ(capture.Count(), 1u);
  CPlcCodeBuffer* first = module.CreateMainCodeBuffer();
  // Gives the first buffer a capacity, so that the zero capacity checked below proves that the
  // second call made a new buffer and did not hand back the old one.
  ASSERT_TRUE(first->Allocate(PLCCODEAREA_NONE, CPlcAddrBase(0u), 64));
  CPlcCodeBuffer* second = module.CreateMainCodeBuffer();
  // Compared with null and not with the first pointer: once a buffer is freed, an allocator may
  // give out the same address again, so unequal addresses cannot be demanded.
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(module.GetMainCodeBuffer(false), second);
  EXPECT_EQ(second->GetCapacity(), 0u);

  // Auxiliary buffers add up instead of replacing each other, and their index follows the order of
  // creation.
  CPlcCodeBuffer* aux0 = module.CreateAuxCodeBuffer();
  CPlcCodeBuffer* aux1 = module.CreateAuxCodeBuffer();
  EXPECT_EQ(module.GetNumAuxiliaryCodeBuffers(), 2ul);
  EXPECT_EQ(module.GetAuxiliaryCodeBuffer(0, false), aux0);
  EXPECT_EQ(module.GetAuxiliaryCodeBuffer(1, false), aux1);
  // Resets the count so that the two reports expected below belong to the next two calls: index 2
  // lies past the two buffers, and the flag true is refused although buffer 0 exists.
  capture.Clear();
  EXPECT_EQ(module.GetAuxiliaryCodeBuffer(2, false), nullptr);
  EXPECT_EQ(module.GetAuxiliaryCodeBuffer(0, true), nullptr);
  EXPECT_EQ(capture.Count(), 2u);
}

TEST(PlcModuleTest, CopiesReferToTheSourceAndOwnNothing) {
  // Held by pointer so that the test can choose the moment of destruction, after the copies are
  // gone.
  auto source = std::make_unique<CPlcModule>(L"M", PLCMODULE_STANDARD);
  source->AddObject(Named<CPlcProgram>(L"P").get());
  source->AddObject(MakeVar(L"G").get());
  CPlcCodeBuffer* main = source->CreateMainCodeBuffer();
  source->CreateAuxCodeBuffer();
  source->AddForcedAllocation(CPlcIdent(L"P"));
  {
    // The copy's lists refer to the source's objects, so a copy must not outlive its source. The
    // inner block ends the copies first, and anything they released by mistake would show in the
    // checks after it.
    CPlcModule copy(*source);
    EXPECT_TRUE(copy.GetProgramsList().IsTmpList());
    EXPECT_EQ(copy.GetProgramsList().GetHead(), source->GetProgramsList().GetHead());
    EXPECT_EQ(copy.GetGlobalVarsList().GetHead(), source->GetGlobalVarsList().GetHead());
    EXPECT_EQ(copy.GetMainCodeBuffer(false), main);
    // A buffer the copy makes itself is its own.
    CPlcCodeBuffer* own = copy.CreateMainCodeBuffer();
    EXPECT_NE(own, main);

    // Starts with a program and a buffer of its own, so the assignment has to release owned
    // contents before it switches to references. Mine is gone afterwards and just the source's P
    // is listed.
    CPlcModule assigned(L"Other", PLCMODULE_IMPORTED);
    assigned.AddObject(Named<CPlcProgram>(L"Mine").get());
    assigned.CreateMainCodeBuffer();
    assigned = *source;
    EXPECT_EQ(assigned.GetName(), L"M");
    EXPECT_EQ(Names(assigned.GetProgramsList()), (std::vector<std::wstring>{L"P"}));
    EXPECT_EQ(assigned.GetMainCodeBuffer(false), main);
    EXPECT_EQ(assigned.GetForcedAllocations().size(), 1u);
  }
  // The source's objects and buffers survived the copies.
  EXPECT_EQ(source->GetProgramsList().GetHead()->GetParentList(), &source->GetProgramsList());
  EXPECT_EQ(source->GetMainCodeBuffer(false), main);
  // Destroys the source's objects for the first and only time. Had a copy released one of them,
  // this would free it again.
  source.reset();
}

TEST(PlcModuleTest, MergeAppendMovesAfterAndLeavesOperators) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  module.AddObject(Named<CPlcProgram>(L"P1").get());
  module.AddObject(Named<CPlcFunction>(L"F1").get());
  module.AddObject(MakeVar(L"G1").get());
  CPlcModule other(L"Lib", PLCMODULE_STANDARD);
  other.AddObject(Named<CPlcProgram>(L"Q1").get());
  other.AddObject(Named<CPlcProgram>(L"Q2").get());
  other.AddObject(Named<CPlcFunction>(L"LF").get());
  other.AddObject(Named<CPlcStruct>(L"LS").get());
  other.AddObject(MakeVar(L"LG").get());
  other.AddObject(const_cast<CPlcObject*>(CPlcOperator::GetOperators().GetHead()));
  other.AddForcedAllocation(CPlcIdent(L"LF"));
  // Append hands the objects themselves over, behind those already there and in their own order.
  // Afterwards the source's program and global lists are empty, and the moved objects name the
  // receiving list as their parent.
  module.Merge(other, true);
  EXPECT_EQ(Names(module.GetProgramsList()), (std::vector<std::wstring>{L"P1", L"Q1", L"Q2"}));
  EXPECT_EQ(Names(module.GetFunctionsList()), (std::vector<std::wstring>{L"F1", L"LF"}));
  EXPECT_EQ(Names(module.GetStructsList()), (std::vector<std::wstring>{L"LS"}));
  EXPECT_EQ(Names(module.GetGlobalVarsList()), (std::vector<std::wstring>{L"G1", L"LG"}));
  EXPECT_EQ(module.GetProgramsList().GetTail()->GetParentList(), &module.GetProgramsList());
  EXPECT_TRUE(other.GetProgramsList().IsEmpty());
  EXPECT_TRUE(other.GetGlobalVarsList().IsEmpty());
  // The operator is not moved, which is also why the source does not count as empty after the
  // merge.
  EXPECT_EQ(other.GetOperatorsList().GetCount(), 1);
  EXPECT_TRUE(module.GetOperatorsList().IsEmpty());
  EXPECT_FALSE(other.IsEmpty());
  CPlcObjList forced(true, false, nullptr);
  // The library's forced entry came along with its function. The mask limits the answer to
  // functions.
  module.GetForcedAllocation(forced, PLCOBJ_FUNCTION);
  EXPECT_EQ(Names(forced), (std::vector<std::wstring>{L"LF"}));
}

TEST(PlcModuleTest, MergePrependMovesBeforeInReverseOrder) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  module.AddObject(Named<CPlcProgram>(L"P1").get());
  module.AddObject(MakeVar(L"G1").get());
  CPlcModule other(L"Lib", PLCMODULE_STANDARD);
  other.AddObject(Named<CPlcProgram>(L"Q1").get());
  other.AddObject(Named<CPlcProgram>(L"Q2").get());
  other.AddObject(MakeTask(L"LT").get());
  other.AddObject(MakeVar(L"LG").get());
  other.AddObject(const_cast<CPlcObject*>(CPlcOperator::GetOperators().GetHead()));
  // Puts a reference to Q1 into the source's build order. After the merge the receiver's build
  // order lists Q1, so references have to follow along with the objects they point to.
  other.AccessBuildSet().AccessPOUBuildOrder().AddTail(other.GetProgramsList().GetHead());
  module.Merge(other, false);
  // Placing the programs one by one at the front reverses them: P1 becomes Q1, P1 and then Q2, Q1,
  // P1.
  EXPECT_EQ(Names(module.GetProgramsList()), (std::vector<std::wstring>{L"Q2", L"Q1", L"P1"}));
  EXPECT_EQ(Names(module.GetTasksList()), (std::vector<std::wstring>{L"LT"}));
  // Just the number and presence of the global variables are checked, so this test does not settle
  // their order after a prepend.
  EXPECT_EQ(module.GetGlobalVarsList().GetCount(), 2);
  EXPECT_NE(module.Find(CPlcIdent(L"LG"), PLCOBJ_VAR), nullptr);
  EXPECT_EQ(other.GetOperatorsList().GetCount(), 1);
  EXPECT_EQ(Names(module.GetBuildSet().GetBuildOrder()), (std::vector<std::wstring>{L"Q1"}));
}

TEST(PlcModuleTest, CompareModuleCountsAndWrapsTheItems) {
  CPlcModule a(L"A", PLCMODULE_STANDARD);
  CPlcModule b(L"B", PLCMODULE_STANDARD);
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.CompareModule(b, COMPARE_FLAT, items), 0);
  EXPECT_TRUE(items.empty());

  a.AddObject(Named<CPlcProgram>(L"OnlyA").get());
  b.AddObject(Named<CPlcFunction>(L"OnlyB").get());
  a.AddObject(MakeVar(L"Same").get());
  b.AddObject(MakeVar(L"Same").get());
  // OnlyA is missing in one module and OnlyB in the other, which makes two differences; the
  // variable Same is equal on both sides and adds none.
  const int count = a.CompareModule(b, COMPARE_FLAT, items);
  EXPECT_EQ(count, 2);
  // The return value counts differences, not list entries. Both sit as sub-items under a single
  // module item, which names the two modules and has no field differences of its own. Equal
  // modules get no such wrapper, as the first call shows.
  ASSERT_EQ(items.size(), 1u);
  const CCompareDiffItem& item = items.front();
  EXPECT_EQ(item.GetType(), DIFF_MODULE);
  EXPECT_EQ(item.GetObject1(), &a);
  EXPECT_EQ(item.GetObject2(), &b);
  EXPECT_TRUE(item.GetFields().empty());
  EXPECT_EQ(item.GetSubItems().size(), 2u);
}

TEST(PlcModuleTest, BinariesAndTheirVariableAddresses) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  std::vector<CPlcBinaryVariable> globals{CPlcBinaryVariable(L"bv", 4, BINARY_SECTION_INITED, 0)};
  // The address has to be set before the vector is passed on, since the lookup below expects to
  // find it in the stored binary.
  globals[0].SetAddress(CPlcAddrBase(0x500u));
  const unsigned char code[2] = {1, 2};
  module.AddBinary(L"obj", L"id", L"ARM", code, 2, globals, {}, 0, 2, 2, 0, 2, 4, 0);
  ASSERT_EQ(module.GetBinariesList().size(), 1u);
  EXPECT_EQ(module.FindBinaryGlobalVarAddress(L"bv"), CPlcAddrBase(0x500u));
  // Unlike Find, this lookup heeds case, and a name it does not know gives an invalid address and
  // not a program error or null.
  EXPECT_TRUE(module.FindBinaryGlobalVarAddress(L"BV").IsInvalidAddress());

  auto arm = std::make_shared<CPlcBinaryBlob>(L"a", L"1", L"ARM", code, 2, globals, std::map<CString, int>{}, 0, 2,
                                              0, 0, 0, 0, 0);
  auto x86 = std::make_shared<CPlcBinaryBlob>(L"b", L"2", L"X86", code, 2, globals, std::map<CString, int>{}, 0, 2,
                                              0, 0, 0, 0, 0);
  arm->SetCodeAddress(CPlcAddrBase(0x10u));
  CPlcModule target(L"T", PLCMODULE_STANDARD);
  // The text given must match that of the binary. PPC fits neither of the two, so the list stays
  // empty; ARM then lets in one.
  target.AddBinaries({arm, x86}, L"PPC");
  EXPECT_TRUE(target.GetBinariesList().empty());
  target.AddBinaries({arm, x86}, L"ARM");
  ASSERT_EQ(target.GetBinariesList().size(), 1u);
  EXPECT_EQ(target.GetBinariesList()[0], arm);  // shared: every holder sees the cleared addresses
  EXPECT_FALSE(arm->GetCodeAddress().IsAlloc());
  // AddBinaries drops the addresses of what it takes: 0x10 for the code and 0x500 for the variable
  // are both gone.
  EXPECT_TRUE(target.FindBinaryGlobalVarAddress(L"bv").IsInvalidAddress());

  target.ClearBinaries();
  EXPECT_TRUE(target.GetBinariesList().empty());
  // AddBinary takes the shared binary as it is, with no filter and no clearing, so the variable
  // keeps 0x500.
  target.AddBinary(x86);
  EXPECT_EQ(target.FindBinaryGlobalVarAddress(L"bv"), CPlcAddrBase(0x500u));
}

TEST(PlcModuleTest, AliasesAndApplicationDataBlocks) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  std::map<CString, DataBlockAliasTranslationData> aliases;
  aliases[L"DB1"].dataBlockIndex = 7;
  module.SetDatablockAliases(aliases);
  // Hands the module its own map back. If the getter returns a reference, a setter that cleared
  // the map before copying would lose the entry.
  module.SetDatablockAliases(module.GetDatablockAliases());
  ASSERT_EQ(module.GetDatablockAliases().size(), 1u);
  EXPECT_EQ(module.GetDatablockAliases().at(L"DB1").dataBlockIndex, 7);
  CPlcApplicationDB block;
  block.SetWord(1, 42);
  module.AddApplicationDataBlock(block);
  ASSERT_EQ(module.GetApplicationDBTable().size(), 1u);
  EXPECT_EQ(module.GetApplicationDBTable()[0].GetWord(1), 42);
  module.SetApplicationDBTableOffset(CPlcAddrOffset(16));
  EXPECT_EQ(module.GetApplicationDBTableOffset().O32(), 16);
}

TEST(PlcModuleTest, ReadOnlyAndHiddenReachEveryListButOperators) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  module.AddObject(Named<CPlcProgram>(L"P").get());
  module.AddObject(MakeVar(L"G").get());
  module.AddObject(const_cast<CPlcObject*>(CPlcOperator::GetOperators().GetHead()));
  // Both setters work across the lists and reach the global variables too, but stop short of the
  // operators, which come from a list that is not the module's own.
  module.SetAllReadOnly(true);
  module.SetAllHidden(true);
  EXPECT_TRUE(module.GetProgramsList().GetHead()->IsReadOnly());
  EXPECT_TRUE(module.GetGlobalVarsList().GetHead()->IsReadOnly());
  EXPECT_TRUE(module.GetProgramsList().GetHead()->IsHidden());
  EXPECT_TRUE(module.GetGlobalVarsList().GetHead()->IsHidden());
  EXPECT_FALSE(module.GetOperatorsList().GetHead()->IsHidden());
}

TEST(PlcModuleTest, WorkspaceDocumentIsReleasedOnlyWhenOwned) {
  // Lives on the stack outside the block, so it outlasts the modules that borrow it. A module that
  // tried to delete it would be deleting an object that was not made with new.
  CXMLDocument notOwned;
  {
    CPlcModule module(L"M", PLCMODULE_STANDARD);
    // True hands the document over to the module; false, as used below, lends it.
    module.SetWksDOM(new CXMLDocument(), true);
    // The owned document is destroyed when it is replaced.
    module.SetWksDOM(&notOwned, false);
    EXPECT_EQ(module.GetWksDOM(), &notOwned);
    CPlcModule copy(module);
    EXPECT_EQ(copy.GetWksDOM(), &notOwned);
    module.SetWksDOM(new CXMLDocument(), true);
    // Copying an owner yields a borrower: both modules now point to one document, and just the
    // first may delete it. The copy is destroyed first, being declared later.
    CPlcModule copyOfOwner(module);
    EXPECT_EQ(copyOfOwner.GetWksDOM(), module.GetWksDOM());
  }
  // The sanitizer build reports a document freed twice or leaked.
}

}  // namespace
