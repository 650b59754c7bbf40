/*
 * Checks interface objects built in memory: method prototypes are added, the chain of base
 * interfaces is turned into an index pattern, and interfaces are copied, viewed, listed and
 * compared. One helper makes prototypes with a single input, and another reduces an object list to
 * its names so that order can be checked. The tests keep deep copies, which get prototypes of
 * their own, apart from views, which share those of the source. Where misuse is expected, a
 * capture object counts the reported program errors.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcVisitor.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// The result has no owner yet; the tests hand it to AddMethodPrototype, which makes the interface
// its owner. The class is set before AddVar because AddVar files a variable by its class.
CPlcMethodPrototype* Prototype(const wchar_t* name) {
  auto* prototype = new CPlcMethodPrototype(nullptr);
  prototype->SetName(name);
  auto* input = new CPlcVar();
  input->SetName(L"In");
  input->SetClass(CLASSVAR_INPUT);
  prototype->AddVar(input);
  return prototype;
}

std::vector<std::wstring> Names(const CPlcObjList& list) {
  std::vector<std::wstring> names;
  for (const CPlcObject* obj : list) names.push_back(obj->GetName().Get().str());
  return names;
}

using Order = std::vector<std::wstring>;

}  // namespace

TEST(PlcInterface, NewInterfaceAndPrototypes) {
  CPlcInterface itf;
  EXPECT_EQ(itf.GetObjectType(), PLCOBJ_INTERFACE);
  EXPECT_EQ(itf.GetInterfaceIndex(), -1);
  EXPECT_EQ(itf.GetBaseInterface(), nullptr);
  EXPECT_TRUE(itf.AddMethodPrototype(Prototype(L"M")));
  EXPECT_TRUE(itf.AddMethodPrototype(Prototype(L"M")));  // names need not be unique
  EXPECT_EQ(itf.GetMethodPrototypes().GetHead()->GetOwner(), &itf);
  // Starts after the two valid calls, so the count of 1 belongs to the null prototype, which is
  // refused and not added.
  ProgramErrorCapture capture;
  EXPECT_FALSE(itf.AddMethodPrototype(nullptr));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(itf.GetMethodPrototypes().GetCount(), 2);

  plc::CPlcTypeVisitor visitor;
  itf.Accept(visitor);
  EXPECT_EQ(visitor.GetTypeAsCString(), L"interface");
}

TEST(PlcInterface, HierarchyPattern) {
  CPlcInterface i1, i2, i3;
  EXPECT_EQ(i3.GetInterfaceHierachyPattern(), L"");  // index -1
  i2.SetInterfaceIndex(2);
  i2.SetBaseInterface(&i1);  // the base has index -1
  EXPECT_EQ(i2.GetInterfaceHierachyPattern(), L"");
  // With indexes 3 and 1 and base i1, the pattern lists the interface itself first and then its
  // base: [I3][I1]. An index of -1 anywhere in the chain gives an empty text.
  i3.SetInterfaceIndex(3);
  i1.SetInterfaceIndex(1);
  i3.SetBaseInterface(&i1);
  EXPECT_EQ(i3.GetInterfaceHierachyPattern(), L"[I3][I1]");
  i1.SetBaseInterface(&i2);
  EXPECT_EQ(i3.GetInterfaceHierachyPattern(), L"");  // I1 and I2 now name each other
}

TEST(PlcInterface, BaseWalkEndsOnACycle) {
  CPlcInterface a, b;
  a.SetInterfaceIndex(1);
  b.SetInterfaceIndex(2);
  a.SetBaseInterface(&b);
  b.SetBaseInterface(&a);
  EXPECT_EQ(a.GetInterfaceHierachyPattern(), L"");
  // The shortest cycle, an interface that is its own base, must end the walk too.
  a.SetBaseInterface(&a);
  EXPECT_EQ(a.GetInterfaceHierachyPattern(), L"");
}

TEST(PlcInterface, DeepCopyAndView) {
  CPlcInterface base;
  CPlcInterface itf;
  itf.SetName(L"IMotor");
  itf.SetExtends(CPlcIdent(L"IBase"));
  itf.SetBaseInterface(&base);
  itf.SetInterfaceIndex(5);
  itf.AddMethodPrototype(Prototype(L"Start"));
  itf.AddMethodPrototype(Prototype(L"Stop"));

  std::unique_ptr<CPlcObject> copyObj(itf.CreateCopy());
  auto* copy = static_cast<CPlcInterface*>(copyObj.get());
  EXPECT_EQ(copy->GetObjectType(), PLCOBJ_INTERFACE);
  EXPECT_EQ(copy->GetName().Get(), L"IMotor");
  EXPECT_EQ(copy->GetExtends().Get(), L"IBase");
  // Index and base pointer describe the place of the original in the hierarchy, so a deep copy
  // starts without them; the name in Extends is kept.
  EXPECT_EQ(copy->GetInterfaceIndex(), -1);  // not assigned
  EXPECT_EQ(copy->GetBaseInterface(), nullptr);
  EXPECT_EQ(Names(copy->GetMethodPrototypes()), (Order{L"Start", L"Stop"}));
  for (const CPlcObject* prototype : copy->GetMethodPrototypes()) {
    EXPECT_EQ(prototype->GetOwner(), copy);
    EXPECT_EQ(prototype->GetObjectType(), PLCOBJ_METHODPROTOTYPE);
  }
  EXPECT_NE(copy->GetMethodPrototypes().GetHead(), itf.GetMethodPrototypes().GetHead());

  // Copy construction gives a view: its list is temporary and refers to the same prototype
  // objects, and index and base come along.
  CPlcInterface view(itf);
  EXPECT_TRUE(view.GetMethodPrototypes().IsTmpList());
  EXPECT_EQ(view.GetMethodPrototypes().GetHead(), itf.GetMethodPrototypes().GetHead());
  EXPECT_EQ(view.GetInterfaceIndex(), 5);
  EXPECT_EQ(view.GetBaseInterface(), &base);
}

TEST(PlcInterface, ChildrenAndReadOnly) {
  CPlcInterface itf;
  itf.AddMethodPrototype(Prototype(L"A"));
  itf.AddMethodPrototype(Prototype(L"B"));
  CPlcObjList list(true, L"");
  itf.GetAllChildrenObjects(list, false);
  EXPECT_EQ(Names(list), (Order{L"A", L"B"}));
  // The list still holds A and B from the call before, yet they appear once. The parameters follow
  // after both prototypes, one In from each.
  itf.GetAllChildrenObjects(list, true);
  EXPECT_EQ(Names(list), (Order{L"A", L"B", L"In", L"In"}));
  itf.SetReadOnly(true);
  for (const CPlcObject* obj : list) EXPECT_TRUE(obj->IsReadOnly());

  // A list that would own its entries is refused with one program error and stays empty, since the
  // interface already owns these children.
  CPlcObjList owning(false, L"");
  ProgramErrorCapture capture;
  itf.GetAllChildrenObjects(owning, false);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(owning.IsEmpty());
}

TEST(PlcInterface, Compare) {
  CPlcInterface a;
  a.SetName(L"I");
  a.SetExtends(CPlcIdent(L"Base"));
  a.AddMethodPrototype(Prototype(L"M"));
  CPlcInterface b;
  b.SetName(L"I");
  b.SetExtends(CPlcIdent(L"BASE"));
  b.AddMethodPrototype(Prototype(L"M"));
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 0);

  b.SetExtends(CPlcIdent(L"Other"));
  b.AddMethodPrototype(Prototype(L"N"));
  const int count = a.Compare(b, COMPARE_FLAT, fields, items);
  // Base against Other counts as one field difference and the extra prototype N as one item, so 1
  // + 1 = 2. Base against BASE counted as none, as case is ignored.
  EXPECT_EQ(count, 2);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_TRUE(fields.front().GetKey().IsEmpty());
  EXPECT_EQ(fields.front().GetFirst().GetText(), L"Base");
  EXPECT_EQ(fields.front().GetSecond().GetText(), L"Other");
  EXPECT_EQ(items.size(), 1u);
}
