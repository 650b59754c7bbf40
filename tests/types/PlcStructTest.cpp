// Structures: members, copies, EXTENDS, compare and the project XML reader.

#include <gtest/gtest.h>

#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcVar.h"

namespace {

CString DataPath(const wchar_t* name) { return CString(RK_TEST_DATA_DIR) + L"/xml-types/" + name; }

// Returns a heap object that nobody owns yet; the tests hand it to AddVar, which makes the
// structure its owner. The type text goes through SetType, so any spelling that CPlcType parses
// can be passed.
CPlcVar* NewVar(const wchar_t* name, const wchar_t* type = L"INT") {
  CPlcVar* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  return var;
}

class StructReader : public ::testing::Test {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so no test runs on an empty
  // document. Each test gets its own fixture and therefore a freshly loaded document.
  void SetUp() override { ASSERT_TRUE(doc.load(DataPath(L"types.xml").GetString())); }
  // The name is placed between single quotes in the XPath, so it must not contain a single quote
  // itself.
  CXMLElement Element(const wchar_t* name) {
    CString path;
    path.Format(L"//struct[@name='%s']", name);
    return doc.selectSingleNode(path.GetString());
  }
  CXMLDocument doc;
  // Readers get a pointer to this module. As a fixture member it outlives the structures local to
  // a test body, and its name is what the source references are expected to report.
  CPlcModule module{L"TypesLib", PLCMODULE_STANDARD};
};

TEST_F(StructReader, ReadsEveryAttributeAndChild) {
  CPlcStruct s;
  CXMLElement element = Element(L"Point");
  s.CreateFromXMLNode(element, &module);
  EXPECT_EQ(s.GetName().Get(), CString(L"Point"));
  EXPECT_EQ(s.GetExtends().Get(), CString(L"Base"));
  EXPECT_TRUE(s.IsOverlapped());
  EXPECT_EQ(s.GetTitle(), CString(L"A point"));
  EXPECT_TRUE(s.IsHidden());
  EXPECT_EQ(s.GetVersion().ToString(), CString(L"2.1.0"));
  EXPECT_EQ(s.GetDescription(), CString(L"Two coordinates"));
  EXPECT_TRUE(s.GetExcludeFromBuild());
  EXPECT_EQ(s.GetExcludeFromBuildIfNotDefString(), CString(L"USE_POINT"));
  EXPECT_EQ(s.GetSourceRef().GetSourceName(), CString(L"TypesLib"));
  EXPECT_TRUE(s.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_TRUE(s.GetIECDeclaration().GetIECDeclarationValid());
  // Only the first 22 characters are compared, which cut the base name to "Bas"; the rest of the
  // declaration text may change without breaking this check.
  EXPECT_EQ(s.GetIECDeclarationString().Left(22), CString(L"TYPE Point EXTENDS Bas"));

  // ro="yes" comes after the members, so they follow it.
  EXPECT_TRUE(s.IsReadOnly());
  ASSERT_EQ(s.GetElementsList().GetCount(), 3);
  // Being read also means being adopted: members must carry the owner, the structure-element mark
  // and the source name, not just their own attributes.
  for (const CPlcObject* member : s.GetElementsList()) {
    EXPECT_TRUE(member->IsReadOnly());
    EXPECT_EQ(member->GetOwner(), &s);
    EXPECT_TRUE(member->IsStructElement());
    EXPECT_EQ(member->GetSourceRef().GetSourceName(), CString(L"TypesLib"));
  }
  const CPlcVar* x = s.FindVariable(CPlcIdent(L"x"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetAttr(), ATTVAR_RETAIN);
  EXPECT_EQ(x->GetClass(), CLASSVAR_LOCAL);
  EXPECT_EQ(s.FindVariable(CPlcIdent(L"Label"))->GetType().GetStrLen(), 16);
}

TEST_F(StructReader, AbsentAttributesKeepTheConstructedState) {
  CPlcStruct s;
  CXMLElement element = Element(L"Plain");
  s.CreateFromXMLNode(element, &module);
  EXPECT_FALSE(s.IsOverlapped());
  EXPECT_TRUE(s.GetExtends().IsEmpty());
  EXPECT_FALSE(s.IsReadOnly());
  EXPECT_FALSE(s.IsHidden());
  EXPECT_FALSE(s.GetExcludeFromBuild());
  EXPECT_FALSE(s.GetIECDeclaration().GetIECDeclarationActive());
  // A declaration starts out valid but inactive, so validity alone does not show that a
  // declaration text is in use.
  EXPECT_TRUE(s.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_EQ(s.GetVersion().ToString(), CString(L"1.0.0"));
  EXPECT_EQ(s.GetElementsList().GetCount(), 1);
}

TEST(Struct, MembersAllowEqualNamesAndRemovalChecksMembership) {
  CPlcStruct s;
  CPlcVar* first = NewVar(L"A");
  CPlcVar* second = NewVar(L"a");
  s.AddVar(first);
  s.AddVar(second);
  EXPECT_EQ(s.GetElementsList().GetCount(), 2);
  // "A" and "a" are the same identifier, yet both stay in the list. The lookup returns the earlier
  // of the two, so the order of insertion matters.
  EXPECT_EQ(s.FindVariable(CPlcIdent(L"A")), first);
  EXPECT_EQ(second->GetOwner(), &s);

  CPlcVar stranger;
  // The capture has to exist before the failing call, since its count is how the test sees the
  // internal error. Removing a variable that is not a member must both return false and report one
  // error.
  ProgramErrorCapture capture;
  EXPECT_FALSE(s.RemoveVar(&stranger));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(s.RemoveVar(first));
  // With the first match gone, the same lookup reaches the second member through case folding. The
  // removed pointer is not used again.
  EXPECT_EQ(s.FindVariable(CPlcIdent(L"A")), second);
}

TEST(Struct, ReadOnlyFollowsToMembersAndChildrenGoIntoReferenceLists) {
  CPlcStruct s;
  s.AddVar(NewVar(L"A"));
  s.AddVar(NewVar(L"B"));
  s.SetReadOnly(true);
  for (const CPlcObject* m : s.GetElementsList()) EXPECT_TRUE(m->IsReadOnly());

  CPlcObjList refs(true, nullptr);
  // One member is already in the list before the children are collected. The result is 2 and not
  // 3, so an object that is present is not entered a second time.
  refs.AddTail(s.GetElementsList().front());
  s.GetAllChildrenObjects(refs, false);
  EXPECT_EQ(refs.GetCount(), 2);

  // The members already belong to the structure, so a list that owns its elements is refused: one
  // error is reported and nothing is added. Otherwise two owners would hold the same objects.
  CPlcObjList owning(false, nullptr);
  ProgramErrorCapture capture;
  s.GetAllChildrenObjects(owning, false);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(owning.IsEmpty());
}

TEST(Struct, CopyConstructorGivesAViewCreateCopyIsDeep) {
  CPlcStruct s;
  s.SetName(L"Point");
  s.AddVar(NewVar(L"X"));
  s.AddVar(NewVar(L"Y"));
  s.AddVar(NewVar(L"Z"));
  s.SetExtends(CPlcIdent(L"Base"));
  s.SetDataSize(12);
  s.SetAlignment(4);

  CPlcStruct view(s);
  // The view's temporary list points to the very members of s, so s must outlive it and a change
  // to a member shows through both.
  EXPECT_TRUE(view.GetElementsList().IsTmpList());
  EXPECT_EQ(view.GetElementsList().front(), s.GetElementsList().front());
  EXPECT_EQ(view.GetDataSize(), 12u);

  // The caller owns the returned copy. It comes back as the base type, and GetAsStruct gives
  // access to the structure behind it.
  std::unique_ptr<CPlcObject> copyObj(s.CreateCopy());
  CPlcStruct* copy = copyObj->GetAsStruct();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetElementsList().GetCount(), 3);
  EXPECT_FALSE(copy->GetElementsList().IsTmpList());
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_NE(copy->GetElementsList()[i], s.GetElementsList()[i]);
    // Cloned members must point to the copy as their owner; a pointer left on the source would
    // dangle once the source is gone.
    EXPECT_EQ(copy->GetElementsList()[i]->GetOwner(), copy);
    EXPECT_EQ(copy->GetElementsList()[i]->GetName(), s.GetElementsList()[i]->GetName());
  }
  EXPECT_EQ(copy->GetExtends().Get(), CString(L"Base"));
  EXPECT_EQ(copy->GetAlignment(), 4u);

  // Assigning into a view makes it own copies of its own.
  view = s;
  EXPECT_FALSE(view.GetElementsList().IsTmpList());
  EXPECT_NE(view.GetElementsList().front(), s.GetElementsList().front());
  EXPECT_EQ(view.GetElementsList().front()->GetOwner(), &view);
}

TEST(Struct, CompareKeysExtendsDifferenceWithEmptyKey) {
  CPlcStruct a, b;
  a.SetName(L"S");
  b.SetName(L"S");
  a.AddVar(NewVar(L"X"));
  b.AddVar(NewVar(L"X"));
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 0);

  a.SetExtends(CPlcIdent(L"Base"));
  // The return value is the number of differences found, here the single EXTENDS entry. The lists
  // are cleared before later comparisons so that their sizes describe one comparison only.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 1);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.front().GetKey(), CString(L""));
  EXPECT_EQ(fields.front().GetFirst().GetText(), CString(L"Base"));
  EXPECT_EQ(fields.front().GetSecond().GetText(), CString(L""));
  EXPECT_TRUE(items.empty());

  // Members compare by position; size, alignment and overlap do not count.
  fields.clear();
  b.SetExtends(CPlcIdent(L"BASE"));
  b.SetDataSize(99);
  b.SetOverlapped(true, false);
  b.AddVar(NewVar(L"Y"));
  // "Base" and "BASE" are equal because the base name folds case. The one difference is Y: it
  // stands at the second position, where a has no member, so it is reported as an item and not as
  // a field.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 1);
  EXPECT_TRUE(fields.empty());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.front().GetDiffStatus(), COMPARE_ONLY_SECOND);

  // The declaration record takes part.
  items.clear();
  CPlcIECDeclaration active;
  active.SetIECDeclarationString(L"TYPE S : STRUCT END_STRUCT END_TYPE");
  active.SetIECDeclarationActive(true);
  // Copying a gives c the same name, base and members, which leaves the declaration record as the
  // only thing that can differ.
  CPlcStruct c(a);
  c.SetIECDeclaration(active);
  EXPECT_EQ(c.Compare(a, COMPARE_FLAT, fields, items), 1);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.front().GetKey(), CString(L"m_IECDecl"));
}

TEST(Struct, IsAncestorWalksResolvedBasesAndStopsOnCycles) {
  CPlcStruct a, b, c;
  a.SetName(L"A");
  b.SetName(L"B");
  c.SetName(L"C");
  b.SetExtends(CPlcIdent(L"A"));
  CPlcVar var;
  var.GetType().SetType(L"B");
  // The walk starts from this object pointer. The type name set above is only text and does not
  // lead to the structure by itself.
  var.SetBaseObject(&b);

  // The variable's own structure counts as an ancestor, so the answer is true before any base is
  // followed.
  EXPECT_TRUE(b.IsAncestor(&var));
  EXPECT_FALSE(a.IsAncestor(&var));  // B's base is not resolved yet
  b.SetExtendsStruct(&a);
  EXPECT_TRUE(a.IsAncestor(&var));
  EXPECT_FALSE(c.IsAncestor(&var));

  // A cycle B -> A -> B ends the walk.
  a.SetExtends(CPlcIdent(L"B"));
  a.SetExtendsStruct(&b);
  // The walk visits B, then A, and would meet B again; it has to stop there, or a structure
  // outside the cycle would never get an answer.
  EXPECT_FALSE(c.IsAncestor(&var));
  EXPECT_TRUE(a.IsAncestor(&var));

  // A variable of a non-structure base, and a null variable.
  CPlcVar plain;
  EXPECT_FALSE(a.IsAncestor(&plain));
  ProgramErrorCapture capture;
  // Null is a caller error and is reported, while a variable of another type is an ordinary "no"
  // without a report.
  EXPECT_FALSE(a.IsAncestor(nullptr));
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(Struct, InactiveDeclarationIsLeftAloneByOverlapAndRename) {
  CPlcStruct s;
  CPlcIECDeclaration record;
  // The record is not activated, and its text is no real declaration, so any attempt to rebuild or
  // patch it would show as a change.
  record.SetIECDeclarationString(L"cached");
  s.SetIECDeclaration(record);
  s.SetOverlapped(true, true);
  EXPECT_TRUE(s.IsOverlapped());
  EXPECT_EQ(s.GetIECDeclaration().GetIECDeclarationString(), CString(L"cached"));

  CPlcVar* member = NewVar(L"Old");
  s.AddVar(member);
  member->SetName(L"New");
  EXPECT_EQ(s.GetIECDeclaration().GetIECDeclarationString(), CString(L"cached"));

  ProgramErrorCapture capture;
  s.UpdateVarIECDeclaration(nullptr, L"Old");
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(Struct, RenameInsideAListReKeysIt) {
  CPlcObjList list(false, nullptr);
  CPlcStruct* s = new CPlcStruct();
  s->SetName(L"Old");
  // The list is created as an owning one, so after this succeeds it is responsible for the
  // structure and the test must not delete it.
  ASSERT_TRUE(list.AddTail(s));
  s->SetName(L"New");
  // No call to the list follows the rename, so SetName itself has to bring the lookup up to date.
  // A stale key would still find "Old".
  EXPECT_EQ(list.FindByName(L"NEW"), s);
  EXPECT_EQ(list.FindByName(L"Old"), nullptr);
  EXPECT_EQ(s->GetParentList(), &list);
}

}  // namespace

namespace {

TEST(StructInModule, TheModuleListOwnsReadStructures) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.load(DataPath(L"types.xml").GetString()));
  CPlcModule module(L"TypesLib", PLCMODULE_TARGET);
  EXPECT_EQ(module.GetModuleType(), PLCMODULE_TARGET);
  CPlcObjList& structs = module.AccessStructsList();
  EXPECT_FALSE(structs.IsTmpList());
  EXPECT_FALSE(structs.IsUniqueNameList());
  EXPECT_TRUE(structs.GetListName().IsEmpty());
  for (CXMLElement element : doc.selectNodes(L"//struct")) {
    CPlcStruct* s = new CPlcStruct();
    s->CreateFromXMLNode(element, &module);
    // Ownership passes to the module's list here. The structure is filled before it is added, so
    // it enters the list under its final name.
    ASSERT_TRUE(structs.AddTail(s));
    EXPECT_EQ(s->GetParentList(), &structs);
  }
  EXPECT_EQ(module.GetStructsList().GetCount(), 2);
  EXPECT_NE(module.GetStructsList().FindByName(L"POINT"), nullptr);
  EXPECT_TRUE(module.GetEnumsList().IsEmpty());
  // The module destroys the structures and their members (checked by the sanitizer).
}

}  // namespace

// Types held only by a reference list are found under their new name after a rename.
TEST(TypeRename, ReKeysReferenceListsWithoutOwner) {
  // These objects live on the stack, so the lists below must be reference lists; an owning list
  // would try to destroy them.
  CPlcStruct structure;
  CPlcEnum enumeration;
  CPlcSubrange subrange;
  CPlcObject* objects[] = {&structure, &enumeration, &subrange};
  for (CPlcObject* object : objects) {
    object->SetName(L"Old");
    CPlcObjList refs(true, L"refs");
    ASSERT_TRUE(refs.AddTail(object));
    object->SetName(L"New");
    EXPECT_EQ(refs.FindByName(CPlcIdent(L"NEW")), object);
    EXPECT_EQ(refs.FindByName(CPlcIdent(L"Old")), nullptr);
    // Emptying a reference list drops the entries only, and the objects stay alive until the test
    // ends.
    refs.RemoveAllElements();
  }
}
