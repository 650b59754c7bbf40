/*
 * Exercises CPlcFunctionBlock on small blocks built in memory and checks the lists, owners and
 * flags it reports afterwards. Variables and methods come from the helpers as plain heap objects
 * and pass to the block, which files variables by class; GetVariableList and GetAllChildrenObjects
 * then gather them into temporary lists whose order is compared by name. The inheritance tests set
 * a base pointer as well as the EXTENDS name, since the walks over ancestors need the resolved
 * pointer. Where an error report is expected, a ProgramErrorCapture is created before the call so
 * that the report can be counted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// The raw pointer has no owner yet. Hand it to a block or list, or keep it in a unique_ptr when
// the block is expected to refuse it.
CPlcVar* Var(const wchar_t* name, CLASSVAR cls = CLASSVAR_LOCAL, ATTVAR attr = ATTVAR_NONE) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->SetClass(cls);
  var->SetAttr(attr);
  var->GetType().SetType(L"INT");
  return var;
}

// Keeps list order, so comparing the result with an Order checks the sequence as well as the
// membership.
std::vector<std::wstring> Names(const CPlcObjList& list) {
  std::vector<std::wstring> names;
  for (const CPlcObject* obj : list) names.push_back(obj->GetName().Get().str());
  return names;
}

// The method starts with a null owner; AddMethod is what ties it to a block.
CPlcMethod* Method(const wchar_t* name, TYSOURCE type) {
  auto* method = new CPlcMethod(nullptr);
  method->SetName(name);
  method->SetSourceType(type);
  return method;
}

// A block with one variable of every list.
void Fill(CPlcFunctionBlock& block) {
  // AddVar picks the list from the class and the constant attribute. G, T and TH below go straight
  // into their lists, because they are plain locals like V and AddVar could not tell them apart.
  block.AddVar(Var(L"V"));
  block.AddVar(Var(L"K", CLASSVAR_LOCAL, ATTVAR_CONSTANT));
  block.AddVar(Var(L"I", CLASSVAR_INPUT));
  block.AddVar(Var(L"O", CLASSVAR_OUTPUT));
  block.AddVar(Var(L"IO", CLASSVAR_INOUT));
  block.AddVar(Var(L"E", CLASSVAR_EXTERNAL));
  block.AccessGeneratedVarsList().AddTail(Var(L"G"));
  block.AccessTempVarsList().AddTail(Var(L"T"));
  block.AccessThisVars().AddTail(Var(L"TH"));
}

using Order = std::vector<std::wstring>;

}  // namespace

TEST(PlcFunctionBlock, NewBlock) {
  CPlcFunctionBlock block;
  EXPECT_EQ(block.GetObjectType(), PLCOBJ_FB);
  EXPECT_TRUE(block.GetExtends().IsEmpty());
  EXPECT_EQ(block.GetBase(), nullptr);
  EXPECT_FALSE(block.GetOOFeatures());
  EXPECT_EQ(block.GetThisVar().GetName().Get(), L"THIS");
  EXPECT_EQ(block.GetThisVar().GetClass(), CLASSVAR_THIS);
  EXPECT_EQ(block.GetThisVar().GetType().GetType(), TYVAR_DERIVED);
  // THIS refers to the block that holds it. A copy needs its own link, which DeepCopy checks.
  EXPECT_EQ(block.GetThisVar().GetBaseObject(), &block);
  EXPECT_EQ(block.GetSuperVar().GetName().Get(), L"SUPER");
  EXPECT_EQ(block.GetSuperVar().GetClass(), CLASSVAR_SUPER);
  EXPECT_EQ(block.GetFrameSize(), 0u);
  EXPECT_EQ(block.GetAlignment(), 0u);
}

TEST(PlcFunctionBlock, AddVarRoutesByClass) {
  CPlcFunctionBlock block;
  Fill(block);
  EXPECT_EQ(Names(block.GetInputVars()), Order{L"I"});
  EXPECT_EQ(Names(block.GetOutputVars()), Order{L"O"});
  EXPECT_EQ(Names(block.GetInOutVars()), Order{L"IO"});
  EXPECT_EQ(Names(block.GetExternalVars()), Order{L"E"});
  EXPECT_EQ(block.GetExternalVars().GetHead()->GetOwner(), &block);
  // AddVar refuses the RESULT class, so the variable stays with the test, which has to free it.
  std::unique_ptr<CPlcVar> result(Var(L"R", CLASSVAR_RESULT));
  EXPECT_FALSE(block.AddVar(result.get()));

  // An external is listed only on request, never among the in-outs.
  CPlcObjList list(true, L"");
  // The four flags ask, in order, for constants, externals, THIS mode, and generated plus
  // temporary variables. A call replaces what the list held before: the second result has V once,
  // not twice.
  block.GetVariableList(list, false, false, false, false);
  EXPECT_EQ(Names(list), (Order{L"V", L"I", L"IO", L"O"}));
  block.GetVariableList(list, true, true, false, true);
  EXPECT_EQ(Names(list), (Order{L"V", L"K", L"G", L"T", L"I", L"IO", L"O", L"E"}));
  // Lookup goes by identifier key and ignores case, so io finds IO. The external E is not found
  // even when spelled exactly.
  EXPECT_EQ(block.FindVariable(CPlcIdent(L"io")), block.GetInOutVars().GetHead());
  EXPECT_EQ(block.FindVariable(CPlcIdent(L"E")), nullptr);

  CPlcVar* external = static_cast<CPlcVar*>(block.GetExternalVars().GetHead());
  EXPECT_TRUE(block.DeleteVar(external));
  EXPECT_TRUE(block.GetExternalVars().IsEmpty());
  EXPECT_TRUE(block.DeleteVar(static_cast<CPlcVar*>(block.GetVarList().GetHead())));
  // The RESULT variable never entered a list of the block, so there is nothing to delete.
  EXPECT_FALSE(block.DeleteVar(result.get()));
}

TEST(PlcFunctionBlock, ObjectOrientedModeListsTheThisVariables) {
  CPlcFunctionBlock block;
  Fill(block);
  CPlcObjList list(true, L"");
  block.GetVariableList(list, true, true, true, false);  // features off: normal mode
  EXPECT_EQ(Names(list), (Order{L"V", L"K", L"I", L"IO", L"O", L"E"}));
  // THIS mode needs both this setting and the third flag. TH then takes the place of V, and
  // inputs, in-outs and outputs drop out, while constants, externals, generated and temporary
  // variables still follow their own flags.
  block.SetOOFeatures(true);
  EXPECT_EQ(block.GetVariableList(list, true, true, true, false), 3);
  EXPECT_EQ(Names(list), (Order{L"TH", L"K", L"E"}));
  block.GetVariableList(list, false, false, true, true);
  EXPECT_EQ(Names(list), (Order{L"TH", L"G", L"T"}));
  block.GetVariableList(list, false, false, false, false);  // thisOnly off: normal mode
  EXPECT_EQ(Names(list), (Order{L"V", L"I", L"IO", L"O"}));

  // This list is not a temporary one, so the call refuses to fill it: it returns 0 and reports one
  // error.
  CPlcObjList owning(false, L"");
  ProgramErrorCapture capture;
  EXPECT_EQ(block.GetVariableList(owning, true, true, true, true), 0);
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PlcFunctionBlock, ChildrenResetAndReadOnly) {
  CPlcFunctionBlock block;
  Fill(block);
  CPlcMethod* method = Method(L"M", TYSOURCE_ST);
  method->AddVar(Var(L"MV"));
  method->AddVar(Var(L"MI", CLASSVAR_INPUT));
  ASSERT_TRUE(block.AddMethod(method));
  EXPECT_EQ(method->GetOwner(), &block);

  CPlcObjList list(true, L"");
  // The flag decides whether the walk goes down into the methods: with true, M is followed by its
  // own MV and MI. Generated, temporary and THIS variables appear in neither result.
  block.GetAllChildrenObjects(list, false);
  EXPECT_EQ(Names(list), (Order{L"V", L"K", L"I", L"IO", L"O", L"E", L"M"}));
  block.GetAllChildrenObjects(list, true);
  EXPECT_EQ(Names(list), (Order{L"V", L"K", L"I", L"IO", L"O", L"E", L"M", L"MV", L"MI"}));

  block.SetReadOnly(true);
  // The list still holds the deep result, so the loop also checks that the flag reaches the
  // variables inside the method.
  for (const CPlcObject* obj : list) EXPECT_TRUE(obj->IsReadOnly()) << obj->GetName().Get().str();

  block.ResetVariables();
  // The list was filled before the reset, so it has to be gathered again before it is read.
  block.GetAllChildrenObjects(list, false);
  EXPECT_EQ(Names(list), Order{L"M"});  // the methods stay

  ProgramErrorCapture capture;
  EXPECT_FALSE(block.AddMethod(nullptr));
  EXPECT_EQ(capture.Count(), 1u);
}

// The signature covers pin names, their spelling and their side. Start against START already
// changes it, although variable lookup treats the two as equal, whereas an extra local does not.
TEST(PlcFunctionBlock, GraphicalSignatureFollowsThePinsAsWritten) {
  CPlcFunctionBlock a;
  a.AddVar(Var(L"Start", CLASSVAR_INPUT));
  a.AddVar(Var(L"Done", CLASSVAR_OUTPUT));
  CPlcFunctionBlock b;
  b.AddVar(Var(L"START", CLASSVAR_INPUT));
  b.AddVar(Var(L"Done", CLASSVAR_OUTPUT));
  CPlcFunctionBlock c;
  c.AddVar(Var(L"Start", CLASSVAR_INPUT));
  c.AddVar(Var(L"Done", CLASSVAR_OUTPUT));
  c.AddVar(Var(L"Local"));  // locals are no pins
  EXPECT_NE(a.GetGraphicalSignature(), b.GetGraphicalSignature());
  EXPECT_EQ(a.GetGraphicalSignature(), c.GetGraphicalSignature());
  CPlcFunctionBlock moved;  // the same name as an output instead of an input
  moved.AddVar(Var(L"Done", CLASSVAR_INPUT));
  moved.AddVar(Var(L"Start", CLASSVAR_OUTPUT));
  EXPECT_NE(a.GetGraphicalSignature(), moved.GetGraphicalSignature());
}

TEST(PlcFunctionBlock, VirtualTableIndex) {
  CPlcFunctionBlock block;
  // The value -1 stands for the default, so setting it again at the end brings the default state
  // back.
  EXPECT_EQ(block.GetVirtualTableIndex(), -1);
  EXPECT_TRUE(block.HasDefaultVirtualTableIndex());
  block.SetVirtualTableIndex(3);
  EXPECT_EQ(block.GetVirtualTableIndex(), 3);
  EXPECT_FALSE(block.HasDefaultVirtualTableIndex());

  // CreateCopy starts again from the default index, while the copy constructor used for the view
  // below carries the 3 over.
  std::unique_ptr<CPlcObject> copy(block.CreateCopy());
  auto* copied = static_cast<CPlcFunctionBlock*>(copy.get());
  EXPECT_EQ(copied->GetVirtualTableIndex(), -1);
  EXPECT_TRUE(copied->HasDefaultVirtualTableIndex());
  CPlcFunctionBlock view(block);
  EXPECT_EQ(view.GetVirtualTableIndex(), 3);

  block.SetVirtualTableIndex(-1);
  EXPECT_TRUE(block.HasDefaultVirtualTableIndex());
}

TEST(PlcFunctionBlock, DeepCopy) {
  CPlcFunctionBlock base;
  CPlcFunctionBlock block;
  block.SetName(L"FB");
  block.SetGroup(L"Motion");
  block.SetExtends(CPlcIdent(L"Base"));
  block.SetBase(&base);
  block.AccessImplementedInterfaces().push_back(CPlcIdent(L"I1"));
  // The sizes differ from one another, so a copy that mixed up two of the fields would fail the
  // checks below.
  block.SetFrameSize(10);
  block.SetBitFrameSize(11);
  block.SetStackFrameSize(12);
  block.SetAlignment(4);
  block.SetOOFeatures(true);
  block.SetInstanceEditFunc(L"Edit");
  Fill(block);
  CPlcMethod* method = Method(L"M", TYSOURCE_ST);
  block.AddMethod(method);

  std::unique_ptr<CPlcObject> copyObj(block.CreateCopy());
  auto* copy = static_cast<CPlcFunctionBlock*>(copyObj.get());
  EXPECT_EQ(copy->GetObjectType(), PLCOBJ_FB);
  EXPECT_EQ(copy->GetExtends().Get(), L"Base");
  EXPECT_EQ(copy->GetBase(), &base);  // the copy points at the same base
  ASSERT_EQ(copy->GetImplementedInterfaces().size(), 1u);
  EXPECT_EQ(copy->GetFrameSize(), 10u);
  EXPECT_EQ(copy->GetBitFrameSize(), 11u);
  EXPECT_EQ(copy->GetStackFrameSize(), 12u);
  EXPECT_EQ(copy->GetAlignment(), 4u);
  EXPECT_TRUE(copy->GetOOFeatures());
  EXPECT_EQ(copy->GetInstanceEditFunc(), L"Edit");
  EXPECT_EQ(copy->GetGroup(), L"Motion");
  EXPECT_EQ(Names(copy->GetInputVars()), Order{L"I"});
  // A different head pointer with the same name shows that the variable was duplicated. Its owner
  // must be the copy, or it would still refer to the source block.
  EXPECT_NE(copy->GetInputVars().GetHead(), block.GetInputVars().GetHead());
  EXPECT_EQ(copy->GetInputVars().GetHead()->GetOwner(), copy);
  ASSERT_EQ(copy->GetMethods().GetCount(), 1);
  EXPECT_NE(copy->GetMethods().GetHead(), method);
  EXPECT_EQ(copy->GetMethods().GetHead()->GetOwner(), copy);
  EXPECT_EQ(copy->GetMethods().GetHead()->GetObjectType(), PLCOBJ_METHOD);
  // Not assigned: THIS, SUPER and the THIS variables.
  EXPECT_EQ(copy->GetThisVar().GetBaseObject(), copy);
  EXPECT_TRUE(copy->GetThisVars().IsEmpty());

  // The copy constructor makes a view: its method list is temporary and holds the very same method
  // object. The view is declared after the block and so is destroyed before it.
  CPlcFunctionBlock view(block);
  EXPECT_TRUE(view.GetMethods().IsTmpList());
  EXPECT_EQ(view.GetMethods().GetHead(), method);
  EXPECT_EQ(view.GetBase(), &base);
  EXPECT_EQ(view.GetImageList(), block.GetImageList());
}

TEST(PlcFunctionBlock, TaskDiagnosticVariableOfADerivedBlock) {
  CPlcFunctionBlock base;
  CPlcFunctionBlock block;
  CPlcVar* own = Var(CPlcProgram::kTaskDiagVarName);
  block.AccessGeneratedVarsList().AddTail(own);
  EXPECT_EQ(block.GetTaskDiagVar(), own);
  // Once a base is set, the block's own generated list no longer counts. The variable is still in
  // it, yet the lookup gives null until the derived lookup list has an entry.
  block.SetBase(&base);
  EXPECT_EQ(block.GetTaskDiagVar(), nullptr);
  // A stack object, so the derived lookup list must not delete its entries.
  CPlcVar inherited;
  inherited.SetName(CPlcProgram::kTaskDiagVarName);
  block.AccessDerivedLookupList().AddTail(&inherited);
  EXPECT_EQ(block.GetTaskDiagVar(), &inherited);
  EXPECT_EQ(block.AccessTaskDiagVar(), &inherited);
}

TEST(PlcFunctionBlock, UneditableLanguages) {
  CPlcFunctionBlock block;
  for (TYSOURCE type : {TYSOURCE_IL, TYSOURCE_ST, TYSOURCE_SFC, TYSOURCE_LD2}) {
    block.SetSourceType(type);
    EXPECT_FALSE(block.IsUneditableCode()) << type;
  }
  for (TYSOURCE type : {TYSOURCE_EMBEDDED, TYSOURCE_BINARY, TYSOURCE_ABSTRACT}) {
    block.SetSourceType(type);
    EXPECT_TRUE(block.IsUneditableCode()) << type;
  }
  // Relies on ABSTRACT being the last type set by the loop above.
  EXPECT_TRUE(block.IsAbstract());
}

TEST(PlcFunctionBlock, AbstractMethodsOfTheBlock) {
  CPlcFunctionBlock block;
  block.AddMethod(Method(L"A1", TYSOURCE_ABSTRACT));
  block.AddMethod(Method(L"S", TYSOURCE_ST));
  block.AddMethod(Method(L"A2", TYSOURCE_ABSTRACT));
  CPlcObjList out(true, L"");
  block.GetAbstractMethods(out);  // the block itself is not ABSTRACT
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_FALSE(block.HasAbstractMethods());
  // The methods have not changed; marking the block itself as ABSTRACT is what makes A1 and A2
  // count.
  block.SetSourceType(TYSOURCE_ABSTRACT);
  block.GetAbstractMethods(out);
  EXPECT_EQ(Names(out), (Order{L"A1", L"A2"}));
  EXPECT_TRUE(block.HasAbstractMethods());

  // An entry that is not a method ends the walk.
  block.AccessMethods().AddHead(Var(L"NotAMethod"));
  CPlcObjList again(true, L"");
  ProgramErrorCapture capture;
  // The stray variable sits at the head, so the walk ends before it reaches A1 and A2, and one
  // error is reported.
  block.GetAbstractMethods(again);
  EXPECT_TRUE(again.IsEmpty());
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PlcFunctionBlock, CollectInheritedAbstractMethods) {
  // C EXTENDS B EXTENDS A; A and B both declare the abstract method M.
  CPlcFunctionBlock a, b, c;
  a.SetName(L"A");
  a.AddMethod(Method(L"M", TYSOURCE_ABSTRACT));
  a.AddMethod(Method(L"N", TYSOURCE_ABSTRACT));
  a.AddMethod(Method(L"Body", TYSOURCE_ST));
  b.SetName(L"B");
  b.SetExtends(CPlcIdent(L"A"));
  b.SetBase(&a);
  b.AddMethod(Method(L"m", TYSOURCE_ABSTRACT));
  b.AddMethod(Method(L"P", TYSOURCE_ABSTRACT));
  c.SetName(L"C");
  c.SetExtends(CPlcIdent(L"B"));
  c.SetBase(&b);
  c.AddMethod(Method(L"Q", TYSOURCE_ABSTRACT));

  CPlcObjList out(true, L"");
  // Ancestors are taken from the deepest up: A gives M and N, then B adds only P, because its m
  // has the same key as M. C's own Q and the ST method Body are left out. Unlike
  // GetAbstractMethods, this does not need the blocks to be marked ABSTRACT.
  c.CollectInheritedAbstractMethods(out);
  EXPECT_EQ(Names(out), (Order{L"M", L"N", L"P"}));
  EXPECT_EQ(out.GetHead()->GetOwner(), &a);  // the deepest ancestor's M

  // No EXTENDS name, or no resolved base: nothing.
  CPlcObjList none(true, L"");
  // A has abstract methods of its own, but only those of ancestors are collected.
  a.CollectInheritedAbstractMethods(none);
  EXPECT_TRUE(none.IsEmpty());
  // Here the name is set but the base pointer is still null.
  CPlcFunctionBlock unresolved;
  unresolved.SetExtends(CPlcIdent(L"A"));
  unresolved.CollectInheritedAbstractMethods(none);
  EXPECT_TRUE(none.IsEmpty());
}

TEST(PlcFunctionBlock, ExtendsCycleEnds) {
  // A EXTENDS B EXTENDS A.
  CPlcFunctionBlock a, b;
  a.SetName(L"A");
  a.SetExtends(CPlcIdent(L"B"));
  a.SetBase(&b);
  a.AddMethod(Method(L"MA", TYSOURCE_ABSTRACT));
  b.SetName(L"B");
  b.SetExtends(CPlcIdent(L"A"));
  b.SetBase(&a);
  b.AddMethod(Method(L"MB", TYSOURCE_ABSTRACT));

  CPlcObjList out(true, L"");
  // The walk goes from A to B and must stop on coming back to A. MA is therefore not listed,
  // although the cycle makes A its own ancestor.
  a.CollectInheritedAbstractMethods(out);
  EXPECT_EQ(Names(out), Order{L"MB"});

  CPlcFunctionBlock unrelated;
  CPlcVar instance;
  instance.GetType().SetType(L"A");
  instance.SetBaseObject(&a);
  // No block in the cycle matches, so this call would never return if the walk did not notice the
  // repeat.
  EXPECT_FALSE(unrelated.IsAncestor(&instance));
  EXPECT_TRUE(b.IsAncestor(&instance));
}

TEST(PlcFunctionBlock, IsAncestor) {
  CPlcFunctionBlock a, b;
  a.SetName(L"A");
  b.SetName(L"B");
  b.SetExtends(CPlcIdent(L"A"));
  CPlcVar instance;  // a variable of type B
  instance.GetType().SetType(L"B");
  instance.SetBaseObject(&b);
  // The walk starts at the variable's own block, so a block counts as ancestor of its own
  // instances.
  EXPECT_TRUE(b.IsAncestor(&instance));
  EXPECT_FALSE(a.IsAncestor(&instance));  // B's base is not resolved yet
  b.SetBase(&a);
  EXPECT_TRUE(a.IsAncestor(&instance));

  // A base object that is not a function block, like a missing one, gives false. Only the null
  // variable further down is checked for an error report.
  CPlcProgram notABlock;
  instance.SetBaseObject(&notABlock);
  EXPECT_FALSE(a.IsAncestor(&instance));
  instance.SetBaseObject(nullptr);
  EXPECT_FALSE(a.IsAncestor(&instance));

  ProgramErrorCapture capture;
  EXPECT_FALSE(a.IsAncestor(nullptr));
  EXPECT_EQ(capture.Count(), 1u);
}

// FindVariable searches the lists GetVariableList gives with constants and
// without externals, by identifier key.
TEST(PlcFunctionBlock, FindVariableSearchesEveryVariableListButExternals) {
  CPlcFunctionBlock fb;
  fb.SetName(L"FB");
  struct Case {
    const wchar_t* name;
    CLASSVAR cls;
    ATTVAR attr;
    bool found;
  } cases[] = {
      {L"Local", CLASSVAR_LOCAL, ATTVAR_NONE, true},   {L"Limit", CLASSVAR_LOCAL, ATTVAR_CONSTANT, true},
      {L"In", CLASSVAR_INPUT, ATTVAR_NONE, true},      {L"Out", CLASSVAR_OUTPUT, ATTVAR_NONE, true},
      {L"Both", CLASSVAR_INOUT, ATTVAR_NONE, true},    {L"Ext", CLASSVAR_EXTERNAL, ATTVAR_NONE, false},
  };
  // ASSERT stops the test here, since a variable that was not added would make the lookups below
  // meaningless.
  for (const auto& c : cases) ASSERT_TRUE(fb.AddVar(Var(c.name, c.cls, c.attr))) << WideToUtf8(c.name, wcslen(c.name));
  for (const auto& c : cases) {
    // Searching in lower case proves the match by key, while the name found must still have its
    // original spelling.
    CString lower(c.name);
    lower.MakeLower();
    const CPlcVar* found = fb.FindVariable(CPlcIdent(lower));
    EXPECT_EQ(found != nullptr, c.found) << WideToUtf8(c.name, wcslen(c.name));
    if (found) {
      EXPECT_EQ(found->GetName().Get(), c.name);
    }
  }
  EXPECT_EQ(fb.FindVariable(CPlcIdent(L"Missing")), nullptr);
}
