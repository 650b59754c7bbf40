// Global variable lists: the implicit group, AddGroup results, removal and
// re-adding, renames, resets, merges, compare, copies, and the readers of
// the project file's global sections.

#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "core/PlcImageList.h"
#include "core/PlcModule.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

// Counts the TrackedVar destructor runs, which is how the tests tell whether a call deleted a
// variable or only detached it. It is shared by every test in the process, so each test needs it
// back at zero.
int g_destroyed = 0;

// A variable whose deletion can be counted. The base destructor is virtual, so a container that
// deletes it through a base pointer is counted too.
class TrackedVar : public CPlcVar {
 public:
  explicit TrackedVar(const wchar_t* name) { SetName(name); }
  ~TrackedVar() override { ++g_destroyed; }
};

// Returns a raw heap object without an owner: the caller must pass it to a container that accepts
// it or hold it in a smart pointer.
TrackedVar* Var(const wchar_t* name) { return new TrackedVar(name); }

// Joins the names in list order with single spaces, so one string comparison checks content, order
// and count together: a list holding a and b gives "a b", an empty list gives an empty string.
CString Names(const CPlcObjList& list) {
  CString text;
  for (const CPlcObject* obj : list) {
    if (!text.IsEmpty()) text += L" ";
    text += obj->GetName().Get();
  }
  return text;
}

// Builds a group that belongs to no container yet. The caller owns it until a container takes it,
// which is why tests that expect a refusal wrap the result in a unique_ptr.
CPlcVarGroup* GroupWith(const wchar_t* name, std::initializer_list<const wchar_t*> vars) {
  auto* group = new CPlcVarGroup(name);
  for (const wchar_t* v : vars) group->AddVar(Var(v));
  return group;
}

class GlobalVarsTest : public ::testing::Test {
 protected:
  // Runs before each test body, after the previous test's locals are gone, so their destructor
  // calls do not leak into the next count.
  void SetUp() override { g_destroyed = 0; }
};

TEST_F(GlobalVarsTest, FirstUngroupedVariableCreatesTheImplicitGroup) {
  CPlcGlobalVars globals;
  // Nothing is created up front: a new container has no implicit group until the first variable
  // without a group arrives.
  EXPECT_EQ(globals.GetUnGrouped(), nullptr);
  TrackedVar* var = Var(L"a");
  ASSERT_TRUE(globals.AddTail(var));
  CPlcVarGroup* implicit = globals.GetUnGrouped();
  ASSERT_NE(implicit, nullptr);
  EXPECT_EQ(implicit->GetName().Get(), CString(L"Ungrouped_vars"));
  // The cast selects the lookup by index; a bare literal 0 could also convert to a null pointer
  // and so match a lookup by name.
  EXPECT_EQ(globals.GetGroup(static_cast<unsigned short>(0)), implicit);
  EXPECT_EQ(implicit->GetGlobalVarContainer(), &globals);
  EXPECT_EQ(var->GetParentGroup(), implicit);
  // The variable's parent list is the global container, not the group's own list, although both
  // lists hold it.
  EXPECT_EQ(var->GetParentList(), &globals);
  // Names are compared without case, so "A" clashes with "a". A refused variable stays with the
  // caller, and the unique_ptr frees it.
  std::unique_ptr<TrackedVar> same(Var(L"A"));
  EXPECT_FALSE(globals.AddTail(same.get()));  // the implicit group holds the name
  EXPECT_EQ(same->GetParentList(), nullptr);
  EXPECT_EQ(Names(globals), CString(L"a"));
  // AddHead appends as well.
  EXPECT_TRUE(globals.AddHead(Var(L"b")));
  EXPECT_EQ(Names(globals), CString(L"a b"));
  // Each of the next two calls is misuse that still gives a defined result: creating the implicit
  // group again returns the existing one, and adding null is refused. Together they leave two
  // reports.
  ProgramErrorCapture capture;
  EXPECT_EQ(globals.CreateUngroupedVars(), implicit);
  EXPECT_FALSE(globals.AddTail(static_cast<CPlcObject*>(nullptr)));
  EXPECT_EQ(capture.Count(), 2u);
}

// Goes through the AddGroup results in turn on one container, so each step depends on the groups
// left by the steps before. The result also decides ownership: after a plain refusal the group is
// still the caller's.
TEST_F(GlobalVarsTest, AddGroupResults) {
  CPlcGlobalVars globals;
  ASSERT_EQ(globals.AddGroup(GroupWith(L"Motors", {L"speed"})), GLOBALVARS_OK);

  // "MOTORS" equals "Motors" because group names ignore case too. The variable "other" is new, so
  // only the group name can cause this refusal.
  std::unique_ptr<CPlcVarGroup> dup(GroupWith(L"MOTORS", {L"other"}));
  EXPECT_EQ(globals.AddGroup(dup.get()), GLOBALVARS_DUPLICATE_GROUP);
  EXPECT_EQ(dup->GetGlobalVarContainer(), nullptr);
  EXPECT_EQ(globals.GetGroupCount(), 1);

  // The group name is new, but "Speed" clashes with the "speed" of Motors. The group is refused as
  // a whole: "fresh" does not get in either, while the error list names only the variable that
  // clashed.
  std::unique_ptr<CPlcVarGroup> clash(GroupWith(L"Clash", {L"fresh", L"Speed"}));
  EXPECT_EQ(globals.AddGroup(clash.get()), GLOBALVARS_CONTAINER_REFUSED);
  EXPECT_EQ(clash->GetGlobalVarContainer(), nullptr);
  EXPECT_EQ(Names(*clash->GetVarErrorsList()), CString(L"Speed"));
  EXPECT_EQ(Names(globals), CString(L"speed"));

  // With duplicates allowed, the same group object that was refused above is accepted. release()
  // gives up the test's ownership because the container now holds it.
  globals.SetAllowDuplicateGroups(true);
  EXPECT_EQ(globals.AddGroup(dup.release()), GLOBALVARS_OK);
  EXPECT_EQ(globals.GetGroupCount(), 2);

  ASSERT_EQ(globals.AddGroup(GroupWith(L"Ungrouped_vars", {L"u1"})), GLOBALVARS_OK);
  CPlcVarGroup* first = globals.GetUnGrouped();
  // No unique_ptr here, because this result is not a refusal: the container takes the group and
  // lists u2. Only the pointer to the implicit group stays on the first one. Duplicate group names
  // are still allowed at this point.
  auto* second = GroupWith(L"UNGROUPED_VARS", {L"u2"});
  EXPECT_EQ(globals.AddGroup(second), GLOBALVARS_SECOND_UNGROUPED);
  EXPECT_EQ(globals.GetUnGrouped(), first);
  EXPECT_EQ(second->GetGlobalVarContainer(), &globals);
  EXPECT_EQ(Names(globals), CString(L"speed other u1 u2"));
}

// Allowing duplicates is silent. Going back to forbidding them is reported as a program error but
// still takes effect.
TEST_F(GlobalVarsTest, SwitchingDuplicatesOffIsReportedAndDone) {
  CPlcGlobalVars globals;
  ProgramErrorCapture capture;
  globals.SetAllowDuplicateGroups(true);
  EXPECT_EQ(capture.Count(), 0u);
  globals.SetAllowDuplicateGroups(false);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_FALSE(globals.GetAllowDuplicateGroups());
}

TEST_F(GlobalVarsTest, RemoveGroupThenAddGroupGoesToTheEnd) {
  CPlcGlobalVars globals;
  CPlcVarGroup* a = GroupWith(L"A", {L"a1", L"a2"});
  ASSERT_EQ(globals.AddGroup(a), GLOBALVARS_OK);
  ASSERT_EQ(globals.AddGroup(GroupWith(L"B", {L"b1"})), GLOBALVARS_OK);
  // Removal detaches the group without deleting it. The pointer stays valid, and the test owns the
  // group until it is added again below.
  ASSERT_TRUE(globals.RemoveGroup(a));
  EXPECT_EQ(a->GetGlobalVarContainer(), nullptr);
  EXPECT_EQ(Names(globals), CString(L"b1"));
  // The variables stay inside the removed group, but their link to the global container is cut, so
  // none of them points at a list it has left.
  EXPECT_EQ(a->GetVarList()->GetHead()->GetParentList(), nullptr);
  // A second removal finds nothing to remove and returns false.
  EXPECT_FALSE(globals.RemoveGroup(a));
  ASSERT_EQ(globals.AddGroup(a), GLOBALVARS_OK);
  // The old position is not restored: A now follows B, and a1 and a2 follow b1 in the global list,
  // still in their own order.
  EXPECT_EQ(Names(globals.GetVarGroups()), CString(L"B A"));
  EXPECT_EQ(Names(globals), CString(L"b1 a1 a2"));
  EXPECT_EQ(g_destroyed, 0);
}

TEST_F(GlobalVarsTest, RemoveDestroysEvenWithoutTheFlag) {
  CPlcGlobalVars globals;
  {
    // A stack object, so a Remove that deleted it would corrupt memory. Returning false has to
    // mean that it was not touched.
    TrackedVar stray(L"stray");
    EXPECT_FALSE(globals.Remove(&stray, false));  // no groups yet
  }
  // The end of the block above ran the destructor of stray and counted one; start again from zero.
  g_destroyed = 0;
  TrackedVar* a = Var(L"a");
  globals.AddTail(a);
  globals.AddTail(Var(L"b"));
  // The false argument does not hold back the deletion: the count goes to 1 and the pointer must
  // not be used afterwards. The variable also leaves its group's list, not just the global one.
  EXPECT_TRUE(globals.Remove(a, false));
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(Names(globals), CString(L"b"));
  EXPECT_EQ(Names(*globals.GetUnGrouped()->GetVarList()), CString(L"b"));
  // Has the same name as the remaining variable but is a group. Removal does not go by name, so it
  // is refused and the variable b stays.
  CPlcVarGroup notAVar(L"b");
  EXPECT_FALSE(globals.Remove(&notAVar, true));
  EXPECT_EQ(Names(globals), CString(L"b"));
}

TEST_F(GlobalVarsTest, RenameKeepsTheOrderAndTheIndexes) {
  CPlcGlobalVars globals;
  CPlcVarGroup* group = GroupWith(L"G", {L"a", L"b", L"c"});
  ASSERT_EQ(globals.AddGroup(group), GLOBALVARS_OK);
  CPlcVar* b = globals.FindByName(L"b")->GetAsVar();
  // The rename is made on the variable itself, yet both the global list and the group's list must
  // follow. Each has to find it under the new name, no longer under the old one, and at its old
  // place in the middle.
  b->SetName(L"beta");
  EXPECT_EQ(Names(*group->GetVarList()), CString(L"a beta c"));
  EXPECT_EQ(globals.FindByName(L"BETA"), b);
  EXPECT_EQ(globals.FindByName(L"b"), nullptr);
  EXPECT_EQ(group->GetVarList()->FindByName(L"beta"), b);
  EXPECT_EQ(group->GetVarList()->FindByName(L"b"), nullptr);
  ProgramErrorCapture capture;
  // Rename needs a variable that is in this container. One that was never added and an object that
  // is a group are both refused, and each refusal is reported.
  CPlcVar loose;
  EXPECT_FALSE(globals.Rename(&loose, CPlcIdent(L"x")));
  EXPECT_FALSE(globals.Rename(group, CPlcIdent(L"x")));
  EXPECT_EQ(capture.Count(), 2u);
}

TEST_F(GlobalVarsTest, ResetKeepsVariablesInsertedWithoutAGroup) {
  CPlcGlobalVars globals;
  ASSERT_EQ(globals.AddGroup(GroupWith(L"G", {L"a", L"b"})), GLOBALVARS_OK);
  globals.AddTail(Var(L"u"));
  TrackedVar* bare = Var(L"bare");
  // This path puts a variable straight into the global list without a group, so its parent group
  // stays null and no implicit group owns it.
  ASSERT_TRUE(globals.NotifyInsertVar(bare));
  EXPECT_EQ(bare->GetParentGroup(), nullptr);
  globals.Reset();
  // Reset deletes through the groups: a and b from G and u from the implicit group make 3. The
  // variable bare is in no group, so it survives and stays listed.
  EXPECT_EQ(g_destroyed, 3);
  EXPECT_EQ(globals.GetGroupCount(), 0);
  EXPECT_EQ(globals.GetUnGrouped(), nullptr);
  EXPECT_EQ(Names(globals), CString(L"bare"));
  // This removal also deletes the variable, which takes the count from 3 to 4.
  EXPECT_TRUE(globals.NotifyRemoveVar(bare));
  EXPECT_FALSE(globals.NotifyRemoveVar(bare));  // gone: compared by pointer only
  EXPECT_EQ(g_destroyed, 4);
}

TEST_F(GlobalVarsTest, SetAllReadOnlyReachesGroupsAndVariables) {
  CPlcGlobalVars globals;
  ASSERT_EQ(globals.AddGroup(GroupWith(L"G", {L"a"})), GLOBALVARS_OK);
  globals.AddTail(Var(L"u"));
  globals.SetAllReadOnly(true);
  EXPECT_TRUE(globals.GetGroup(L"G")->IsReadOnly());
  EXPECT_TRUE(globals.GetUnGrouped()->IsReadOnly());
  // The global list holds variables of both groups, so this loop covers a from G and u from the
  // implicit group.
  for (const CPlcObject* var : globals) EXPECT_TRUE(var->IsReadOnly());
}

TEST_F(GlobalVarsTest, MergeJoinsSameNamedGroupsAndHandsBackWhatIsRefused) {
  CPlcGlobalVars target;
  ASSERT_EQ(target.AddGroup(GroupWith(L"Motors", {L"speed"})), GLOBALVARS_OK);
  ASSERT_EQ(target.AddGroup(GroupWith(L"Valves", {L"open"})), GLOBALVARS_OK);
  CPlcGlobalVars source;
  // Each source group takes a different path. "motors" matches Motors without case, so torque
  // moves over while SPEED clashes with speed. Pumps is new and moves whole. Clash has a new name,
  // but its only variable clashes with open in Valves.
  ASSERT_EQ(source.AddGroup(GroupWith(L"motors", {L"torque", L"SPEED"})), GLOBALVARS_OK);
  ASSERT_EQ(source.AddGroup(GroupWith(L"Pumps", {L"flow"})), GLOBALVARS_OK);
  ASSERT_EQ(source.AddGroup(GroupWith(L"Clash", {L"OPEN"})), GLOBALVARS_OK);

  // True does not mean that everything was moved: refused items are left in the source for the
  // caller to check.
  EXPECT_TRUE(target.MergeGlobalVars(source));
  EXPECT_EQ(Names(target.GetVarGroups()), CString(L"Motors Valves Pumps"));
  EXPECT_EQ(Names(*target.GetGroup(L"Motors")->GetVarList()), CString(L"speed torque"));
  // The global list follows the order of insertion, not of groups: torque belongs to Motors but
  // comes after open, because it arrived later.
  EXPECT_EQ(Names(target), CString(L"speed open torque flow"));
  // What was refused is back in the source, standalone with its variables.
  EXPECT_EQ(Names(source.GetVarGroups()), CString(L"motors Clash"));
  for (const CPlcObject* obj : source.GetVarGroups()) {
    const CPlcVarGroup* group = obj->GetAsVarGroup();
    // The groups are still listed by the source but are not attached to it. That is also why the
    // source's own variable list is empty below.
    EXPECT_EQ(group->GetGlobalVarContainer(), nullptr);
    EXPECT_EQ(group->GetVarList()->GetCount(), 1);
    EXPECT_EQ(group->GetVarList()->GetHead()->GetAsVar()->GetParentGroup(), group);
  }
  EXPECT_TRUE(source.IsEmpty());
  // Variables were either moved or handed back, so a merge with clashes deletes none.
  EXPECT_EQ(g_destroyed, 0);
}

TEST_F(GlobalVarsTest, CompareFlatGroupedAndOther) {
  CPlcGlobalVars a;
  CPlcGlobalVars b;
  ASSERT_EQ(a.AddGroup(GroupWith(L"G", {L"x"})), GLOBALVARS_OK);
  ASSERT_EQ(b.AddGroup(GroupWith(L"G", {L"x", L"y"})), GLOBALVARS_OK);
  std::list<CCompareDiffItem> items;
  // A compare type that is neither flat nor grouped finds no differences and leaves the list
  // empty, even though the two containers differ.
  EXPECT_EQ(a.DoCompare(b, static_cast<enuCompareType>(2), items), 0);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(a.DoCompare(b, COMPARE_FLAT, items), 1);
  ASSERT_EQ(items.size(), 1u);
  // The flat compare goes variable by variable: x is on both sides, so only y, which the second
  // container alone has, is reported.
  EXPECT_EQ(items.front().GetDiffStatus(), COMPARE_ONLY_SECOND);
  items.clear();
  EXPECT_EQ(a.DoCompare(b, COMPARE_GROUPED, items), 1);
  ASSERT_EQ(items.size(), 1u);
  // The grouped compare reports the pair of groups named G as one difference, not the variable y
  // inside it.
  EXPECT_EQ(items.front().GetPlcObject1(), a.GetGroup(L"G"));
}

TEST_F(GlobalVarsTest, AssignedContainerIsAViewOfTheSource) {
  CPlcGlobalVars source;
  CPlcVarGroup* group = GroupWith(L"G", {L"a"});
  group->SetReadOnly(true);
  ASSERT_EQ(source.AddGroup(group), GLOBALVARS_OK);
  source.AddTail(Var(L"u"));
  {
    // The inner scope ends the lives of both copies before the source is checked, which shows what
    // their destructors leave alone.
    auto target = std::make_unique<CPlcGlobalVars>();
    target->AddTail(Var(L"own"));
    *target = source;
    EXPECT_EQ(g_destroyed, 1);  // its own content went first
    EXPECT_EQ(Names(*target), CString(L"a u"));
    EXPECT_EQ(target->GetGroupCount(), 2);
    // The pointers are equal: the target lists the source's own groups and does not clone them.
    // The source therefore has to outlive its views.
    EXPECT_EQ(target->GetUnGrouped(), source.GetUnGrouped());
    CPlcGlobalVars copy(source);
    EXPECT_EQ(Names(copy), CString(L"a u"));
  }
  // Still 1, from "own" alone: destroying the two views deleted none of the shared variables.
  EXPECT_EQ(g_destroyed, 1);
  const CPlcVar* a = source.FindByName(L"a")->GetAsVar();
  // Making and destroying the views left the links of the shared variables alone: parent group and
  // parent list still lead to the source.
  EXPECT_EQ(a->GetParentGroup(), group);
  EXPECT_EQ(a->GetGroup(), CString(L"G"));
  EXPECT_TRUE(a->IsReadOnly());
  EXPECT_EQ(a->GetParentList(), &source);
}

TEST_F(GlobalVarsTest, MoveVarListReturnsWhatTheImplicitGroupRefuses) {
  CPlcGlobalVars globals;
  globals.AddTail(Var(L"a"));
  CPlcObjList list(false, nullptr);
  list.AddTail(Var(L"b"));
  list.AddTail(Var(L"A"));
  // The move can be partial. b goes over, "A" clashes with "a" and stays in the list, and false
  // tells the caller that the list is not empty.
  EXPECT_FALSE(globals.MoveVarList(&list));
  EXPECT_EQ(Names(globals), CString(L"a b"));
  EXPECT_EQ(Names(list), CString(L"A"));
  CPlcObjList mixed(true, nullptr);
  CPlcVarGroup stray(L"stray");
  TrackedVar* v = Var(L"v");
  mixed.AddTail(v);
  mixed.AddTail(&stray);
  EXPECT_TRUE(globals.AddVarList(&mixed));  // the group is skipped
  EXPECT_EQ(Names(globals), CString(L"a b v"));
}

// ---------------------------------------------------------------------------
// Project XML sections

class GlobalVarsXMLTest : public GlobalVarsTest {
 protected:
  // The base SetUp must be called by hand, or the destructor count would carry over. A failed load
  // is fatal here, so the test body does not run on an empty document.
  void SetUp() override {
    GlobalVarsTest::SetUp();
    ASSERT_TRUE(doc.load((CString(RK_TEST_DATA_DIR) + L"/xml-globals/globals.xml").GetString()));
  }
  // Finds a section by element name, starting from the root element.
  CXMLElement Section(const wchar_t* name) { return doc.getDocumentElement().selectSingleNode(name); }

  CXMLDocument doc;
  // Declared before globals, so it is destroyed after them and outlives the groups that were read
  // with a pointer to it.
  CPlcModule module{L"Mod", PLCMODULE_STANDARD};
  CPlcGlobalVars globals;
  // Receives the names refused by the last read.
  CStdVector<CString> dups;
};

TEST_F(GlobalVarsXMLTest, GroupsAndTheirSettings) {
  // False says that at least one name was refused; everything else in the section is still loaded.
  EXPECT_FALSE(globals.CreateFromXMLNode(Section(L"globalVars"), ATTVAR_NONE, dups, &module));
  // The second "speed" of the group is refused by the group and reported.
  EXPECT_EQ(dups, (CStdVector<CString>{L"speed"}));
  EXPECT_EQ(Names(globals.GetVarGroups()), CString(L"Motors Valves Ungrouped_vars"));
  EXPECT_EQ(Names(globals), CString(L"Speed Torque Open Loose"));
  const CPlcVarGroup* motors = globals.GetGroup(L"Motors");
  EXPECT_TRUE(motors->IsReadOnly());
  EXPECT_TRUE(motors->GetExcludeFromBuild());
  EXPECT_TRUE(motors->IsHidden());
  EXPECT_EQ(motors->GetDescription(), CString(L"Drive data"));
  EXPECT_EQ(motors->GetTitle(), CString(L"Motors title"));
  EXPECT_EQ(motors->GetVersion().ToString(), CString(L"2.1.0"));
  // The module name of a group comes from the module passed to the reader.
  EXPECT_EQ(motors->GetModuleName(), CString(L"Mod"));
  // Read-only and exclude-from-build are set on the group and must reach each of its variables.
  for (const CPlcObject* var : *motors->GetVarList()) {
    EXPECT_TRUE(var->IsReadOnly());
    EXPECT_TRUE(var->GetExcludeFromBuild());
  }
  EXPECT_FALSE(globals.GetGroup(L"Valves")->IsReadOnly());
  EXPECT_EQ(globals.GetUnGrouped()->GetVarList()->GetHead()->GetName().Get(), CString(L"Loose"));

  // Read-only on an existing group is ignored; a refused new group is kept
  // standalone with its variables and its clash reported.
  EXPECT_FALSE(globals.CreateFromXMLNode(Section(L"moreGlobals"), ATTVAR_NONE, dups, &module));
  // Only the clash of this second read is listed; the "speed" of the first read is gone, so the
  // list is replaced and not extended.
  EXPECT_EQ(dups, (CStdVector<CString>{L"Loose"}));
  EXPECT_TRUE(motors->IsReadOnly());
  EXPECT_EQ(Names(*motors->GetVarList()), CString(L"Speed Torque Current"));
  // A variable that joins an existing read-only group becomes read-only as well.
  EXPECT_TRUE(motors->GetVarList()->GetTail()->IsReadOnly());
  const CPlcVarGroup* late = globals.GetGroup(L"Late");
  ASSERT_NE(late, nullptr);
  // Late can be found by name although it is not attached. Neither of its variables is in the
  // global list, not even Fresh, which has no clash.
  EXPECT_EQ(late->GetGlobalVarContainer(), nullptr);
  EXPECT_EQ(Names(*late->GetVarList()), CString(L"Loose Fresh"));
  EXPECT_EQ(Names(globals), CString(L"Speed Torque Open Loose Current"));
}

TEST_F(GlobalVarsXMLTest, RetainSectionReportsEveryRepeatedName) {
  EXPECT_FALSE(globals.CreateFromXMLNode(Section(L"retainVars"), ATTVAR_RETAIN, dups, &module));
  // One entry for each refused occurrence, in its own spelling: Hours is refused twice, as "Hours"
  // and as "HOURS", while the first one read is kept.
  EXPECT_EQ(dups, (CStdVector<CString>{L"Counter", L"Hours", L"HOURS"}));
  EXPECT_EQ(Names(globals), CString(L"Counter Hours"));
  for (const CPlcObject* var : globals) EXPECT_EQ(var->GetAsVar()->GetAttr(), ATTVAR_RETAIN);
}

TEST_F(GlobalVarsXMLTest, ConstantSectionFallsBackToMarkedVarsInGroupsOnly) {
  EXPECT_TRUE(globals.CreateFromXMLNode(Section(L"constVars"), ATTVAR_CONSTANT, dups, &module));
  EXPECT_TRUE(dups.empty());
  EXPECT_EQ(Names(*globals.GetGroup(L"Limits")->GetVarList()), CString(L"MaxSpeed"));
  EXPECT_EQ(Names(*globals.GetGroup(L"Explicit")->GetVarList()), CString(L"Pi"));
  EXPECT_EQ(Names(*globals.GetUnGrouped()->GetVarList()), CString(L"Eps"));
  // The attribute passed to the reader ends up on the variables of all three groups, the implicit
  // one included.
  for (const CPlcObject* var : globals) EXPECT_EQ(var->GetAsVar()->GetAttr(), ATTVAR_CONSTANT);
}

TEST_F(GlobalVarsXMLTest, PicturesOfAGroup) {
  EXPECT_TRUE(globals.CreateFromXMLNode(Section(L"imageGroups"), ATTVAR_NONE, dups, &module));
  const CPlcVarGroup* group = globals.GetGroup(L"Pictured");
  ASSERT_NE(group, nullptr);
  // The count includes the icon: one.png and two.bmp make two. The list of image names checked at
  // the end leaves the icon out.
  ASSERT_EQ(group->GetImageList()->GetCount(), 2);  // the empty one is dropped
  ASSERT_NE(group->GetIcon(), nullptr);
  EXPECT_EQ(group->GetIcon()->GetName(), CString(L"one.png"));
  EXPECT_EQ(group->GetIcon()->GetHeight(), 3);
  const CPlcImage* bmp = group->GetImage(L"two.bmp");
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->GetWidth(), 0);  // "x7" has no leading digits
  EXPECT_EQ(bmp->GetBufferSize(), 2);
  EXPECT_EQ(group->GetImagesNameList(), (CStdVector<CString>{L"two.bmp"}));
}

TEST_F(GlobalVarsXMLTest, DeclarationTexts) {
  // The result is ignored, since this section is known to contain a refused name; only its groups
  // are needed here.
  globals.CreateFromXMLNode(Section(L"globalVars"), ATTVAR_NONE, dups, &module);
  // Texts are matched to groups by name. Motors exists and receives its text, while OnlyText does
  // not and is created, attached to the container and given the module name passed here.
  EXPECT_TRUE(globals.CreateDeclarationFromXMLNode(Section(L"declarations"), L"Src"));
  const CPlcVarGroup* motors = globals.GetGroup(L"Motors");
  EXPECT_TRUE(motors->GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_TRUE(motors->GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_EQ(motors->GetIECDeclaration().GetIECDeclarationString(), CString(L"VAR_GLOBAL\n  Speed : INT;\nEND_VAR"));
  EXPECT_EQ(motors->GetVarList()->GetCount(), 2);  // variables are not read here
  const CPlcVarGroup* only = globals.GetGroup(L"OnlyText");
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->GetGlobalVarContainer(), &globals);
  EXPECT_EQ(only->GetModuleName(), CString(L"Src"));
  EXPECT_FALSE(only->GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_TRUE(only->GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_EQ(globals.GetGroup(L"Valves")->GetIECDeclaration().GetIECDeclarationString(), CString());
}

}  // namespace
