// Variable groups: unique names, ownership standalone and joined, flags that
// pass to the variables, moves between groups, resets, copies, compare, the
// IEC group name, the declaration-text hooks and the pictures.

#include <Magick++.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "TestCaseName.h"
#include "core/PlcImage.h"
#include "core/PlcImageList.h"
#include "core/PlcModule.h"
#include "core/RKPlcCmpApp.h"
#include "parse/ParserDeclException.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

// Shared by all tests of this file through TrackedVar; the fixture sets it back to zero, so a test
// can compare it with absolute numbers.
int g_destroyed = 0;

// A variable that counts its destruction.
class TrackedVar : public CPlcVar {
 public:
  explicit TrackedVar(const wchar_t* name) { SetName(name); }
  // Only objects created as TrackedVar are counted. Plain CPlcVar objects, such as those made by
  // copying a group, leave the counter alone.
  ~TrackedVar() override { ++g_destroyed; }
};

// The result is a bare pointer: a group that accepts it takes it over, but if the group refuses
// it, the test still has to free it.
TrackedVar* Var(const wchar_t* name) { return new TrackedVar(name); }

// Joins the names in list order with single blanks, so one comparison checks content, order and
// spelling. An empty list gives an empty text.
CString Names(const CPlcObjList& list) {
  CString text;
  for (const CPlcObject* obj : list) {
    if (!text.IsEmpty()) text += L" ";
    text += obj->GetName().Get();
  }
  return text;
}

class VarGroupTest : public ::testing::Test {
 protected:
  // Runs before each test, so destructions from an earlier test do not count in the next one.
  void SetUp() override { g_destroyed = 0; }
};

// Fixes the starting state other code can build on: no container, a declaration text that counts
// as valid but is not active, and an image list that exists although it is empty.
TEST_F(VarGroupTest, NewGroup) {
  CPlcVarGroup group(L"Motors");
  EXPECT_EQ(group.GetObjectType(), PLCOBJ_VARGROUP);
  EXPECT_EQ(group.GetName().Get(), CString(L"Motors"));
  EXPECT_TRUE(group.IsEmpty());
  EXPECT_TRUE(group.GetVarList()->IsTmpList());
  EXPECT_EQ(group.GetGlobalVarContainer(), nullptr);
  EXPECT_TRUE(group.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_FALSE(group.GetIECDeclaration().GetIECDeclarationActive());
  ASSERT_NE(group.GetImageList(), nullptr);
  EXPECT_TRUE(group.GetImageList()->IsEmpty());
}

TEST_F(VarGroupTest, DuplicateNameInAnyCaseIsRefusedAndLeavesTheVariableAlone) {
  CPlcVarGroup group(L"G");
  ASSERT_TRUE(group.AddVar(Var(L"Speed")));
  // The refused variable stays with the caller, hence the unique_ptr; without it the object would
  // leak.
  std::unique_ptr<TrackedVar> dup(Var(L"SPEED"));
  EXPECT_FALSE(group.AddVar(dup.get()));
  // A refusal must come before any linking, or the variable would point to a group that does not
  // list it.
  EXPECT_EQ(dup->GetParentGroup(), nullptr);
  EXPECT_TRUE(dup->GetGroup().IsEmpty());
  EXPECT_EQ(Names(*group.GetVarList()), CString(L"Speed"));
  ProgramErrorCapture capture;
  // Null is a programming error and is reported, in addition to the false return.
  EXPECT_FALSE(group.AddVar(nullptr));
  EXPECT_EQ(capture.Count(), 1u);
}

// Settings reach a variable in two ways: AddVar copies the current ones, and later setter calls on
// the group pass them on to the variables already inside.
TEST_F(VarGroupTest, AddVarRecordsTheGroupAndItsSettings) {
  CPlcVarGroup group(L"G");
  group.SetReadOnly(true);
  group.SetExcludeFromBuild(true);
  group.SetExcludeFromBuildIfNotDefString(L"SIM");
  TrackedVar* var = Var(L"a");
  ASSERT_TRUE(group.AddVar(var));
  EXPECT_EQ(var->GetParentGroup(), &group);
  EXPECT_EQ(var->GetGroup(), CString(L"G"));
  EXPECT_TRUE(var->IsReadOnly());
  EXPECT_TRUE(var->GetExcludeFromBuild());
  EXPECT_EQ(var->GetExcludeFromBuildIfNotDefString(), CString(L"SIM"));
  // The group's own texts and hidden flag do not pass to the variables.
  group.SetHidden(true);
  group.SetDescription(L"d");
  EXPECT_FALSE(var->IsHidden());
  EXPECT_TRUE(var->GetDescription().IsEmpty());
  // Flags set later pass to every variable.
  group.SetReadOnly(false);
  group.SetExcludeFromBuild(false);
  EXPECT_FALSE(var->IsReadOnly());
  EXPECT_FALSE(var->GetExcludeFromBuild());
}

// The two kinds of settings behave differently in a move: the read-only flag travels with the
// variable, while the exclude settings are replaced by those of the target.
TEST_F(VarGroupTest, ChangeGroupKeepsReadOnlyAndTakesTheTargetsExcludeSettings) {
  CPlcVarGroup ro(L"RO");
  CPlcVarGroup rw(L"RW");
  ro.SetReadOnly(true);
  rw.SetExcludeFromBuildIfNotDefString(L"X");
  TrackedVar* var = Var(L"a");
  ASSERT_TRUE(ro.AddVar(var));
  ASSERT_TRUE(ro.ChangeGroup(var, &rw));
  // RW is not read-only, so this flag can only have come along from RO.
  EXPECT_TRUE(var->IsReadOnly());
  EXPECT_EQ(var->GetParentGroup(), &rw);
  EXPECT_EQ(var->GetGroup(), CString(L"RW"));
  EXPECT_EQ(var->GetExcludeFromBuildIfNotDefString(), CString(L"X"));
  EXPECT_TRUE(ro.IsEmpty());
  EXPECT_EQ(Names(*rw.GetVarList()), CString(L"a"));
  // Not in the group any more.
  EXPECT_FALSE(ro.ChangeGroup(var, &rw));
}

// A move is possible only between groups of the same global list, since that list holds the
// variables of its groups in one flat list.
TEST_F(VarGroupTest, ChangeGroupAcrossListsIsRefused) {
  CPlcGlobalVars first;
  CPlcGlobalVars second;
  auto* a = new CPlcVarGroup(L"A");
  auto* b = new CPlcVarGroup(L"B");
  TrackedVar* var = Var(L"v");
  ASSERT_TRUE(a->AddVar(var));
  // From here on the global lists own the groups, so the test does not delete a and b.
  ASSERT_EQ(first.AddGroup(a), GLOBALVARS_OK);
  ASSERT_EQ(second.AddGroup(b), GLOBALVARS_OK);
  CPlcVarGroup standalone(L"S");
  // Three refusals in turn: between two global lists, from a joined group to a standalone one, and
  // from a standalone group that does not hold the variable.
  EXPECT_FALSE(a->ChangeGroup(var, b));
  EXPECT_FALSE(a->ChangeGroup(var, &standalone));
  EXPECT_FALSE(standalone.ChangeGroup(var, a));
  // After the refusals nothing may be half done: group pointer, both variable lists and the parent
  // list are as before.
  EXPECT_EQ(var->GetParentGroup(), a);
  EXPECT_EQ(Names(*a->GetVarList()), CString(L"v"));
  EXPECT_TRUE(b->IsEmpty());
  EXPECT_TRUE(standalone.IsEmpty());
  EXPECT_EQ(var->GetParentList(), &first);
  // Within one list it moves, and the flat list stays as it was.
  auto* c = new CPlcVarGroup(L"C");
  ASSERT_EQ(first.AddGroup(c), GLOBALVARS_OK);
  EXPECT_TRUE(a->ChangeGroup(var, c));
  // The flat list spans all groups, so a move inside it changes the variable's group and not its
  // place here.
  EXPECT_EQ(Names(first), CString(L"v"));
}

// A group outside a global list owns its variables, so the end of the scope frees both.
TEST_F(VarGroupTest, StandaloneGroupDestroysItsVariables) {
  {
    CPlcVarGroup group(L"G");
    group.AddVar(Var(L"a"));
    group.AddVar(Var(L"b"));
  }
  EXPECT_EQ(g_destroyed, 2);
}

// Joining a global list hands the variables to the flat list, so the end of the group must not
// free them.
TEST_F(VarGroupTest, DestroyingAJoinedGroupLeavesTheVariablesToTheList) {
  CPlcGlobalVars globals;
  auto* group = new CPlcVarGroup(L"G");
  TrackedVar* a = Var(L"a");
  TrackedVar* b = Var(L"b");
  group->AddVar(a);
  group->AddVar(b);
  ASSERT_EQ(globals.AddGroup(group), GLOBALVARS_OK);
  {
    // The group list owns the group: destroying it behind the list's back is
    // reported, and the list lets go of it.
    ProgramErrorCapture capture;
    delete group;
    // At least one report is asked for, not an exact number, so more than one object may complain
    // about the deletion.
    EXPECT_GE(capture.Count(), 1u);
  }
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(globals.GetGroupCount(), 0);
  // The variables live on in the flat list without a group; their group pointers are cleared, as
  // they would otherwise point to freed memory.
  EXPECT_EQ(Names(globals), CString(L"a b"));
  EXPECT_EQ(a->GetParentGroup(), nullptr);
  EXPECT_TRUE(a->GetGroup().IsEmpty());
  EXPECT_EQ(b->GetParentGroup(), nullptr);
}

// RemoveVar means two things: for a standalone group it only unlinks and hands the variable to the
// caller, for a joined group it destroys the variable. After a removal from a joined group the
// pointer must not be used again.
TEST_F(VarGroupTest, RemoveVarUnlinksStandaloneAndDestroysJoined) {
  CPlcVarGroup standalone(L"S");
  TrackedVar* free = Var(L"free");
  standalone.AddVar(free);
  EXPECT_TRUE(standalone.RemoveVar(free));
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(free->GetParentGroup(), nullptr);
  EXPECT_TRUE(free->GetGroup().IsEmpty());
  // The variable is no longer in the group, so a second removal finds nothing and returns false.
  EXPECT_FALSE(standalone.RemoveVar(free));
  delete free;  // the caller owns it now
  EXPECT_EQ(g_destroyed, 1);

  CPlcGlobalVars globals;
  auto* joined = new CPlcVarGroup(L"J");
  ASSERT_EQ(globals.AddGroup(joined), GLOBALVARS_OK);
  TrackedVar* var = Var(L"v");
  ASSERT_TRUE(joined->AddVar(var));
  EXPECT_EQ(var->GetParentList(), &globals);
  EXPECT_TRUE(joined->RemoveVar(var));
  // One destruction came from the delete above, the second from RemoveVar itself.
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_TRUE(globals.IsEmpty());
}

// Names are unique within one group, not across the global list: x in A does not keep X out of B,
// and the flat list then holds both.
TEST_F(VarGroupTest, JoinedGroupAcceptsANameAnotherGroupHolds) {
  CPlcGlobalVars globals;
  auto* a = new CPlcVarGroup(L"A");
  auto* b = new CPlcVarGroup(L"B");
  ASSERT_EQ(globals.AddGroup(a), GLOBALVARS_OK);
  ASSERT_EQ(globals.AddGroup(b), GLOBALVARS_OK);
  ASSERT_TRUE(a->AddVar(Var(L"x")));
  EXPECT_TRUE(b->AddVar(Var(L"X")));
  EXPECT_EQ(Names(globals), CString(L"x X"));
}

// Reset empties the variables and leaves the declaration text, which therefore need not match the
// variables afterwards.
TEST_F(VarGroupTest, ResetStandaloneDestroysAndKeepsTheText) {
  CPlcVarGroup group(L"G");
  group.AccessIECDeclaration().SetIECDeclarationString(L"VAR_GLOBAL END_VAR");
  group.AddVar(Var(L"a"));
  group.AddVar(Var(L"b"));
  EXPECT_TRUE(group.Reset());
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_TRUE(group.IsEmpty());
  EXPECT_EQ(group.GetIECDeclaration().GetIECDeclarationString(), CString(L"VAR_GLOBAL END_VAR"));
}

// Reset removes the variables one after another and stops at the first it cannot remove. With a,
// b, c and b missing from the flat list, a is destroyed, b fails, and c is not reached.
TEST_F(VarGroupTest, ResetStoppingMidwayLeavesOnlyLiveVariables) {
  CPlcGlobalVars globals;
  auto* group = new CPlcVarGroup(L"G");
  ASSERT_EQ(globals.AddGroup(group), GLOBALVARS_OK);
  TrackedVar* a = Var(L"a");
  TrackedVar* b = Var(L"b");
  TrackedVar* c = Var(L"c");
  group->AddVar(a);
  group->AddVar(b);
  group->AddVar(c);
  // b leaves the flat list behind the group's back.
  ASSERT_TRUE(globals.CPlcObjList::Remove(b, false));
  EXPECT_FALSE(group->Reset());
  EXPECT_EQ(g_destroyed, 1);  // a only
  // b stays listed because it was not destroyed; what the group lists after a failed reset must
  // still be valid objects.
  EXPECT_EQ(Names(*group->GetVarList()), CString(L"b c"));
  EXPECT_EQ(Names(globals), CString(L"c"));
  EXPECT_EQ(b->GetParentGroup(), group);
  // b belongs to nobody now; take it out and free it.
  EXPECT_FALSE(group->RemoveVar(b));  // the flat list does not hold it
  // Neither list owns b any more, so the test has to free it. The group is checked afterwards to
  // make sure that no pointer to the freed object remains.
  delete b;
  EXPECT_EQ(Names(*group->GetVarList()), CString(L"c"));
}

// AddVarList works through the list in order and gives up at the first object that is not a
// variable: a is in, the group object is reported, c is never reached. What was added before stays
// in the group.
TEST_F(VarGroupTest, AddVarListStopsAtTheFirstUnfitElement) {
  CPlcObjList list(false, nullptr);
  list.AddTail(Var(L"a"));
  list.AddTail(new CPlcVarGroup(L"notavar"));
  list.AddTail(Var(L"c"));
  CPlcVarGroup group(L"G");
  ProgramErrorCapture capture;
  EXPECT_FALSE(group.AddVarList(&list));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(Names(*group.GetVarList()), CString(L"a"));
  CPlcObjList empty(true, nullptr);
  // An empty list and a null list both return false, so false does not always mean that an element
  // was refused.
  EXPECT_FALSE(group.AddVarList(&empty));
  EXPECT_FALSE(group.AddVarList(nullptr));
  // The group only references what the owning list holds.
  group.RemoveVar(static_cast<CPlcVar*>(list.GetHead()));
}

// Unlike AddVarList, this goes on after a refusal: DUP clashes with dup and stays in the source
// list, while a and b move. The false return only says that something was left behind.
TEST_F(VarGroupTest, MoveVarListKeepsWhatTheGroupRefuses) {
  CPlcVarGroup group(L"G");
  group.AddVar(Var(L"dup"));
  CPlcObjList list(false, nullptr);
  list.AddTail(Var(L"a"));
  list.AddTail(Var(L"DUP"));
  list.AddTail(Var(L"b"));
  EXPECT_FALSE(group.MoveVarList(&list));
  EXPECT_EQ(Names(*group.GetVarList()), CString(L"dup a b"));
  // A refused variable keeps its owner, so it is neither lost nor held twice.
  EXPECT_EQ(Names(list), CString(L"DUP"));
  EXPECT_EQ(g_destroyed, 0);

  CPlcObjList clean(false, nullptr);
  clean.AddTail(Var(L"c"));
  // If nothing clashes, the source ends up empty and the result is true.
  EXPECT_TRUE(group.MoveVarList(&clean));
  EXPECT_TRUE(clean.IsEmpty());
  EXPECT_EQ(static_cast<const CPlcVar*>(group.GetVarList()->GetTail())->GetParentGroup(), &group);
}

// The overload that takes a group also skips clashes, but it returns true all the same. A caller
// who needs to know whether everything moved has to look at what is left in the source.
TEST_F(VarGroupTest, MoveVarListFromAGroupKeepsTheClashesInTheSource) {
  CPlcVarGroup source(L"S");
  CPlcVarGroup target(L"T");
  target.AddVar(Var(L"b"));
  source.AddVar(Var(L"a"));
  source.AddVar(Var(L"B"));
  source.AddVar(Var(L"c"));
  EXPECT_TRUE(target.MoveVarList(source));
  // The target starts with b, takes a, refuses B because case does not count, and takes c.
  EXPECT_EQ(Names(*target.GetVarList()), CString(L"b a c"));
  EXPECT_EQ(Names(*source.GetVarList()), CString(L"B"));
  // The variable left behind must still point to its own group, not to the target that refused it.
  EXPECT_EQ(static_cast<const CPlcVar*>(source.GetVarList()->GetHead())->GetParentGroup(), &source);
  EXPECT_EQ(g_destroyed, 0);
}

// A renamed variable is found by its new name only, in the group and in a view
// of it, and the group refuses a second variable of the new name; joined (the
// global flat list owns the variable) and standalone alike.
TEST_F(VarGroupTest, RenamedVariableIsFoundAndGuardedUnderItsNewName) {
  // Both kinds of ownership run through the same steps, because the name lookup has to follow a
  // rename in either of them.
  for (const bool joined : {true, false}) {
    SCOPED_TRACE(joined ? "joined" : "standalone");
    ProgramErrorCapture capture;
    CPlcGlobalVars globals;
    auto* group = new CPlcVarGroup(L"G");
    // Owns the group only in the standalone round; in the joined round it stays empty and the
    // global list owns the group.
    std::unique_ptr<CPlcVarGroup> standalone;
    if (joined)
      ASSERT_EQ(globals.AddGroup(group), GLOBALVARS_OK);
    else
      standalone.reset(group);
    TrackedVar* speed = Var(L"speed");
    ASSERT_TRUE(group->AddVar(speed));
    ASSERT_TRUE(group->AddVar(Var(L"torque")));
    // The view is taken before the rename, so it shows whether an existing view follows later name
    // changes.
    CPlcVarGroup view(*group);

    speed->SetName(L"rpm");

    for (const CPlcVarGroup* g : {static_cast<const CPlcVarGroup*>(group), static_cast<const CPlcVarGroup*>(&view)}) {
      EXPECT_EQ(g->GetVarList()->FindByName(L"RPM"), speed);
      // Finding the variable under its new name is not enough: a lookup that still knew the old
      // name would return it here.
      EXPECT_EQ(g->GetVarList()->FindByName(L"speed"), nullptr);
    }
    if (joined) {
      EXPECT_EQ(globals.FindByName(L"rpm"), speed);
    }
    // Kept in a unique_ptr because the group is expected to refuse it.
    std::unique_ptr<TrackedVar> clash(Var(L"Rpm"));
    EXPECT_FALSE(group->AddVar(clash.get()));
    EXPECT_EQ(clash->GetParentGroup(), nullptr);
    // The old name is free again, so a new variable may take it; a leftover entry for the old name
    // would refuse it.
    EXPECT_TRUE(group->AddVar(Var(L"speed")));
    EXPECT_EQ(Names(*group->GetVarList()), CString(L"rpm torque speed"));
    // A clash of names is an ordinary refusal and is not reported as a program error.
    EXPECT_EQ(capture.Count(), 0u);
  }
}

// The copy constructor gives a second look at the same objects: the view lists the same variable
// pointers and the same image list, and owns neither.
TEST_F(VarGroupTest, CopyConstructorIsAViewThatFreesNothing) {
  auto* source = new CPlcVarGroup(L"G");
  TrackedVar* a = Var(L"a");
  source->AddVar(a);
  {
    CPlcVarGroup view(*source);
    EXPECT_TRUE(view.IsView());
    EXPECT_EQ(view.GetVarList()->GetHead(), a);
    EXPECT_EQ(view.GetImageList(), source->GetImageList());
  }
  // The end of the view must free nothing and must not clear the variable's link to its real
  // group.
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(a->GetParentGroup(), source);
  EXPECT_EQ(a->GetGroup(), CString(L"G"));
  // Only the end of the real group destroys the variable.
  delete source;
  EXPECT_EQ(g_destroyed, 1);
}

// CreateCopy, in contrast to the copy constructor, clones the variables and owns the clones. The
// image list is the exception: copy and source hold the same one, so a change to the pictures of
// one group shows in the other.
TEST_F(VarGroupTest, CreateCopyIsDeepAndSharesThePictures) {
  CPlcVarGroup source(L"G");
  source.SetDescription(L"about");
  source.AccessIECDeclaration().SetIECDeclarationActive(true);
  TrackedVar* a = Var(L"a");
  a->SetAttr(ATTVAR_RETAIN);
  source.AddVar(a);
  std::unique_ptr<CPlcVarGroup> copy(static_cast<CPlcVarGroup*>(source.CreateCopy()));
  EXPECT_FALSE(copy->IsView());
  EXPECT_EQ(copy->GetName().Get(), CString(L"G"));
  EXPECT_EQ(copy->GetDescription(), CString(L"about"));
  EXPECT_TRUE(copy->GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_EQ(copy->GetImageList(), source.GetImageList());
  ASSERT_EQ(copy->GetVarList()->GetCount(), 1);
  const CPlcVar* copied = copy->GetVarList()->GetHead()->GetAsVar();
  EXPECT_NE(copied, a);
  // The clones have to be linked to the copy; a link back to the source would mix up the two
  // groups.
  EXPECT_EQ(copied->GetParentGroup(), copy.get());
  EXPECT_EQ(copied->GetAttr(), ATTVAR_RETAIN);
  EXPECT_EQ(a->GetParentGroup(), &source);
  copy.reset();
  EXPECT_EQ(g_destroyed, 0);  // the copy was a CPlcVar, the source's is untouched
  EXPECT_EQ(source.GetVarList()->GetHead(), a);
}

// Assignment expects an empty target. Into a filled one it is reported but still carried out: t
// stays, s is appended and the name becomes S.
TEST_F(VarGroupTest, AssignmentToAGroupInUseIsReported) {
  CPlcVarGroup source(L"S");
  source.AddVar(Var(L"s"));
  CPlcVarGroup target(L"T");
  target.AddVar(Var(L"t"));
  ProgramErrorCapture capture;
  target = source;
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(Names(*target.GetVarList()), CString(L"t s"));
  EXPECT_EQ(target.GetName().Get(), CString(L"S"));
}

// Compare returns 0 for equal and a positive value for a difference. The differing descriptions of
// the two groups do not count.
TEST_F(VarGroupTest, CompareLooksAtTheVariablesOnly) {
  // One name: a variable's group text is one of its compared fields.
  CPlcVarGroup a(L"G");
  CPlcVarGroup b(L"G");
  a.SetDescription(L"one");
  b.SetDescription(L"two");
  a.AddVar(Var(L"x"));
  b.AddVar(Var(L"x"));
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.Compare(b, COMPARE_GROUPED, fields, items), 0);
  EXPECT_TRUE(items.empty());
  CPlcStruct structure;
  CPlcVar plain;
  // Objects of another type also give 0, so 0 alone does not prove that a real comparison took
  // place.
  EXPECT_EQ(a.Compare(structure, COMPARE_GROUPED, fields, items), 0);
  EXPECT_EQ(a.Compare(plain, COMPARE_GROUPED, fields, items), 0);
  b.AddVar(Var(L"y"));
  EXPECT_GT(a.Compare(b, COMPARE_GROUPED, fields, items), 0);
  EXPECT_FALSE(items.empty());
  // The extra variable y is recorded as an item; the list of fields stays empty, since the groups'
  // own properties are not compared.
  EXPECT_TRUE(fields.empty());
}

// Sorts the variables into three lists by attribute: constants, retained ones and the rest. Each
// list keeps the order of the group, so p1 stays before p2.
TEST_F(VarGroupTest, GenerateGroupVarsByAttribute) {
  CPlcVarGroup group(L"G");
  TrackedVar* c = Var(L"c");
  c->SetAttr(ATTVAR_CONSTANT);
  TrackedVar* r = Var(L"r");
  r->SetAttr(ATTVAR_RETAIN);
  group.AddVar(Var(L"p1"));
  group.AddVar(c);
  group.AddVar(r);
  group.AddVar(Var(L"p2"));
  // These lists are created with true so that they only refer to the variables; the group still
  // owns and frees them.
  CPlcObjList plain(true, nullptr), constants(true, nullptr), retains(true, nullptr);
  group.GenerateGroupVars(plain, constants, retains);
  EXPECT_EQ(Names(plain), CString(L"p1 p2"));
  EXPECT_EQ(Names(constants), CString(L"c"));
  EXPECT_EQ(Names(retains), CString(L"r"));
}

// Each variable carries its group's name as a text of its own, so a rename has to update the
// variables as well as the group list's lookup.
TEST_F(VarGroupTest, RenamingTheGroupRenamesTheVariablesGroupTexts) {
  CPlcGlobalVars globals;
  auto* group = new CPlcVarGroup(L"Old");
  TrackedVar* a = Var(L"a");
  group->AddVar(a);
  ASSERT_EQ(globals.AddGroup(group), GLOBALVARS_OK);
  group->SetName(L"New");
  EXPECT_EQ(group->GetName().Get(), CString(L"New"));
  EXPECT_EQ(a->GetGroup(), CString(L"New"));
  // Groups are looked up without regard to case, so the lower-case spelling finds New.
  EXPECT_EQ(globals.GetGroup(L"new"), group);
  EXPECT_EQ(globals.GetGroup(L"Old"), nullptr);
}

// A group name as the user gives it and the identifier expected from it.
struct GroupNameCase {
  const wchar_t* in;
  const wchar_t* out;
};

// Shows a failing case as input and expected output instead of raw bytes.
void PrintTo(const GroupNameCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.in) << " -> " << ::testing::PrintToString(c.out);
}

class IECGroupNameTest : public ::testing::TestWithParam<GroupNameCase> {};

TEST_P(IECGroupNameTest, Converts) {
  EXPECT_EQ(CPlcVarGroup::GetIECGroupName(GetParam().in), CString(GetParam().out));
}

// Characters outside ASCII letters, digits and the underscore become underscores, so A-B gives
// A_B. A leading digit gets an underscore in front: 1st gives _1st. If only underscores remain, or
// the name is empty, the result is Ungrouped_vars; a single hyphen goes that way too, by first
// becoming an underscore.
INSTANTIATE_TEST_SUITE_P(Names, IECGroupNameTest,
                         ::testing::Values(GroupNameCase{L"Motor data", L"Motor_data"}, GroupNameCase{L"1st", L"_1st"},
                                           GroupNameCase{L"A-B", L"A_B"}, GroupNameCase{L"", L"Ungrouped_vars"},
                                           GroupNameCase{L"___", L"Ungrouped_vars"},
                                           GroupNameCase{L"_", L"Ungrouped_vars"},
                                           GroupNameCase{L"\u00c4rger", L"_rger"}, GroupNameCase{L"ok_9", L"ok_9"},
                                           GroupNameCase{L"-", L"Ungrouped_vars"}),
                         [](const ::testing::TestParamInfo<GroupNameCase>& info) {
                           // The input is used because several cases share the result
                           // Ungrouped_vars, and gtest needs a different name for each case.
                           return testcase::Name(info.param.in);
                         });

// ---------------------------------------------------------------------------
// Declaration text through the manager's hooks (test doubles here)

class DeclarationHooksTest : public VarGroupTest {
 protected:
  // The declaration text manager is installed when the library is loaded;
  // these tests replace it with doubles and put it back afterwards.
  void SetUp() override {
    // This override hides the fixture's own SetUp, so it is called by hand; otherwise the
    // destruction counter would carry over from the test before.
    VarGroupTest::SetUp();
    // Saved before the empty set goes in. The services are shared by all groups, not held by a
    // single one.
    saved_ = CPlcVarGroup::GetDeclarationTextServices();
    CPlcVarGroup::InstallDeclarationTextServices({});
  }
  void TearDown() override {
    // Without this, tests that run later in the same process would work with the doubles of this
    // one.
    CPlcVarGroup::InstallDeclarationTextServices(saved_);
  }
  CPlcVarGroup::DeclarationTextServices saved_;
};

// With no commit hook the call is reported and returns false before it changes anything: the text
// does not become active and the variable stays.
TEST_F(DeclarationHooksTest, WithoutAManagerNothingIsCommitted) {
  CPlcVarGroup group(L"G");
  group.AddVar(Var(L"a"));
  ProgramErrorCapture capture;
  EXPECT_FALSE(group.SetIECDeclarationWithCommit(L"VAR_GLOBAL END_VAR", nullptr, {}));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_FALSE(group.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_EQ(group.GetVarList()->GetCount(), 1);
}

TEST_F(DeclarationHooksTest, FailedCommitKeepsTheGroupAndTheText) {
  CPlcVarGroup::DeclarationTextServices services;
  // Fails for every text, so the test sees only how the group deals with the exception, not how a
  // text is parsed.
  services.pfnCommit = [](const CString&, CPlcVarGroup&, const std::function<bool(const CString&)>&) {
    throw parser::CParserException("unexpected token", 3, 3, 5, 7, parser::DECL_ERR_SYNTAX);
  };
  CPlcVarGroup::InstallDeclarationTextServices(services);
  CPlcGlobalVars globals;
  auto* group = new CPlcVarGroup(L"G");
  group->AddVar(Var(L"a"));
  ASSERT_EQ(globals.AddGroup(group), GLOBALVARS_OK);
  CString error;
  // The exception must not leave this call; it is turned into the false return and a message in
  // the error argument.
  EXPECT_FALSE(group->SetIECDeclarationWithCommit(L"VAR_GLOBAL\n a : INT;\n b ! INT;\nEND_VAR", &error, {}));
  // The variables stay as they were: a failed commit changes only the text.
  EXPECT_EQ(group->GetVarList()->GetCount(), 1);
  EXPECT_FALSE(globals.IsEmpty());
  EXPECT_EQ(g_destroyed, 0);
  // The refused text is kept as it was entered, marked invalid but active, so it can be shown
  // again and corrected.
  EXPECT_EQ(group->GetIECDeclaration().GetIECDeclarationString(),
            CString(L"VAR_GLOBAL\n a : INT;\n b ! INT;\nEND_VAR"));
  EXPECT_FALSE(group->GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_TRUE(group->GetIECDeclaration().GetIECDeclarationActive());
  // The position is appended to the parser's message on a line of its own, with the line and
  // column taken from the exception thrown by the hook.
  EXPECT_EQ(error, CString(L"unexpected token\nnear line 3, column 5"));
  // An active text is what the group shows.
  EXPECT_EQ(group->GetIECDeclarationString(), group->GetIECDeclaration().GetIECDeclarationString());
}

// Follows one successful commit: the hook empties the group, asks the name callback and adds a
// variable, after which the text counts as valid and active.
TEST_F(DeclarationHooksTest, CommitRebuildsThroughTheManager) {
  CPlcVarGroup::DeclarationTextServices services;
  services.pfnCommit = [](const CString&, CPlcVarGroup& group, const std::function<bool(const CString&)>& valid) {
    group.Reset();
    // The callback may be an empty function object, as other tests pass it, and calling an empty
    // one would throw; so it is tested first.
    if (valid && valid(L"fromText")) group.AddVar(Var(L"fromText"));
  };
  // Makes the text recognisable by its prefix, so the checks can tell a generated declaration from
  // a stored one.
  services.pfnUpdate = [](const CPlcVarGroup& group) {
    return CString(L"generated:") + Names(*group.GetVarList());
  };
  CPlcVarGroup::InstallDeclarationTextServices(services);
  CPlcVarGroup group(L"G");
  group.AddVar(Var(L"old"));
  // No text is active yet, so the group asks the hook for one generated from its variables.
  EXPECT_EQ(group.GetIECDeclarationString(), CString(L"generated:old"));
  bool asked = false;
  // The assignment inside the lambda both notes the call and returns true, which accepts the name.
  EXPECT_TRUE(group.SetIECDeclarationWithCommit(L"TEXT", nullptr, [&](const CString&) { return asked = true; }));
  EXPECT_TRUE(asked);
  EXPECT_EQ(Names(*group.GetVarList()), CString(L"fromText"));
  EXPECT_TRUE(group.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_TRUE(group.GetIECDeclaration().GetIECDeclarationActive());
  // Once a text has been committed, the stored one is returned and the update hook no longer
  // decides the result.
  EXPECT_EQ(group.GetIECDeclarationString(), CString(L"TEXT"));
}

TEST_F(DeclarationHooksTest, RenamePatchesAnActiveTextOnly) {
  CPlcVarGroup::DeclarationTextServices services;
  // Throws when the old name is not in the text, which is the case the second pass below runs
  // into.
  services.pfnRenameVar = [](const CString& text, const CString& oldName, const CString& newName, CPlcObject*) {
    if (text.Find(oldName) < 0) throw parser::CParserException("not declared", 1, 1, 1, 1, parser::DECL_ERR_SYNTAX);
    CString out = text;
    out.Replace(oldName, newName);
    return out;
  };
  CPlcVarGroup::InstallDeclarationTextServices(services);
  CPlcVarGroup group(L"G");
  TrackedVar* var = Var(L"speed");
  group.AddVar(var);
  group.AccessIECDeclaration().SetIECDeclarationString(L"speed : INT;");
  // The variable is renamed first and the old name passed along, since the group can read only the
  // new name from the variable.
  var->SetName(L"rpm");
  group.UpdateVarIECDeclaration(var, L"speed");
  EXPECT_EQ(group.GetIECDeclaration().GetIECDeclarationString(), CString(L"speed : INT;"));  // inactive
  group.AccessIECDeclaration().SetIECDeclarationActive(true);
  group.UpdateVarIECDeclaration(var, L"speed");
  EXPECT_EQ(group.GetIECDeclaration().GetIECDeclarationString(), CString(L"rpm : INT;"));
  // A second pass finds the old name gone and leaves the text.
  group.UpdateVarIECDeclaration(var, L"speed");
  EXPECT_EQ(group.GetIECDeclaration().GetIECDeclarationString(), CString(L"rpm : INT;"));
  // Starts only here, so it counts the null variable alone and says nothing about the pass before
  // it.
  ProgramErrorCapture capture;
  group.UpdateVarIECDeclaration(nullptr, L"x");
  EXPECT_EQ(capture.Count(), 1u);
}

// A move also keeps the active declaration texts in step: the variable is deleted from the text of
// the source and added to that of the target.
TEST_F(DeclarationHooksTest, ChangeGroupEditsBothActiveTexts) {
  CPlcVarGroup::DeclarationTextServices services;
  // Works on entries that end in a semicolon: deleting v from a;v; leaves a;.
  services.pfnDeleteVar = [](const CString& text, const CString& name) {
    CString out = text;
    out.Replace(name + L";", L"");
    return out;
  };
  services.pfnAddVar = [](const CString& text, const CPlcVar& var) { return text + var.GetName().Get() + L";"; };
  CPlcVarGroup::InstallDeclarationTextServices(services);
  CPlcVarGroup from(L"From");
  CPlcVarGroup to(L"To");
  TrackedVar* var = Var(L"v");
  from.AddVar(var);
  from.AccessIECDeclaration().SetIECDeclarationString(L"a;v;");
  from.AccessIECDeclaration().SetIECDeclarationActive(true);
  to.AccessIECDeclaration().SetIECDeclarationString(L"b;");
  to.AccessIECDeclaration().SetIECDeclarationActive(true);
  // After this move the texts read a; and b;v;, matching the variables of the two groups.
  EXPECT_TRUE(from.ChangeGroup(var, &to));
  EXPECT_EQ(from.GetIECDeclaration().GetIECDeclarationString(), CString(L"a;"));
  EXPECT_EQ(to.GetIECDeclaration().GetIECDeclarationString(), CString(L"b;v;"));

  // A failed edit is reported; the move has been made and the second edit is not.
  services.pfnDeleteVar = [](const CString&, const CString&) -> CString {
    throw parser::CParserException("bad", 1, 1, 1, 1, parser::DECL_ERR_SYNTAX);
  };
  CPlcVarGroup::InstallDeclarationTextServices(services);
  ProgramErrorCapture capture;
  // A false result does not mean that nothing happened. The variable is already back in From, but
  // its entry still stands in the text of To, and the text of From was not touched.
  EXPECT_FALSE(to.ChangeGroup(var, &from));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(var->GetParentGroup(), &from);
  EXPECT_EQ(from.GetIECDeclaration().GetIECDeclarationString(), CString(L"a;"));
}

// ---------------------------------------------------------------------------
// Pictures

class ScratchFolder {
 public:
  // The folder name joins the process id with a running number, so parallel test runs and two
  // folders within one test do not meet.
  ScratchFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("rk_groups_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  // The form with an error code is used because an exception leaving a destructor would end the
  // program.
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  CString Path() const { return CString(Utf8ToWide(path_.string().c_str(), path_.string().size()).c_str()); }
  // Returns the full path in the form the image functions take, so a test can create a file and
  // load it in one expression.
  CString Write(const std::string& name, const std::vector<BYTE>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the path is returned, so that the buffered bytes are on disk when the caller
    // opens the file.
    out.close();
    return Path() + L"/" + CString(Utf8ToWide(name.c_str(), name.size()).c_str());
  }
  std::vector<BYTE> Read(const std::string& name) const {
    // A file that is missing gives an empty vector here, not an error; a later check of the
    // contents then fails.
    std::ifstream in(path_ / name, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

// Returns a one-coloured picture encoded in the given format, so tests need no picture files of
// their own.
std::vector<BYTE> MakePicture(int width, int height, const char* format) {
  // The library has to be initialised before the first image object is made.
  CPlcImage::InitializeImageLibrary();
  Magick::Image image(Magick::Geometry(width, height), Magick::Color("blue"));
  // Without a file name to go by, the encoder for the blob is chosen by this setting.
  image.magick(format);
  Magick::Blob blob;
  image.write(&blob);
  const BYTE* data = static_cast<const BYTE*>(blob.data());
  // The bytes are copied out, since the blob gives up its memory when the function returns.
  return std::vector<BYTE>(data, data + blob.length());
}

// A group has at most one icon, and adding another replaces it. Other pictures are replaced by
// name without regard to case.
TEST_F(VarGroupTest, IconIsReplacedAndNamesReplaceWithoutCase) {
  ScratchFolder folder;
  CPlcVarGroup group(L"G");
  const CString icon1 = folder.Write("icon1.png", MakePicture(16, 16, "PNG"));
  const CString icon2 = folder.Write("icon2.png", MakePicture(32, 32, "PNG"));
  const CString pic = folder.Write("Pic.gif", MakePicture(200, 100, "GIF"));
  const CString picUpper = folder.Write("PIC.GIF", MakePicture(20, 10, "GIF"));
  const CString big = folder.Write("big.png", MakePicture(101, 10, "PNG"));
  EXPECT_EQ(group.AddImageFromFile(icon1, true), IMAGE_LOAD_OK);
  EXPECT_EQ(group.AddImageFromFile(pic, false), IMAGE_LOAD_OK);
  EXPECT_EQ(group.AddImageFromFile(icon2, true), IMAGE_LOAD_OK);
  // The refused icon, 101 pixels wide, must not remove the valid one already there.
  EXPECT_EQ(group.AddImageFromFile(big, true), IMAGE_LOAD_ICON_TOO_BIG);
  ASSERT_NE(group.GetIcon(), nullptr);
  EXPECT_EQ(group.GetIcon()->GetName(), CString(L"icon2.png"));
  // Only icon2.png and Pic.gif remain: icon1.png was replaced, big.png was never added.
  EXPECT_EQ(group.GetImageList()->GetCount(), 2);
  EXPECT_EQ(group.AddImageFromFile(picUpper, false), IMAGE_LOAD_OK);
  EXPECT_EQ(group.GetImageList()->GetCount(), 2);
  // Replacing ignores case but GetImage does not: the picture now answers only to the spelling it
  // was last added with.
  EXPECT_EQ(group.GetImage(L"Pic.gif"), nullptr);
  ASSERT_NE(group.GetImage(L"PIC.GIF"), nullptr);
  EXPECT_EQ(group.GetImage(L"PIC.GIF")->GetWidth(), 20);
  // The icon is left out of the name list, although the image list counts it.
  EXPECT_EQ(group.GetImagesNameList(), (CStdVector<CString>{L"PIC.GIF"}));
  // Removal ignores case, unlike GetImage; the second call finds nothing and returns false.
  EXPECT_TRUE(group.RemoveImage(L"pic.gif"));
  EXPECT_FALSE(group.RemoveImage(L"pic.gif"));
  EXPECT_TRUE(group.GetImagesNameList().empty());
}

TEST_F(VarGroupTest, PicturesSurviveSaveAndLoad) {
  ScratchFolder folder;
  CPlcVarGroup group(L"G");
  // Width and height differ, so a mix-up of the two on the way through the XML would show.
  ASSERT_EQ(group.AddImageFromFile(folder.Write("i.png", MakePicture(8, 9, "PNG")), true), IMAGE_LOAD_OK);
  ASSERT_EQ(group.AddImageFromFile(folder.Write("p.bmp", MakePicture(30, 20, "BMP")), false), IMAGE_LOAD_OK);
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"group");
  EXPECT_TRUE(group.XMLSaveImages(root));
  EXPECT_EQ(root.selectNodes(L"images").size(), 1u);
  CPlcVarGroup empty(L"E");
  CXMLElement other = doc.getDocumentElement().appendChild(L"nothing");
  // A group without pictures counts as saved and writes no images element, so readers have to
  // accept its absence.
  EXPECT_TRUE(empty.XMLSaveImages(other));
  EXPECT_TRUE(other.selectSingleNode(L"images").empty());

  // Read back through the global list's reader, which loads a group's pictures.
  CXMLDocument back;
  // The saved images element is put into a minimal document with one group named G, the form the
  // global list reads.
  ASSERT_TRUE(back.loadXML((L"<s>" + CString(L"<group name='G'>") + root.selectSingleNode(L"images").GetXML() +
                            L"</group></s>")
                               .GetString()));
  CPlcGlobalVars globals;
  CStdVector<CString> dups;
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  EXPECT_TRUE(globals.CreateFromXMLNode(back.getDocumentElement(), ATTVAR_NONE, dups, &module));
  const CPlcVarGroup* read = globals.GetGroup(L"G");
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetImageList()->GetCount(), 2);
  // The order of the pictures is kept, so the icon added first is also read first.
  const CPlcImage* first = read->GetImageList()->GetAt(0);
  const CPlcImage* second = read->GetImageList()->GetAt(1);
  EXPECT_EQ(first->GetName(), CString(L"i.png"));
  EXPECT_TRUE(first->isIcon());
  EXPECT_EQ(first->GetWidth(), 8);
  EXPECT_EQ(first->GetHeight(), 9);
  EXPECT_EQ(second->GetName(), CString(L"p.bmp"));
  EXPECT_FALSE(second->isIcon());
  const CPlcImage* original = group.GetImage(L"p.bmp");
  // The sizes are asserted first because std::equal takes its length from the first buffer and
  // could otherwise read past the end of the second.
  ASSERT_EQ(second->GetBufferSize(), original->GetBufferSize());
  EXPECT_TRUE(std::equal(second->GetBuffer(), second->GetBuffer() + second->GetBufferSize(), original->GetBuffer()));
}

TEST_F(VarGroupTest, CreateAllImagesReencodesByExtension) {
  ScratchFolder in;
  ScratchFolder out;
  CPlcVarGroup group(L"G");
  // Each picture is stored as PNG; the name decides the format it is saved in.
  const std::vector<BYTE> png = MakePicture(12, 12, "PNG");
  // All four files hold the same PNG bytes. Only the extension differs, and the upper-case one
  // checks that its case does not matter.
  for (const char* name : {"a.PNG", "b.jpeg", "c.bmp", "d.gif"})
    ASSERT_EQ(group.AddImageFromFile(in.Write(name, png), false), IMAGE_LOAD_OK) << name;
  EXPECT_TRUE(group.CreateAllImages(out.Path()));
  // The format is detected from the bytes written, so a file that was merely copied under another
  // name would fail for the last three.
  EXPECT_STREQ(CPlcImage::DetectFormat(out.Read("a.PNG").data(), out.Read("a.PNG").size()), "PNG");
  EXPECT_STREQ(CPlcImage::DetectFormat(out.Read("b.jpeg").data(), out.Read("b.jpeg").size()), "JPEG");
  EXPECT_STREQ(CPlcImage::DetectFormat(out.Read("c.bmp").data(), out.Read("c.bmp").size()), "BMP");
  EXPECT_STREQ(CPlcImage::DetectFormat(out.Read("d.gif").data(), out.Read("d.gif").size()), "GIF");
  CPlcVarGroup none(L"N");
  // With no pictures there is nothing to write, and that counts as success.
  EXPECT_TRUE(none.CreateAllImages(out.Path()));
  // The target folder must exist; it is not created, and the failed write gives false.
  EXPECT_FALSE(group.CreateAllImages(out.Path() + L"/missing/folder"));
}

// Picture names are used as file names when saving, so a name with a slash, a backslash or leading
// dots makes the whole call fail.
TEST_F(VarGroupTest, CreateAllImagesRefusesNamesLeavingTheFolder) {
  ScratchFolder out;
  const std::vector<BYTE> png = MakePicture(4, 4, "PNG");
  // Loading from text lets the test choose the picture's name freely, which a file on disk would
  // not allow for names with separators.
  const CString base64 = encodeBase64(png.data(), png.size());
  for (const wchar_t* name : {L"../escape.png", L"sub/x.png", L"sub\\x.png", L"..png"}) {
    CPlcVarGroup group(L"G");
    auto* image = new CPlcImage(false);
    ASSERT_TRUE(image->LoadFromBase64String(name, base64.GetString(), 4, 4));
    group.GetImageList()->AddTail(image);
    EXPECT_FALSE(group.CreateAllImages(out.Path())) << CStringToStdString(name);
  }
  // The false return alone would not prove that nothing was written, so the place where the first
  // name would have ended up is checked as well.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(CStringToStdString(out.Path())).parent_path() /
                                       "escape.png"));
}

}  // namespace
