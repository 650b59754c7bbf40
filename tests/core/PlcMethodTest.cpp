/*
 * Checks methods and method prototypes built in memory: defaults, visibility, editability,
 * copying, and the comparison of signatures. Variables from a small factory go in through AddVar,
 * which files them by class and takes ownership when it accepts them. A prototype accepts
 * parameters alone, and a method can take over its signature with CopyFromPrototype or be matched
 * against another with IsEqualPrototype. Object addresses and owners are compared to tell deep
 * copies from views.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// The caller owns the variable until AddVar accepts it. Class and type are set beforehand, as the
// class decides which list it enters.
CPlcVar* Var(const wchar_t* name, CLASSVAR cls, const wchar_t* type = L"INT") {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->SetClass(cls);
  var->GetType().SetType(type);
  return var;
}

std::vector<std::wstring> Names(const CPlcObjList& list) {
  std::vector<std::wstring> names;
  for (const CPlcObject* obj : list) names.push_back(obj->GetName().Get().str());
  return names;
}

using Order = std::vector<std::wstring>;

}  // namespace

// A new method is public and has no table positions yet, which both indexes show as -1. THIS,
// SUPER and the result variable exist from the start, and the result is BOOL until changed.
TEST(PlcMethod, NewMethod) {
  CPlcFunctionBlock block;
  CPlcMethod method(&block);
  EXPECT_EQ(method.GetObjectType(), PLCOBJ_METHOD);
  EXPECT_EQ(method.GetOwner(), &block);
  EXPECT_EQ(method.GetVisibility(), VISIBILITY_PUBLIC);
  EXPECT_EQ(method.GetVtblIndex(), -1);
  EXPECT_EQ(method.GetInterfaceIndex(), -1);
  EXPECT_EQ(method.GetThisVar().GetName().Get(), L"THIS");
  EXPECT_EQ(method.GetThisVar().GetClass(), CLASSVAR_THIS);
  EXPECT_EQ(method.GetSuperVar().GetClass(), CLASSVAR_SUPER);
  EXPECT_EQ(method.GetSuperVar().GetType().GetType(), TYVAR_DERIVED);
  EXPECT_EQ(method.GetResultVar().GetType().GetType(), TYVAR_BOOL);
  EXPECT_EQ(method.GetResultVar().GetOwner(), &method);
  EXPECT_TRUE(method.IsPOU());
}

TEST(PlcMethod, Visibility) {
  CPlcMethod method(nullptr);
  struct Case {
    const wchar_t* text;
    _METHODVISIBILITY expected;
  };
  // Unknown words, a different case and empty text all end as private, the most restrictive
  // setting, rather than as an error.
  const Case cases[] = {{L"public", VISIBILITY_PUBLIC},   {L"protected", VISIBILITY_PROTECTED},
                        {L"private", VISIBILITY_PRIVATE}, {L"Public", VISIBILITY_PRIVATE},
                        {L"", VISIBILITY_PRIVATE}};
  for (const Case& c : cases) {
    method.SetVisibility(CString(c.text));
    EXPECT_EQ(method.GetVisibility(), c.expected) << c.text;
  }
  method.SetVisibility(VISIBILITY_PROTECTED);
  EXPECT_EQ(method.GetVisibilityString(), L"protected");
  // The cast puts in a raw number past the text parser; its text falls back to private as well.
  method.SetVisibility(static_cast<_METHODVISIBILITY>(5));
  EXPECT_EQ(method.GetVisibilityString(), L"private");
}

TEST(PlcMethod, AbstractMethodsAreUneditable) {
  CPlcMethod method(nullptr);
  method.SetSourceType(TYSOURCE_ST);
  EXPECT_FALSE(method.IsUneditableCode());
  for (TYSOURCE type : {TYSOURCE_ABSTRACT, TYSOURCE_EMBEDDED, TYSOURCE_BINARY}) {
    method.SetSourceType(type);
    EXPECT_TRUE(method.IsUneditableCode()) << type;
  }
  // Back to an editable source type, so that the internal code flag alone accounts for the next
  // result.
  method.SetSourceType(TYSOURCE_ST);
  method.SetCodeGenInternal(true);
  EXPECT_TRUE(method.IsUneditableCode());
  // A plain function with the abstract source type stays editable: that rule belongs to methods.
  CPlcFunction function;
  function.SetSourceType(TYSOURCE_ABSTRACT);
  EXPECT_FALSE(function.IsUneditableCode());
}

TEST(PlcMethod, CopiesCarryVisibilityAndIndexes) {
  CPlcFunctionBlock block;
  CPlcMethod method(&block);
  method.SetName(L"Run");
  method.SetVisibility(VISIBILITY_PROTECTED);
  method.SetVtblIndex(2);
  method.SetInterfaceIndex(4);
  method.SetSpareWord(9);
  method.AddVar(Var(L"I", CLASSVAR_INPUT));

  std::unique_ptr<CPlcObject> copyObj(method.CreateCopy());
  auto* copy = static_cast<CPlcMethod*>(copyObj.get());
  EXPECT_EQ(copy->GetObjectType(), PLCOBJ_METHOD);
  // The deep copy keeps the block as owner but is not put into its method list here, so the
  // unique_ptr has to delete it.
  EXPECT_EQ(copy->GetOwner(), &block);  // the owner comes with the object part
  EXPECT_EQ(copy->GetVisibility(), VISIBILITY_PROTECTED);
  EXPECT_EQ(copy->GetVtblIndex(), 2);
  EXPECT_EQ(copy->GetInterfaceIndex(), 4);
  EXPECT_EQ(copy->GetSpareWord(), 9);
  // Different addresses show that the copy has its own input variable and may outlive the
  // original's.
  EXPECT_NE(copy->GetInputVars().GetHead(), method.GetInputVars().GetHead());
  EXPECT_EQ(copy->GetResultVar().GetName().Get(), L"Run");

  // The view shares the variables of the method, so it must not be used after the method is gone.
  // Declared later, it is destroyed first.
  CPlcMethod view(method);
  EXPECT_EQ(view.GetObjectType(), PLCOBJ_METHOD);
  EXPECT_EQ(view.GetInputVars().GetHead(), method.GetInputVars().GetHead());
  EXPECT_EQ(view.GetVtblIndex(), 2);
}

TEST(PlcMethod, PrototypeHoldsParametersOnly) {
  CPlcInterface itf;
  CPlcMethodPrototype prototype(&itf);
  EXPECT_EQ(prototype.GetObjectType(), PLCOBJ_METHODPROTOTYPE);
  EXPECT_EQ(prototype.GetOwner(), &itf);
  EXPECT_EQ(prototype.GetResultVar().GetType().GetType(), TYVAR_BOOL);
  EXPECT_TRUE(prototype.AddVar(Var(L"I", CLASSVAR_INPUT)));
  EXPECT_TRUE(prototype.AddVar(Var(L"O", CLASSVAR_OUTPUT)));
  EXPECT_TRUE(prototype.AddVar(Var(L"IO", CLASSVAR_INOUT)));
  EXPECT_EQ(prototype.GetInputVars().GetHead()->GetOwner(), &prototype);
  for (CLASSVAR refused : {CLASSVAR_LOCAL, CLASSVAR_EXTERNAL, CLASSVAR_RESULT}) {
    // AddVar leaves a refused variable with its caller and its owner unchanged. Hence the
    // unique_ptr stays in charge and passes get(), not release().
    std::unique_ptr<CPlcVar> var(Var(L"X", refused));
    CPlcObject* before = var->GetOwner();
    EXPECT_FALSE(prototype.AddVar(var.get())) << refused;
    EXPECT_EQ(var->GetOwner(), before);
  }
  // A constant has class LOCAL plus an attribute, so it needs a check of its own; the list of
  // constants must stay empty as well.
  std::unique_ptr<CPlcVar> constant(Var(L"K", CLASSVAR_LOCAL));
  constant->SetAttr(ATTVAR_CONSTANT);
  EXPECT_FALSE(prototype.AddVar(constant.get()));
  EXPECT_TRUE(prototype.GetConstList().IsEmpty());

  std::unique_ptr<CPlcObject> copyObj(prototype.CreateCopy());
  auto* copy = static_cast<CPlcMethodPrototype*>(copyObj.get());
  EXPECT_EQ(copy->GetObjectType(), PLCOBJ_METHODPROTOTYPE);
  EXPECT_EQ(Names(copy->GetInOutVars()), Order{L"IO"});
  // Copied parameters and the copied result have to point to the copy as owner, not back to the
  // source prototype.
  EXPECT_EQ(copy->GetInputVars().GetHead()->GetOwner(), copy);
  EXPECT_EQ(copy->GetResultVar().GetOwner(), copy);
}

TEST(PlcMethod, CopyFromPrototype) {
  CPlcMethodPrototype prototype(nullptr);
  prototype.AccessResultVar().GetType().SetType(L"REAL");
  prototype.AddVar(Var(L"A", CLASSVAR_INPUT));
  prototype.AddVar(Var(L"Q", CLASSVAR_OUTPUT));
  CPlcMethod method(nullptr);
  // Gives the method content of its own first, to show what the copy adds to and what it leaves
  // alone.
  method.AddVar(Var(L"Own", CLASSVAR_INPUT));
  method.AddVar(Var(L"L", CLASSVAR_LOCAL));
  method.SetVisibility(VISIBILITY_PRIVATE);
  method.CopyFromPrototype(&prototype);
  // The result type is replaced, BOOL by REAL, while parameters are appended: Own stays and A
  // follows it. Calling this twice with the same prototype would therefore add its parameters
  // twice.
  EXPECT_EQ(method.GetResultVar().GetType().GetType(), TYVAR_REAL);
  EXPECT_EQ(method.GetResultVar().GetOwner(), &method);
  EXPECT_EQ(Names(method.GetInputVars()), (Order{L"Own", L"A"}));  // appended, not replaced
  EXPECT_EQ(method.GetInputVars().GetTail()->GetOwner(), &method);
  // The method gets its own copy of the parameter, so both objects can be deleted independently.
  EXPECT_NE(method.GetInputVars().GetTail(), prototype.GetInputVars().GetHead());
  EXPECT_EQ(Names(method.GetOutputVars()), Order{L"Q"});
  EXPECT_EQ(Names(method.GetVarList()), Order{L"L"});
  EXPECT_EQ(method.GetVisibility(), VISIBILITY_PRIVATE);
  // A null prototype changes nothing: the inputs are still Own and A, so the count stays 2.
  method.CopyFromPrototype(nullptr);
  EXPECT_EQ(method.GetInputVars().GetCount(), 2);
}

TEST(PlcMethod, IsEqualPrototype) {
  // Builds the same signature under a chosen name, two inputs and one output, so each case below
  // differs from it in a single respect.
  auto make = [](const wchar_t* name) {
    auto method = std::make_unique<CPlcMethod>(nullptr);
    method->SetName(name);
    method->AddVar(Var(L"A", CLASSVAR_INPUT, L"INT"));
    method->AddVar(Var(L"B", CLASSVAR_INPUT, L"BOOL"));
    method->AddVar(Var(L"Q", CLASSVAR_OUTPUT, L"REAL"));
    return method;
  };
  auto a = make(L"Run");
  // Names compare without regard to case. Externals, locals, body and visibility are then changed
  // on b to show that they are not part of the signature.
  auto b = make(L"RUN");
  b->AddVar(Var(L"E", CLASSVAR_EXTERNAL));
  b->AddVar(Var(L"L", CLASSVAR_LOCAL));
  b->SetSourceCode(L"other body");
  b->SetVisibility(VISIBILITY_PRIVATE);
  EXPECT_TRUE(a->IsEqualPrototype(*b));

  // Same parameters, but B before A: the inputs are compared position by position, so order
  // counts.
  auto swapped = std::make_unique<CPlcMethod>(nullptr);
  swapped->SetName(L"Run");
  swapped->AddVar(Var(L"B", CLASSVAR_INPUT, L"BOOL"));
  swapped->AddVar(Var(L"A", CLASSVAR_INPUT, L"INT"));
  swapped->AddVar(Var(L"Q", CLASSVAR_OUTPUT, L"REAL"));
  EXPECT_FALSE(a->IsEqualPrototype(*swapped));

  auto renamed = make(L"Stop");
  EXPECT_FALSE(a->IsEqualPrototype(*renamed));
  auto otherResult = make(L"Run");
  otherResult->AccessResultVar().GetType().SetType(L"INT");
  EXPECT_FALSE(a->IsEqualPrototype(*otherResult));

  auto bad = make(L"Run");
  // AddTail puts a method straight into the input list, bypassing the sorting by class that AddVar
  // does.
  bad->AccessInputVars().AddTail(new CPlcMethod(nullptr));
  auto bad2 = make(L"Run");
  // Gives both sides three inputs, so a difference in count cannot settle the comparison before
  // the entry that is not a variable is reached. That entry yields false and one program error.
  bad2->AddVar(Var(L"C", CLASSVAR_INPUT));
  ProgramErrorCapture capture;
  EXPECT_FALSE(bad->IsEqualPrototype(*bad2));
  EXPECT_EQ(capture.Count(), 1u);
}
