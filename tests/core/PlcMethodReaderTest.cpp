// Readers of methods, method prototypes and interfaces from the project XML,
// and what the build reads of them: visibility, method bodies, parameters,
// prototypes and the abstract methods a derived block inherits.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

namespace {

// The directory is wrapped in a CString first so that + joins text; two plain literals cannot be
// added.
CString DataPath(const wchar_t* name) { return CString(RK_TEST_DATA_DIR) + L"/xml-units/" + name; }

// Keeps list order, so comparing the result checks both which objects were read and their
// sequence.
std::vector<CString> Names(const CPlcObjList& list) {
  std::vector<CString> names;
  for (const CPlcObject* obj : list) names.push_back(obj->GetName().Get());
  return names;
}

// GoogleTest builds a new fixture for each test, so every test starts with a freshly loaded
// document, an empty error list and its own Base block. A fatal failure in SetUp keeps the test
// body from running on a half-read block.
class MethodReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc.load(DataPath(L"methods.xml").GetString()));
    ASSERT_TRUE(base.CreateFromXMLNode(doc.selectSingleNode(L"//functionBlock[@name='Base']"), &module, &errors));
  }
  // Looks in the block that SetUp has read. The returned method still belongs to base, and the
  // name is streamed into the message so that a failed lookup tells which method was missing.
  const CPlcMethod* BaseMethod(const wchar_t* name) const {
    const CPlcMethod* method = CPlcObject::GetAsMethod(base.GetMethods().FindByName(name));
    EXPECT_NE(method, nullptr) << name;
    return method;
  }

  // Members are destroyed in reverse order, so the block goes before the error list, the module
  // and the document it was read with.
  CXMLDocument doc;
  CPlcModule module{L"Drives", PLCMODULE_STANDARD};
  CPlcErrors errors;
  CPlcFunctionBlock base;
};

// The block's reader creates the methods as well: they come in the order shown, with the block as
// owner and with the module name of the module passed to the reader.
TEST_F(MethodReaders, MethodsAreReadIntoTheirBlock) {
  EXPECT_EQ(Names(base.GetMethods()), (std::vector<CString>{L"Start", L"Stop", L"Reset", L"Chart", L"Diagram"}));
  for (const CPlcObject* obj : base.GetMethods()) {
    EXPECT_EQ(obj->GetObjectType(), PLCOBJ_METHOD);
    EXPECT_EQ(obj->GetOwner(), &base);
    EXPECT_EQ(obj->GetModuleName(), CString(L"Drives"));
  }
  EXPECT_TRUE(errors.Empty());
}

// Matching is case-sensitive and falls back to private. The word "Public" is therefore not public,
// and a missing attribute ends the same way.
TEST_F(MethodReaders, VisibilityWordsCompareExactly) {
  EXPECT_EQ(BaseMethod(L"Start")->GetVisibility(), VISIBILITY_PUBLIC);
  EXPECT_EQ(BaseMethod(L"Stop")->GetVisibility(), VISIBILITY_PROTECTED);
  EXPECT_EQ(BaseMethod(L"Reset")->GetVisibility(), VISIBILITY_PRIVATE);  // "Public"
  EXPECT_EQ(BaseMethod(L"Chart")->GetVisibility(), VISIBILITY_PRIVATE);  // no attribute
  EXPECT_EQ(BaseMethod(L"Diagram")->GetVisibilityString(), CString(L"private"));
}

TEST_F(MethodReaders, MethodVariablesResultAndDates) {
  const CPlcMethod* start = BaseMethod(L"Start");
  // The result variable takes the name of its method, which is what lets the body assign to Start
  // as its return value.
  EXPECT_EQ(start->GetResultVar().GetName().Get(), CString(L"Start"));
  EXPECT_EQ(start->GetResultVar().GetType().GetType(), TYVAR_BOOL);
  EXPECT_EQ(start->GetResultVar().GetOwner(), start);
  // Grouped locals are read; grouped parameters and externals are not.
  EXPECT_EQ(Names(start->GetVarList()), (std::vector<CString>{L"Step", L"Step2"}));
  EXPECT_EQ(Names(start->GetConstList()), (std::vector<CString>{L"Max"}));
  EXPECT_EQ(Names(start->GetInOutVars()), (std::vector<CString>{L"Io"}));
  EXPECT_EQ(Names(start->GetInputVars()), (std::vector<CString>{L"Force"}));
  EXPECT_EQ(Names(start->GetOutputVars()), (std::vector<CString>{L"Done"}));
  EXPECT_TRUE(start->GetExternalVars().IsEmpty());
  EXPECT_EQ(CPlcObject::GetAsVar(start->GetInputVars().front())->GetOwner(), start);
  EXPECT_EQ(start->GetSourceCode(), CString(L"Start := TRUE;"));
  // This value and the next exceed 2147483647, the largest signed 32-bit number, so a reader that
  // squeezed times into a signed 32-bit type would fail here.
  EXPECT_EQ(start->GetCreationDate().GetTime(), 4294967295LL);
  EXPECT_EQ(start->GetLastModifiedDate().GetTime(), 4102444800LL);
  // A method reads its exclusion flag like every unit.
  EXPECT_TRUE(BaseMethod(L"Chart")->GetExcludeFromBuild());
  EXPECT_FALSE(start->GetExcludeFromBuild());
}

// Both units are read from the same document with the same module, so the difference in externals
// comes from the kind of unit.
TEST_F(MethodReaders, ExternalsIgnoredForAMethodAndReadForAFunction) {
  CPlcFunction function;
  ASSERT_TRUE(function.CreateFromXMLNode(doc.selectSingleNode(L"//function[@name='Chart']"), &module, &errors));
  EXPECT_EQ(Names(function.GetExternalVars()), (std::vector<CString>{L"Pressure"}));
  EXPECT_TRUE(BaseMethod(L"Start")->GetExternalVars().IsEmpty());
}

TEST_F(MethodReaders, SfcMethodBodyIsTheTextAndSfcFunctionBodyTheMarkup) {
  const CPlcMethod* chart = BaseMethod(L"Chart");
  EXPECT_EQ(chart->GetSrcType(), TYSOURCE_SFC);
  // The method keeps the chart as plain text, while the function of the same name below keeps it
  // as markup. Code that handles chart bodies has to look at the unit kind as well as the source
  // type.
  EXPECT_EQ(chart->GetSourceCode(), CString(L"INITIAL_STEP S1: END_STEP"));

  CPlcFunction function;
  ASSERT_TRUE(function.CreateFromXMLNode(doc.selectSingleNode(L"//function[@name='Chart']"), &module, &errors));
  EXPECT_EQ(function.GetSrcType(), TYSOURCE_SFC);
  EXPECT_TRUE(IsXMLString(function.GetSourceCode()));
  // Find returns -1 when the text is absent, so a hit at position 0 still passes.
  EXPECT_NE(function.GetSourceCode().Find(L"<SFC>"), -1);

  // FBD stays markup for a method.
  EXPECT_NE(BaseMethod(L"Diagram")->GetSourceCode().Find(L"network"), -1);
  EXPECT_EQ(BaseMethod(L"Diagram")->GetSourceCode().Find(L"not taken"), -1);
}

// The source type read from the XML decides this; no further flag is set on the method here.
TEST_F(MethodReaders, AbstractMethodsAreUneditable) {
  EXPECT_EQ(BaseMethod(L"Stop")->GetSrcType(), TYSOURCE_ABSTRACT);
  EXPECT_TRUE(BaseMethod(L"Stop")->IsUneditableCode());
  EXPECT_FALSE(BaseMethod(L"Start")->IsUneditableCode());
}

TEST_F(MethodReaders, InheritedAbstractMethodsOfBlocksReadFromXML) {
  CPlcFunctionBlock derived;
  ASSERT_TRUE(
      derived.CreateFromXMLNode(doc.selectSingleNode(L"//functionBlock[@name='Derived']"), &module, &errors));
  // Reading stores just the name of the base block. Collecting inherited methods follows the
  // pointer, which is why SetBase has to come before CollectInheritedAbstractMethods.
  EXPECT_EQ(derived.GetExtends(), CPlcIdent(L"Base"));
  EXPECT_TRUE(base.IsAbstract());
  // The base pointer is resolved by the build or the host.
  derived.SetBase(&base);
  // A temporary list, because the collected methods stay owned by the base block.
  CPlcObjList inherited(true, nullptr);
  derived.CollectInheritedAbstractMethods(inherited);
  // Reset is collected although its visibility was read as private, so visibility does not filter
  // the result. The order is that of the base block.
  EXPECT_EQ(Names(inherited), (std::vector<CString>{L"Stop", L"Reset"}));
  // The very same object, not a copy: what is collected stays valid no longer than the base block
  // does.
  EXPECT_EQ(inherited.front(), base.GetMethods().FindByName(L"Stop"));

  // Without a base nothing is inherited.
  CPlcFunctionBlock lone;
  CPlcObjList none(true, nullptr);
  lone.CollectInheritedAbstractMethods(none);
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(MethodReaders, InterfaceWithPrototypes) {
  CPlcInterface itf;
  ASSERT_TRUE(itf.CreateFromXMLNode(doc.selectSingleNode(L"//interface[@name='IMotor']"), &module, &errors));
  EXPECT_EQ(itf.GetName().Get(), CString(L"IMotor"));
  EXPECT_EQ(itf.GetExtends().Get(), CString(L"IDevice"));
  EXPECT_EQ(itf.GetVersion().ToString(), CString(L"1.2.3"));
  EXPECT_TRUE(itf.IsHidden());
  EXPECT_TRUE(itf.IsReadOnly());
  EXPECT_EQ(itf.GetTitle(), CString(L"Motor interface"));
  EXPECT_EQ(itf.GetDescription(), CString(L"What a motor does"));
  EXPECT_EQ(itf.GetModuleName(), CString(L"Drives"));
  // Fatal on purpose: the front() and back() calls below need a list that is not empty.
  ASSERT_EQ(Names(itf.GetMethodPrototypes()), (std::vector<CString>{L"Move", L"Halt"}));

  const CPlcMethodPrototype* move = CPlcObject::GetAsMethodPrototype(itf.GetMethodPrototypes().front());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->GetOwner(), &itf);
  // "ro" came before the prototypes: they are not read-only.
  EXPECT_FALSE(move->IsReadOnly());
  EXPECT_EQ(move->GetDescription(), CString(L"Moves to a position"));
  EXPECT_EQ(move->GetVersion().ToString(), CString(L"3.0.0"));
  EXPECT_EQ(move->GetModuleName(), CString(L"Drives"));
  EXPECT_EQ(move->GetResultVar().GetType().GetType(), TYVAR_STRING);
  // The declared length belongs to the result type, so a STRING of 40 must arrive with both its
  // type and its 40.
  EXPECT_EQ(move->GetResultVar().GetType().GetStrLen(), 40);
  EXPECT_EQ(move->GetResultVar().GetName().Get(), CString(L"Move"));
  // Parameters only: no locals, constants, externals or body.
  EXPECT_EQ(Names(move->GetInOutVars()), (std::vector<CString>{L"Axis"}));
  EXPECT_EQ(Names(move->GetInputVars()), (std::vector<CString>{L"Target", L"Speed"}));
  EXPECT_EQ(Names(move->GetOutputVars()), (std::vector<CString>{L"Reached"}));
  EXPECT_TRUE(move->GetVarList().IsEmpty());
  EXPECT_TRUE(move->GetConstList().IsEmpty());
  EXPECT_TRUE(move->GetExternalVars().IsEmpty());
  EXPECT_TRUE(move->GetSourceCode().IsEmpty());
  EXPECT_EQ(CPlcObject::GetAsVar(move->GetInputVars().front())->GetOwner(), move);

  // The last prototype covers the case without a return value, which IsVoid reports.
  const CPlcMethodPrototype* halt = CPlcObject::GetAsMethodPrototype(itf.GetMethodPrototypes().back());
  ASSERT_NE(halt, nullptr);
  EXPECT_TRUE(halt->IsVoid());
  EXPECT_TRUE(errors.Empty());
}

TEST_F(MethodReaders, PrototypeReadFromXMLMatchesAMethodCopiedFromIt) {
  CPlcInterface itf;
  ASSERT_TRUE(itf.CreateFromXMLNode(doc.selectSingleNode(L"//interface[@name='IMotor']"), &module, &errors));
  const CPlcMethodPrototype* move = CPlcObject::GetAsMethodPrototype(itf.GetMethodPrototypes().front());
  ASSERT_NE(move, nullptr);
  CPlcMethod method(&base);
  // CopyFromPrototype brings the result type and parameters. The name is set here separately,
  // since IsEqualPrototype compares names too.
  method.SetName(CPlcIdent(L"Move"));
  method.CopyFromPrototype(move);
  EXPECT_TRUE(method.IsEqualPrototype(*move));
  // Start differs from Move in name, result type and parameters, so the comparison has to fail.
  EXPECT_FALSE(BaseMethod(L"Start")->IsEqualPrototype(*move));
}

TEST_F(MethodReaders, InterfaceWithoutExtendsAndNullModule) {
  CPlcInterface itf;
  // A leftover value from before the read: an interface without a base in the XML must clear it,
  // not keep it.
  itf.SetExtends(CPlcIdent(L"Old"));
  ASSERT_TRUE(itf.CreateFromXMLNode(doc.selectSingleNode(L"//interface[@name='IDevice']"), &module, &errors));
  EXPECT_TRUE(itf.GetExtends().IsEmpty());
  EXPECT_TRUE(itf.GetMethodPrototypes().IsEmpty());

  // Without a module the readers refuse before taking over content, so prototypes and variables
  // stay empty. The node itself is the one that is read successfully elsewhere, which leaves the
  // null module as the cause.
  CPlcInterface refused;
  EXPECT_FALSE(refused.CreateFromXMLNode(doc.selectSingleNode(L"//interface[@name='IMotor']"), nullptr, &errors));
  EXPECT_TRUE(refused.GetMethodPrototypes().IsEmpty());
  CPlcMethod method(nullptr);
  EXPECT_FALSE(method.CreateFromXMLNode(doc.selectSingleNode(L"//method[@name='Start']"), nullptr, &errors));
  EXPECT_TRUE(method.GetVarList().IsEmpty());
  CPlcMethodPrototype prototype(nullptr);
  EXPECT_FALSE(
      prototype.CreateFromXMLNode(doc.selectSingleNode(L"//methodPrototype[@name='Move']"), nullptr, &errors));
  // One generic message from each refused read: interface, method and prototype make 3. The
  // successful read of IDevice above added none.
  EXPECT_EQ(errors.NumGenericMsgs(), 3);
}

}  // namespace
