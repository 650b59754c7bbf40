/*
 * Exercises CPlcFunction: its built-in result variable, parameter lists, signature and prototype
 * text, copying, and the search for variables whose address is taken. Functions are filled through
 * AddVar and, for the address search, with hand-built instructions and symbolic initial values.
 * The result variable lives inside the function and follows its name. Init variables are merely
 * registered by pointer, so tests that register a stack variable empty that list before the
 * variable goes out of scope.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build/PlcCode.h"
#include "build/PlcOperator.h"
#include "core/PlcFunction.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"
#include "types/PlcInitElement.h"
#include "types/PlcVar.h"

namespace {

// Returns an unowned heap object that the caller passes to AddVar. The type is given as text, so a
// pointer type can be written out in full.
CPlcVar* Var(const wchar_t* name, CLASSVAR cls = CLASSVAR_LOCAL, const wchar_t* type = L"INT") {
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

// Overload for the CollectPointed methods, which return a vector rather than an object list.
// Duplicates are kept, as the tests count them.
std::vector<std::wstring> Names(const std::vector<const CPlcVar*>& vars) {
  std::vector<std::wstring> names;
  for (const CPlcVar* var : vars) names.push_back(var->GetName().Get().str());
  return names;
}

using Order = std::vector<std::wstring>;

// Appends one instruction with a single operand. The operator is looked up from the code, and the
// name is only set beside it, so callers must pass a matching pair.
void AddInstr(CPlcFunction& function, PLC_OPT code, const wchar_t* name, const wchar_t* operand) {
  auto* instr = new CPlcInstr();
  instr->SetOperator(CPlcOperator::GetOperator(code));
  instr->SetName(name);
  auto* ref = new CPlcOprRef();
  ref->SetName(operand);
  instr->AddOperand(ref);
  function.AccessCode().GetInstrList().AddTail(instr);
}

// Writes to index 0, so a second call on the same variable replaces the earlier text.
void SetSymbolicInit(CPlcVar& var, const wchar_t* text) {
  var.GetInit().SetInitValue(CPlcInitValue(text, INITK_SYM), 0);
}

}  // namespace

TEST(PlcFunction, NewFunctionHasABoolResult) {
  CPlcFunction function;
  EXPECT_EQ(function.GetObjectType(), PLCOBJ_FUNCTION);
  EXPECT_EQ(function.GetResultVar().GetClass(), CLASSVAR_RESULT);
  EXPECT_EQ(function.GetResultVar().GetType().GetType(), TYVAR_BOOL);
  EXPECT_EQ(function.GetResultVar().GetOwner(), &function);
  EXPECT_FALSE(function.IsVoid());
  EXPECT_FALSE(function.IsLeaf());
  EXPECT_FALSE(function.GetCodeGenInternal());
  EXPECT_TRUE(function.GetInitVars().IsTmpList());
  EXPECT_EQ(function.GetInitVars().GetListName(), L"Function init vars");
}

TEST(PlcFunction, SetNameRenamesTheResult) {
  CPlcFunction function;
  function.SetName(L"Calc");
  EXPECT_EQ(function.GetResultVar().GetName().Get(), L"Calc");
  // Renaming a function that is already in a list must also reach the list's lookup, or FindByName
  // would still know it only as F1.
  CPlcObjList functions(false, L"");
  auto* listed = new CPlcFunction();
  listed->SetName(L"F1");
  functions.AddTail(listed);
  listed->SetName(L"F2");
  EXPECT_EQ(listed->GetResultVar().GetName().Get(), L"F2");
  EXPECT_EQ(functions.FindByName(L"F2"), listed);
}

TEST(PlcFunction, VoidFunctionsAndSignatures) {
  CPlcFunction function;
  function.SetName(L"F");
  function.AddVar(Var(L"In", CLASSVAR_INPUT));
  function.AddVar(Var(L"Out", CLASSVAR_OUTPUT));
  const unsigned long withResult = function.GetGraphicalSignature();
  function.SetName(L"G");
  EXPECT_NE(function.GetGraphicalSignature(), withResult);  // the result pin bears the name
  // Making the function void clears both the kind and the type name of the result, and takes the
  // result pin out of the signature.
  function.SetVoid();
  EXPECT_TRUE(function.IsVoid());
  EXPECT_EQ(function.GetResultVar().GetType().GetType(), TYVAR_NONE);
  EXPECT_TRUE(function.GetResultVar().GetType().GetName().IsEmpty());
  const unsigned long voidG = function.GetGraphicalSignature();
  function.SetName(L"H");
  EXPECT_EQ(function.GetGraphicalSignature(), voidG);  // without a result the name is no pin

  // This function has no name, but both are void, so the only difference that counts is IN against
  // In.
  CPlcFunction other;
  other.AddVar(Var(L"IN", CLASSVAR_INPUT));
  other.AddVar(Var(L"Out", CLASSVAR_OUTPUT));
  other.SetVoid();
  EXPECT_NE(other.GetGraphicalSignature(), voidG);  // input names are taken as written
}

TEST(PlcFunction, VariableNumberOfInputs) {
  struct Case {
    const wchar_t* name;
    bool expected;
  };
  // The name must match exactly, including case. Mux and max fail although identifier lookup
  // elsewhere ignores case, and so does a name with a suffix such as MUX_2.
  const Case cases[] = {{L"MUX", true},   {L"MIN", true},   {L"MAX", true},  {L"CONCAT", true},
                        {L"Mux", false},  {L"MUX_2", false}, {L"max", false}, {L"SEL", false}};
  for (const Case& c : cases) {
    CPlcFunction function;
    function.SetName(c.name);
    EXPECT_EQ(function.HasVariableNumberOfInputs(), c.expected) << c.name;
  }
}

TEST(PlcFunction, ParametersPrototypeAndCount) {
  CPlcFunction function;
  EXPECT_EQ(function.GetPrototypeString(), L"( ) ");
  EXPECT_EQ(function.GetParamsCount(), 0);
  function.AddVar(Var(L"A", CLASSVAR_INPUT, L"BOOL"));
  function.AddVar(Var(L"Q", CLASSVAR_OUTPUT, L"REAL"));
  function.AddVar(Var(L"B", CLASSVAR_INOUT, L"INT"));
  function.AddVar(Var(L"A2", CLASSVAR_INPUT, L"BOOL"));
  function.AddVar(Var(L"E1", CLASSVAR_EXTERNAL));
  function.AddVar(Var(L"E2", CLASSVAR_EXTERNAL));
  function.AddVar(Var(L"E3", CLASSVAR_EXTERNAL));
  function.AddVar(Var(L"L"));
  // Counts the two inputs, the output and the in-out. The three externals and the local are no
  // parameters.
  EXPECT_EQ(function.GetParamsCount(), 4);
  // In-outs come first, then inputs, then outputs, whatever the order of adding. Inputs and
  // in-outs are written with := and outputs with =>, and the text ends with a space even when
  // there are no parameters.
  EXPECT_EQ(function.GetPrototypeString(), L"( B:=INT, A:=BOOL, A2:=BOOL, Q=>REAL) ");

  CPlcObjList list(true, L"");
  function.GetVariableList(list, false, false, false, false);
  // In-outs precede inputs here, while a function block lists its inputs first.
  EXPECT_EQ(Names(list), (Order{L"L", L"B", L"A", L"A2", L"Q"}));
  function.GetVariableList(list, false, true, true, false);
  // The third flag, which selects THIS mode in a function block, changes nothing for a function;
  // the externals come from the second one.
  EXPECT_EQ(Names(list), (Order{L"L", L"B", L"A", L"A2", L"Q", L"E1", L"E2", L"E3"}));
  function.GetAllChildrenObjects(list, true);
  // One local, four parameters and three externals make 8, so the result variable is not among the
  // children.
  EXPECT_EQ(list.GetCount(), 8);

  CPlcObjList owning(false, L"");
  ProgramErrorCapture capture;
  EXPECT_EQ(function.GetVariableList(owning, true, true, true, true), 0);
  EXPECT_EQ(capture.Count(), 1u);

  CPlcFunction single;
  single.AddVar(Var(L"B", CLASSVAR_INOUT, L"INT"));
  EXPECT_EQ(single.GetPrototypeString(), L"( B:=INT) ");
}

TEST(PlcFunction, DeleteResetAndReadOnly) {
  CPlcFunction function;
  CPlcVar* input = Var(L"I", CLASSVAR_INPUT);
  CPlcVar* external = Var(L"E", CLASSVAR_EXTERNAL);
  function.AddVar(input);
  function.AddVar(external);
  function.AddVar(Var(L"L"));
  function.SetReadOnly(true);
  EXPECT_TRUE(input->IsReadOnly());
  EXPECT_TRUE(external->IsReadOnly());
  EXPECT_TRUE(function.GetResultVar().IsReadOnly());
  // The result variable is part of the function and not an entry of a list, so it cannot be
  // deleted.
  EXPECT_FALSE(function.DeleteVar(&function.AccessResultVar()));
  EXPECT_TRUE(function.DeleteVar(external));
  CPlcVar registered;
  function.AddToInitVars(&registered);
  function.ResetVariables();
  EXPECT_TRUE(function.GetInputVars().IsEmpty());
  EXPECT_TRUE(function.GetVarList().IsEmpty());
  EXPECT_EQ(function.GetInitVars().GetHead(), &registered);  // init variables stay
  // The registered variable is destroyed before the function, so its pointer must leave the list
  // first.
  function.AccessInitVars().RemoveAllElements();
}

TEST(PlcFunction, UneditableWhileGeneratedInternally) {
  CPlcFunction function;
  function.SetSourceType(TYSOURCE_ST);
  EXPECT_FALSE(function.IsUneditableCode());
  // Internal generation makes even an ST function uneditable, so it is switched off again before
  // the source types are tested alone.
  function.SetCodeGenInternal(true);
  EXPECT_TRUE(function.IsUneditableCode());
  function.SetCodeGenInternal(false);
  function.SetSourceType(TYSOURCE_BINARY);
  EXPECT_TRUE(function.IsUneditableCode());
  function.SetSourceType(TYSOURCE_ABSTRACT);
  EXPECT_FALSE(function.IsUneditableCode());  // an ABSTRACT function stays editable
}

TEST(PlcFunction, DeepCopyAndView) {
  CPlcFunction function;
  function.SetName(L"F");
  function.AccessResultVar().GetType().SetType(L"REAL");
  function.AddVar(Var(L"I", CLASSVAR_INPUT));
  function.AddVar(Var(L"E", CLASSVAR_EXTERNAL));
  function.SetLeaf(true);
  function.SetFrameCallerSizeField(6);
  CPlcVar registered;
  function.AddToInitVars(&registered);

  std::unique_ptr<CPlcObject> copyObj(function.CreateCopy());
  auto* copy = static_cast<CPlcFunction*>(copyObj.get());
  EXPECT_EQ(copy->GetObjectType(), PLCOBJ_FUNCTION);
  EXPECT_EQ(copy->GetResultVar().GetType().GetType(), TYVAR_REAL);
  // The copied result must belong to the copy while keeping the type REAL and the name F.
  EXPECT_EQ(copy->GetResultVar().GetOwner(), copy);
  EXPECT_EQ(copy->GetResultVar().GetName().Get(), L"F");
  EXPECT_NE(copy->GetInputVars().GetHead(), function.GetInputVars().GetHead());
  EXPECT_EQ(copy->GetExternalVars().GetHead()->GetOwner(), copy);
  EXPECT_TRUE(copy->IsLeaf());
  EXPECT_EQ(copy->GetFrameCallerSize(), 6u);
  EXPECT_TRUE(copy->GetInitVars().IsEmpty());  // not assigned

  // The view shares the input object and also sees the registered init variable, which the deep
  // copy above left out.
  CPlcFunction view(function);
  EXPECT_EQ(view.GetInputVars().GetHead(), function.GetInputVars().GetHead());
  EXPECT_EQ(view.GetInitVars().GetHead(), &registered);
  function.AccessInitVars().RemoveAllElements();
}

TEST(PlcFunction, PointedVariablesFromCodeAndInitialValues) {
  CPlcFunction function;
  CPlcVar* x = Var(L"X");
  CPlcVar* y = Var(L"Y");
  CPlcVar* p = Var(L"P", CLASSVAR_LOCAL, L"POINTER TO INT");
  function.AddVar(x);
  function.AddVar(y);
  function.AddVar(p);
  // The two ADR instructions count and the LD does not, so Y is absent. Hits from code are kept in
  // code order without removing repeats, hence X twice.
  AddInstr(function, PLC_OPT_ADR, L"ADR", L"X");
  AddInstr(function, PLC_OPT_LD, L"LD", L"Y");
  AddInstr(function, PLC_OPT_ADR, L"ADR", L"x");  // matched by key
  EXPECT_EQ(Names(function.CollectPointedLocalVars()), (Order{L"X", L"X"}));

  // Initial values are searched after the code, so Y comes last. A variable found this way is
  // added only if it is not in the result yet, which is why ADR(X) below leaves two entries and
  // not three.
  SetSymbolicInit(*p, L"ADR(Y)");
  EXPECT_EQ(Names(function.CollectPointedLocalVars()), (Order{L"X", L"X", L"Y"}));
  SetSymbolicInit(*p, L"ADR(X)");  // X is in the result already
  EXPECT_EQ(Names(function.CollectPointedLocalVars()), (Order{L"X", L"X"}));

  CPlcFunction refs;
  CPlcVar* in = Var(L"In", CLASSVAR_INPUT);
  refs.AddVar(in);
  // REF counts as taking an address just like ADR. In is an input, so it shows up in the input
  // search alone.
  AddInstr(refs, PLC_OPT_REF, L"REF", L"IN");
  EXPECT_EQ(Names(refs.CollectPointedInputVars()), Order{L"In"});
  EXPECT_TRUE(refs.CollectPointedLocalVars().empty());
}

TEST(PlcFunction, PointedVariablesMatchWholeIdentifiers) {
  struct Case {
    const wchar_t* init;
    bool pointsAtX;
  };
  // ADR in either case and a leading ? count as taking the address. X must stand as a whole name:
  // it does not match at the end of MAX, at the start of XY, as the member in S.X or inside a
  // string literal. INT#X names X but takes no address.
  const Case cases[] = {
      {L"ADR(X)", true},  {L"adr(x)", true},  {L"?x", true},          {L"ADR( X )", true},
      {L"ADR(MAX)", false}, {L"ADR(XY)", false}, {L"ADR(S.X)", false}, {L"ADR('X')", false},
      {L"INT#X", false},
  };
  for (const Case& c : cases) {
    CPlcFunction function;
    function.AddVar(Var(L"X"));
    function.AddVar(Var(L"S"));
    // P is a plain INT, so the initial value is searched whatever the variable's type.
    CPlcVar* p = Var(L"P");
    function.AddVar(p);
    SetSymbolicInit(*p, c.init);
    // Looks for X alone and leaves open whether another variable, such as S, is reported.
    bool found = false;
    for (const CPlcVar* var : function.CollectPointedLocalVars())
      if (var->GetName().Get() == L"X") found = true;
    EXPECT_EQ(found, c.pointsAtX) << c.init;
  }
}

TEST(PlcFunction, PointedVariablesListEntriesMustBeVariables) {
  CPlcFunction function;
  function.AddVar(Var(L"X"));
  // A temporary list, because the function put into it lives on the stack.
  CPlcObjList list(true, L"");
  CPlcFunction notAVariable;
  list.AddTail(&notAVariable);
  ProgramErrorCapture capture;
  // The entry that is not a variable gives an empty result and one error. The function's own X
  // plays no part, since only the list passed in is searched.
  EXPECT_TRUE(function.CollectPointedVars(list).empty());
  EXPECT_EQ(capture.Count(), 1u);
}
