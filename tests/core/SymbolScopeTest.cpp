/*
 * Checks how a name or an access path such as inst.b is resolved to an object of a module. The
 * fixture builds one module with units, types and globals, some of which share a name; its tests
 * make a CPlcModuleSymbols over it, select a unit with SetPlcObjectContext and search from there.
 * The selected unit decides what a scope-dependent search finds, so it has to be set first and set
 * again on a change of unit. The last tests drive CSymbolContext directly, for its layers, its
 * saved contexts and the constants it makes from literals.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestCaseName.h"
#include "build/PlcCode.h"
#include "build/PlcMacro.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "core/SymbolContext.h"
#include "platform/ProgramError.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"

namespace {

// The caller owns the new variable until a list or a unit takes it. The class decides which of the
// unit's lists it ends up in, an input variable for example in GetInputVars.
CPlcVar* NewVar(const wchar_t* name, const wchar_t* type, CLASSVAR cls = CLASSVAR_LOCAL) {
  CPlcVar* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

// A module with the units the scope tests need; every object is owned by
// the module's lists.
class SymbolScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    global_ = AddGlobal(L"X", L"INT");
    AddGlobal(L"E2", L"INT");
    externalGlobal_ = AddGlobal(L"E1", L"INT");
    AddGlobal(L"F1", L"INT");  // same name as a function's result

    program_ = Add<CPlcProgram>(module_.AccessProgramsList(), L"P1");
    localX_ = NewVar(L"X", L"INT");
    ASSERT_TRUE(program_->AddVar(localX_));
    ASSERT_TRUE(program_->AddVar(NewVar(L"n", L"INT")));
    // inst, rec and itf name types that are added further down. This works because a type is
    // looked up by its name when a path is resolved, not when the variable is declared.
    ASSERT_TRUE(program_->AddVar(NewVar(L"inst", L"FB_DERIVED")));
    ASSERT_TRUE(program_->AddVar(NewVar(L"rec", L"S1")));
    ASSERT_TRUE(program_->AddVar(NewVar(L"unknown", L"NO_SUCH_TYPE")));
    ASSERT_TRUE(program_->AddVar(NewVar(L"itf", L"I_LOOP")));
    ASSERT_EQ(static_cast<const CPlcVar*>(program_->FindVariable(CPlcIdent(L"inst")))->GetType().GetType(),
              TYVAR_DERIVED);
    label_ = new CPlcLabel();
    label_->SetName(L"LBL_1");
    ASSERT_TRUE(program_->AccessCode().GetLabelList().AddTail(label_));

    function_ = Add<CPlcFunction>(module_.AccessFunctionsList(), L"F1");
    ASSERT_TRUE(function_->AddVar(NewVar(L"fin", L"INT", CLASSVAR_INPUT)));

    base_ = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"FB_BASE");
    ASSERT_TRUE(base_->AddVar(NewVar(L"b", L"INT")));
    ASSERT_TRUE(base_->AddVar(NewVar(L"bin", L"INT", CLASSVAR_INPUT)));
    baseMethod_ = new CPlcMethod(base_);
    baseMethod_->SetName(L"M");
    ASSERT_TRUE(base_->AddMethod(baseMethod_));
    CPlcMethod* both = new CPlcMethod(base_);
    both->SetName(L"b");  // a variable of that name wins
    ASSERT_TRUE(base_->AddMethod(both));

    derived_ = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"FB_DERIVED");
    derived_->SetExtends(CPlcIdent(L"FB_BASE"));
    ASSERT_TRUE(derived_->AddVar(NewVar(L"d", L"INT")));
    ASSERT_TRUE(derived_->AddVar(NewVar(L"E1", L"INT", CLASSVAR_EXTERNAL)));
    derivedMethod_ = new CPlcMethod(derived_);
    derivedMethod_->SetName(L"DM");
    ASSERT_TRUE(derivedMethod_->AddVar(NewVar(L"min", L"INT", CLASSVAR_INPUT)));
    ASSERT_TRUE(derived_->AddMethod(derivedMethod_));

    plain_ = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"FB_PLAIN");
    orphan_ = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"FB_ORPHAN");
    orphan_->SetExtends(CPlcIdent(L"FB_MISSING"));

    structure_ = Add<CPlcStruct>(module_.AccessStructsList(), L"S1");
    ASSERT_TRUE(structure_->AccessElemementsList().AddTail(NewVar(L"m", L"INT")));

    loop_ = Add<CPlcInterface>(module_.AccessInterfacesList(), L"I_LOOP");
    loop_->SetExtends(CPlcIdent(L"I_LOOP"));
    macro_ = Add<CPlcMacro>(module_.AccessMacrosList(), L"MAC");
  }

  template <class T>
  T* Add(CPlcObjList& list, const wchar_t* name) {
    // The list owns the object once AddTail succeeds, and the returned pointer is only borrowed.
    // EXPECT is used because the ASSERT macros work only in functions that return void.
    T* object = new T();
    object->SetName(name);
    EXPECT_TRUE(list.AddTail(object));
    return object;
  }

  CPlcVar* AddGlobal(const wchar_t* name, const wchar_t* type) {
    CPlcVar* var = NewVar(name, type);
    EXPECT_TRUE(module_.AccessGlobalVarsList().AddTail(var));
    return var;
  }

  // When in is given it receives the list that held the hit, or null for an object that is in no
  // list, such as a function's result. Tests use it to see which scope answered.
  CPlcObject* Find(CPlcModuleSymbols& symbols, const wchar_t* name, const CPlcObjList** in = nullptr) {
    return symbols.AccessContext().FindInContext(CPlcIdent(name), in);
  }

  CPlcModule module_{L"M", PLCMODULE_STANDARD};
  CPlcVar* global_ = nullptr;
  CPlcVar* externalGlobal_ = nullptr;
  CPlcProgram* program_ = nullptr;
  CPlcVar* localX_ = nullptr;
  CPlcLabel* label_ = nullptr;
  CPlcFunction* function_ = nullptr;
  CPlcFunctionBlock* base_ = nullptr;
  CPlcFunctionBlock* derived_ = nullptr;
  CPlcFunctionBlock* plain_ = nullptr;
  CPlcFunctionBlock* orphan_ = nullptr;
  CPlcMethod* baseMethod_ = nullptr;
  CPlcMethod* derivedMethod_ = nullptr;
  CPlcStruct* structure_ = nullptr;
  CPlcInterface* loop_ = nullptr;
  CPlcMacro* macro_ = nullptr;
};

TEST_F(SymbolScopeTest, ALocalHidesAGlobal) {
  CPlcModuleSymbols symbols(&module_, false, false);
  ASSERT_TRUE(symbols.SetPlcObjectContext(program_));
  const CPlcObjList* in = nullptr;
  // Lower-case x finds X: names are compared without regard to case.
  EXPECT_EQ(Find(symbols, L"x", &in), localX_);
  EXPECT_EQ(in, &program_->GetVarList());
  EXPECT_EQ(Find(symbols, L"E2", &in), module_.GetGlobalVarsList().FindByName(L"E2"));
  EXPECT_EQ(in, &module_.GetGlobalVarsList());
  EXPECT_EQ(Find(symbols, L"LBL_1"), label_);
  EXPECT_EQ(Find(symbols, L"F1"), function_);  // functions come before global variables
  EXPECT_EQ(Find(symbols, L"MAC"), macro_);
  EXPECT_EQ(Find(symbols, L"FB_BASE"), nullptr);  // types are not in a unit's scope

  // Without a unit: global variables first.
  ASSERT_TRUE(symbols.SetPlcObjectContext(nullptr));
  EXPECT_EQ(symbols.GetCurrentObject(), nullptr);
  EXPECT_EQ(Find(symbols, L"X"), global_);
  EXPECT_EQ(Find(symbols, L"F1"), module_.GetGlobalVarsList().FindByName(L"F1"));
}

TEST_F(SymbolScopeTest, FunctionResultBetweenLocalListsAndGlobals) {
  CPlcModuleSymbols symbols(&module_, false, false);
  ASSERT_TRUE(symbols.SetPlcObjectContext(function_));
  // Preset to a real list, so the null below shows that the search clears it.
  const CPlcObjList* in = &module_.GetGlobalVarsList();
  EXPECT_EQ(Find(symbols, L"F1", &in), &function_->GetResultVar());
  EXPECT_EQ(in, nullptr);
  EXPECT_EQ(Find(symbols, L"fin"), function_->GetInputVars().GetHead());
  EXPECT_EQ(Find(symbols, L"X"), global_);
  // A local variable of the result's name comes first.
  ASSERT_TRUE(function_->AddVar(NewVar(L"F1", L"INT")));
  ASSERT_TRUE(symbols.SetPlcObjectContext(function_));
  EXPECT_EQ(Find(symbols, L"F1"), function_->GetVarList().FindByName(L"F1"));
}

TEST_F(SymbolScopeTest, StrictExternals) {
  {
    // With strict externals a function block sees a global only if it declares it external: E2 is
    // not declared and stays hidden, while E1 yields the block's own external variable and not the
    // module's.
    CPlcModuleSymbols strict(&module_, true, false);
    EXPECT_TRUE(strict.GetStrictExternals());
    ASSERT_TRUE(strict.SetPlcObjectContext(derived_));
    EXPECT_EQ(Find(strict, L"E2"), nullptr);
    EXPECT_EQ(Find(strict, L"E1"), derived_->GetExternalVars().GetHead());
    // Programs are not subject to it.
    ASSERT_TRUE(strict.SetPlcObjectContext(program_));
    EXPECT_NE(Find(strict, L"E2"), nullptr);
  }
  CPlcModuleSymbols open(&module_, false, false);
  ASSERT_TRUE(open.SetPlcObjectContext(derived_));
  EXPECT_EQ(Find(open, L"E2"), module_.GetGlobalVarsList().FindByName(L"E2"));
  // A later registration with the flag switches it on for good.
  CPlcModule other(L"Other", PLCMODULE_STANDARD);
  open.AddPlcModule(&other, true);
  EXPECT_TRUE(open.GetStrictExternals());
}

TEST_F(SymbolScopeTest, FunctionBlockAndMethodScopes) {
  CPlcModuleSymbols symbols(&module_, false, false);
  ASSERT_TRUE(symbols.SetPlcObjectContext(derived_));
  EXPECT_EQ(Find(symbols, L"d"), derived_->GetVarList().GetHead());
  EXPECT_EQ(Find(symbols, L"b"), base_->GetVarList().FindByName(L"b"));
  EXPECT_EQ(Find(symbols, L"bin"), base_->GetInputVars().GetHead());

  // The scope of a method covers the method, its owner and the owner's base: min, d and bin are
  // each found one level further out.
  ASSERT_TRUE(symbols.SetPlcObjectContext(derivedMethod_));
  EXPECT_EQ(symbols.GetCurrentObject(), derivedMethod_);
  EXPECT_EQ(Find(symbols, L"min"), derivedMethod_->GetInputVars().GetHead());
  EXPECT_EQ(Find(symbols, L"d"), derived_->GetVarList().GetHead());
  EXPECT_EQ(Find(symbols, L"bin"), base_->GetInputVars().GetHead());
  EXPECT_EQ(Find(symbols, L"DM"), &derivedMethod_->GetResultVar());

  // A method whose owner is no function block.
  CPlcMethod lonely(nullptr);
  ProgramErrorCapture capture;
  EXPECT_FALSE(symbols.SetPlcObjectContext(&lonely));
  EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(SymbolScopeTest, SfcTransitionResolvesInTheChartsScope) {
  CPlcFunctionBlock* chart = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"CHART");
  chart->SetSourceType(TYSOURCE_SFC);
  ASSERT_TRUE(chart->AddVar(NewVar(L"start", L"BOOL", CLASSVAR_INPUT)));
  ASSERT_TRUE(chart->AddVar(NewVar(L"done", L"BOOL", CLASSVAR_OUTPUT)));
  CPlcProgram transition;
  transition.SetName(L"TR_1");
  // The owner makes the link: a program whose owner has source type SFC is resolved in that
  // owner's scope, so TR_1 ends at CHART.
  transition.SetOwner(chart);
  CPlcProgram action;  // an action inside the transition's body climbs on
  action.SetName(L"ACT");
  action.SetOwner(&transition);
  // Being SFC itself, the transition passes its own programs on too: ACT climbs to TR_1 and from
  // there to CHART.
  transition.SetSourceType(TYSOURCE_SFC);

  CPlcModuleSymbols symbols(&module_, false, false);
  ASSERT_TRUE(symbols.SetPlcObjectContext(&transition));
  EXPECT_EQ(symbols.GetCurrentObject(), chart);
  EXPECT_EQ(Find(symbols, L"start"), chart->GetInputVars().GetHead());
  EXPECT_EQ(Find(symbols, L"done"), chart->GetOutputVars().GetHead());
  ASSERT_TRUE(symbols.SetPlcObjectContext(&action));
  EXPECT_EQ(symbols.GetCurrentObject(), chart);

  // A program owned by a unit that is not a chart keeps its own scope.
  CPlcProgram body;
  body.SetOwner(plain_);
  ASSERT_TRUE(symbols.SetPlcObjectContext(&body));
  EXPECT_EQ(symbols.GetCurrentObject(), &body);
}

TEST_F(SymbolScopeTest, AccessPaths) {
  CPlcModuleSymbols symbols(&module_, false, false);
  ASSERT_TRUE(symbols.SetPlcObjectContext(program_));
  CPlcObject* b = base_->GetVarList().FindByName(L"b");
  // i and a are declared nowhere, yet the paths resolve, so the text in brackets is not looked up;
  // a[2] checks that nested brackets are matched. inst has the type FB_DERIVED, whose base
  // supplies b.
  for (const wchar_t* path : {L"inst.b", L"INST.B", L"inst[i+1].b", L"inst[a[2]].b", L"inst(x).b"}) {
    int error = -1;
    EXPECT_EQ(symbols.GetTopObject(path, &error), b) << path;
    EXPECT_EQ(error, 0) << path;
  }
  int error = -1;
  EXPECT_EQ(symbols.GetTopObject(L"inst(x)", &error), program_->FindVariable(CPlcIdent(L"inst")));
  EXPECT_EQ(symbols.GetTopObject(L"inst.M", &error), baseMethod_);  // no variable of that name
  EXPECT_EQ(symbols.GetTopObject(L"inst.d", &error), derived_->GetVarList().GetHead());
  EXPECT_EQ(symbols.GetTopObject(L"rec.m", &error), structure_->GetElementsList().GetHead());

  // The caller owns the returned list, but as a temporary list it only refers to its elements;
  // inst and b stay with the module.
  std::unique_ptr<CPlcObjList> elements(symbols.GetObjectPath(L"inst.b", &error));
  ASSERT_NE(elements, nullptr);
  EXPECT_TRUE(elements->IsTmpList());
  ASSERT_EQ(elements->GetCount(), 2);
  EXPECT_EQ(elements->GetHead(), program_->FindVariable(CPlcIdent(L"inst")));
  EXPECT_EQ(elements->GetTail(), b);
  EXPECT_EQ(symbols.GetObjectPath(L"inst.zz", &error), nullptr);
  EXPECT_EQ(error, 1);

  // The base object of a path's end and a start object standing for the first element.
  EXPECT_EQ(symbols.GetTopBaseObject(L"inst", nullptr, &error), derived_);
  // derived_ takes the place of the first element, so the name "anything" does not matter and only
  // b is searched, from FB_DERIVED into its base.
  EXPECT_EQ(symbols.GetTopBaseObject(L"anything.b", derived_, &error), b);
}

struct PathCase {
  const wchar_t* path;
  int error;
};

// googletest finds this through argument-dependent lookup, so it has to stay in the namespace of
// PathCase; without it a failed case would be shown as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.path) << " -> error " << c.error;
}

class SymbolPathErrorTest : public SymbolScopeTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SymbolPathErrorTest, ErrorCodes) {
  CPlcModuleSymbols symbols(&module_, false, false);
  ASSERT_TRUE(symbols.SetPlcObjectContext(program_));
  const PathCase c = GetParam();
  // Starts at 0, the value of a successful search, so a call that reports nothing fails the check
  // below.
  int error = 0;
  EXPECT_EQ(symbols.GetTopObject(c.path, &error), nullptr) << c.path;
  EXPECT_EQ(error, c.error) << c.path;
}

// Code 1 comes up where a name or its type is not found, 2 where the element before a dot has no
// members to search, 3 for THIS and SUPER in a program, and 6 where the path is malformed, as in
// inst[1 with no closing bracket. The test names are built from the paths by a function, because
// googletest accepts only letters, digits and underscores in them and each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Paths, SymbolPathErrorTest,
    ::testing::Values(PathCase{L"nothing", 1}, PathCase{L"inst.nothing", 1}, PathCase{L"unknown.a", 1},
                      PathCase{L"itf.Missing", 1},  // an interface that extends itself
                      PathCase{L"n.x", 2}, PathCase{L"MAC.x", 2}, PathCase{L"inst.b.c", 2}, PathCase{L"THIS.d", 3},
                      PathCase{L"SUPER", 3}, PathCase{L"inst[1", 6}, PathCase{L"inst]", 6}, PathCase{L"inst..b", 6},
                      PathCase{L"", 6}, PathCase{L".b", 6}, PathCase{L"inst(x", 6}, PathCase{L"inst)", 6},
                      PathCase{L"[1].b", 6}, PathCase{L"inst[1]x", 6}, PathCase{L"f(1)^", 6}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return testcase::Name(info.param.path); });

TEST_F(SymbolScopeTest, ThisAndSuper) {
  CPlcModuleSymbols symbols(&module_, false, false);
  int error = 0;
  ASSERT_TRUE(symbols.SetPlcObjectContext(derived_));
  // THIS searches the selected block and the block it extends: d is its own, b comes from FB_BASE.
  EXPECT_EQ(symbols.GetTopObject(L"THIS.d", &error), derived_->GetVarList().GetHead());
  EXPECT_EQ(symbols.GetTopObject(L"this.b", &error), base_->GetVarList().FindByName(L"b"));
  EXPECT_EQ(symbols.GetTopObject(L"SUPER", &error), base_);
  EXPECT_EQ(symbols.GetTopObject(L"THIS", &error), nullptr);
  EXPECT_EQ(error, 3);
  EXPECT_EQ(symbols.GetTopObject(L"THIS.inst.b", &error), nullptr);
  EXPECT_EQ(error, 3);

  ASSERT_TRUE(symbols.SetPlcObjectContext(derivedMethod_));
  EXPECT_EQ(symbols.GetTopObject(L"SUPER.M", &error), baseMethod_);
  EXPECT_EQ(symbols.GetTopObject(L"THIS.d", &error), derived_->GetVarList().GetHead());

  ASSERT_TRUE(symbols.SetPlcObjectContext(plain_));
  // FB_PLAIN extends nothing, which gives 4; FB_ORPHAN names a base that the module does not hold,
  // which gives 5.
  EXPECT_EQ(symbols.GetTopObject(L"SUPER.x", &error), nullptr);
  EXPECT_EQ(error, 4);
  ASSERT_TRUE(symbols.SetPlcObjectContext(orphan_));
  EXPECT_EQ(symbols.GetTopObject(L"SUPER.x", &error), nullptr);
  EXPECT_EQ(error, 5);
}

TEST_F(SymbolScopeTest, ProgramsAsPathElementsOnlyWhenVisible) {
  int error = 0;
  CPlcModuleSymbols hidden(&module_, false, false);
  ASSERT_TRUE(hidden.SetPlcObjectContext(nullptr));
  EXPECT_EQ(hidden.GetTopObject(L"P1.n", &error), nullptr);
  EXPECT_EQ(error, 1);  // not even in scope
  // Handing in program_ skips the search for P1, so this shows a second check: a program that is
  // not visible may not serve as a path element and gives 2.
  EXPECT_EQ(hidden.GetTopBaseObject(L"P1.n", program_, &error), nullptr);
  EXPECT_EQ(error, 2);

  CPlcModuleSymbols visible(&module_, false, true);
  ASSERT_TRUE(visible.SetPlcObjectContext(function_));
  EXPECT_EQ(visible.GetTopObject(L"P1.n", &error), program_->FindVariable(CPlcIdent(L"n")));
}

// CYC_A and CYC_B extend each other and SELF extends itself. Each walk along the extends names
// must end on its own; if one did not, the test would hang or run out of memory instead of failing
// with a message.
TEST_F(SymbolScopeTest, ExtendsCyclesEndTheWalks) {
  CPlcFunctionBlock* a = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"CYC_A");
  CPlcFunctionBlock* b = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"CYC_B");
  CPlcFunctionBlock* self = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"SELF");
  a->SetExtends(CPlcIdent(L"CYC_B"));
  b->SetExtends(CPlcIdent(L"CYC_A"));
  self->SetExtends(CPlcIdent(L"SELF"));
  ASSERT_TRUE(b->AddVar(NewVar(L"inB", L"INT")));
  CPlcMethod* method = new CPlcMethod(self);
  method->SetName(L"SM");
  ASSERT_TRUE(self->AddMethod(method));

  CPlcModuleSymbols symbols(&module_, false, false);
  EXPECT_EQ(symbols.ResolveFBVariable(CPlcIdent(L"none"), self), nullptr);
  EXPECT_EQ(symbols.ResolveFBMethod(CPlcIdent(L"none"), self), nullptr);
  EXPECT_EQ(symbols.ResolveFBVariable(CPlcIdent(L"inB"), a), b->GetVarList().GetHead());
  EXPECT_EQ(symbols.ResolveFBVariable(CPlcIdent(L"none"), a), nullptr);
  EXPECT_TRUE(symbols.SetPlcObjectContext(self));
  EXPECT_TRUE(symbols.SetPlcObjectContext(method));
  EXPECT_TRUE(symbols.SetPlcObjectContext(a));
  EXPECT_EQ(Find(symbols, L"inB"), b->GetVarList().GetHead());
  int error = 0;
  ASSERT_TRUE(symbols.SetPlcObjectContext(self));
  EXPECT_EQ(symbols.GetTopObject(L"SUPER", &error), self);
}

TEST_F(SymbolScopeTest, GlobalAndClassSearches) {
  CPlcModuleSymbols symbols(&module_, false, false);
  ASSERT_TRUE(symbols.SetPlcObjectContext(program_));
  // Taken before the searches, which may not leave layers behind or remove the unit's own.
  const int depth = symbols.GetContext().GetDepth();
  EXPECT_EQ(symbols.GlobalSearch(L"FB_BASE", false), base_);
  EXPECT_EQ(symbols.GlobalSearch(L"S1", false), structure_);
  EXPECT_EQ(symbols.GlobalSearch(L"X", false), global_);  // no locals there
  EXPECT_EQ(symbols.GlobalSearch(L"P1", false), nullptr);
  EXPECT_EQ(symbols.GlobalSearch(L"P1", true), program_);
  EXPECT_EQ(symbols.GlobalSearch(L"", true), nullptr);
  // A leading @ is ignored in the name. The class still has to match, so the next search finds no
  // such structure.
  EXPECT_EQ(symbols.ObjectClassSearch(L"@FB_DERIVED", PLCOBJ_FB), derived_);
  EXPECT_EQ(symbols.ObjectClassSearch(L"FB_DERIVED", PLCOBJ_STRUCT), nullptr);
  // The unit's scope is as it was.
  EXPECT_EQ(symbols.GetContext().GetDepth(), depth);
  EXPECT_EQ(Find(symbols, L"X"), localX_);

  // Only a list made with true as its first argument is filled with the module's objects; owning
  // below is made with false and stays empty.
  CPlcObjList out(true, false, nullptr);
  symbols.GetObjectClassList(out, PLCOBJ_FB);
  EXPECT_EQ(out.GetCount(), module_.GetFunctionBlocksList().GetCount());
  ProgramErrorCapture capture;
  // out still holds the function blocks here, so the check shows that a refused class empties the
  // list.
  symbols.GetObjectClassList(out, PLCOBJ_TASK);
  EXPECT_TRUE(out.IsEmpty());
  CPlcObjList owning(false, false, nullptr);
  symbols.GetObjectClassList(owning, PLCOBJ_FB);
  EXPECT_TRUE(owning.IsEmpty());
  symbols.AddPlcObjectList(&out, PLCOBJ_TASK, false);
  // One error each for the task class asked for, the list made with false, and the list offered
  // for registration as tasks.
  EXPECT_EQ(capture.Count(), 3u);
}

TEST_F(SymbolScopeTest, RegistrationAndReset) {
  CPlcModuleSymbols none;
  EXPECT_FALSE(none.GetStrictExternals());
  EXPECT_EQ(none.GetPlcModule(0), nullptr);
  CPlcModuleSymbols symbols(&module_, false, true);
  CPlcModule lib(L"Lib", PLCMODULE_STANDARD);
  CPlcFunction* libFunction = Add<CPlcFunction>(lib.AccessFunctionsList(), L"LIBF");
  symbols.AddPlcModule(&lib, false);
  EXPECT_EQ(symbols.GetPlcModule(0), &module_);
  EXPECT_EQ(symbols.GetPlcModule(1), &lib);
  EXPECT_EQ(symbols.GetPlcModule(2), nullptr);
  EXPECT_EQ(symbols.GlobalSearch(L"LIBF", false), libFunction);
  CPlcObjList extra(false, false, nullptr);
  CPlcStruct* s = Add<CPlcStruct>(extra, L"EXTRA_S");
  // A bare list can be registered under one object class. The true switches strict externals on,
  // although the constructor had them off.
  symbols.AddPlcObjectList(&extra, PLCOBJ_STRUCT, true);
  EXPECT_EQ(symbols.ObjectClassSearch(L"EXTRA_S", PLCOBJ_STRUCT), s);
  EXPECT_TRUE(symbols.GetStrictExternals());

  // Reset drops the registered modules but keeps both flags, so strict externals stay on for
  // whatever is registered afterwards.
  symbols.Reset();
  EXPECT_EQ(symbols.GetPlcModule(0), nullptr);
  EXPECT_EQ(symbols.GlobalSearch(L"LIBF", false), nullptr);
  EXPECT_TRUE(symbols.GetStrictExternals());
  EXPECT_TRUE(symbols.GetProgramsVisible());
}

TEST(SymbolContextTest, LayersAndStack) {
  // These lists own the two variables; the context only refers to the lists, so they are declared
  // first and outlive it.
  CPlcObjList locals(false, false, nullptr);
  CPlcObjList globals(false, false, nullptr);
  CPlcVar* local = NewVar(L"A", L"INT");
  CPlcVar* global = NewVar(L"A", L"INT");
  ASSERT_TRUE(locals.AddTail(local));
  ASSERT_TRUE(globals.AddTail(global));
  CSymbolContext context(false);
  EXPECT_TRUE(context.AddToContext(&globals));
  EXPECT_TRUE(context.AddToContext(&globals));
  EXPECT_EQ(context.GetGlobalLayer()->size(), 1u);
  EXPECT_TRUE(context.IsGlobalContext(&globals));
  EXPECT_TRUE(context.AddToLocalContext(&locals));
  EXPECT_EQ(context.FindInContext(CPlcIdent(L"a"), nullptr), local);

  // Saves the current layers and starts with empty ones, so neither A is visible until PopContext
  // brings the saved layers back.
  context.PushContext();
  EXPECT_EQ(context.FindInContext(CPlcIdent(L"a"), nullptr), nullptr);
  EXPECT_FALSE(context.IsGlobalContext(&globals));
  context.PopContext();
  EXPECT_EQ(context.FindInContext(CPlcIdent(L"a"), nullptr), local);

  // RemoveFromContext needs no hint about the layer: it takes a list out of the local one here and
  // out of the global one below, and returns false once the list is in neither.
  EXPECT_TRUE(context.RemoveFromContext(&locals));
  EXPECT_EQ(context.FindInContext(CPlcIdent(L"a"), nullptr), global);
  EXPECT_TRUE(context.RemoveFromContext(&globals));
  EXPECT_FALSE(context.RemoveFromContext(&globals));
  EXPECT_TRUE(context.AddObjectToLocalContext(local));
  EXPECT_EQ(context.FindInContext(CPlcIdent(L"A"), nullptr), local);
  EXPECT_TRUE(context.RemoveLocalContext());
  EXPECT_EQ(context.FindInContext(CPlcIdent(L"A"), nullptr), nullptr);

  ProgramErrorCapture capture;
  context.PopContext();  // nothing saved
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(context.AddToContext(&globals));  // usable again
}

TEST(SymbolContextTest, LiteralsBecomeConstantsOwnedByTheContext) {
  CSymbolContext context(true);
  EXPECT_EQ(context.FindInContext(CPlcIdent(L"16#10"), nullptr), nullptr);
  // Returns the previous setting, false until now; with it off, 16#10 is treated as an ordinary
  // name and is not found.
  EXPECT_FALSE(context.SetResolveConstants(true));
  CPlcObject* first = context.FindInContext(CPlcIdent(L"16#10"), nullptr);
  CPlcObject* second = context.FindInContext(CPlcIdent(L"16#10"), nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // No constant is reused: each search for a literal makes a new object, so two searches leave two
  // in the list.
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->GetAsVar()->IsConstant());
  EXPECT_EQ(context.GetConstants()->GetCount(), 2);
  EXPECT_EQ(context.FindInContext(CPlcIdent(L"not_a_literal"), nullptr), nullptr);
  // Releases the constants, so first and second must not be used from here on. The setting
  // survives, which is why the last call still returns true.
  context.ResetContext();
  EXPECT_EQ(context.GetConstants()->GetCount(), 0);
  EXPECT_TRUE(context.SetResolveConstants(false));
}

TEST(SymbolContextTest, CopiesOwnNothing) {
  auto source = std::make_unique<CSymbolContext>(true);
  source->SetResolveConstants(true);
  ASSERT_NE(source->FindInContext(CPlcIdent(L"5"), nullptr), nullptr);
  {
    // A copy takes over the pointers to the source's layers and constants, so it has to be gone
    // before the source; the inner block sees to that.
    CSymbolContext copy(*source);
    EXPECT_EQ(copy.GetConstants(), source->GetConstants());
    EXPECT_EQ(copy.GetGlobalLayer(), source->GetGlobalLayer());
    CSymbolContext assigned(false);
    assigned = *source;
    EXPECT_EQ(assigned.GetConstants(), source->GetConstants());
    // A copy that makes layers of its own releases them itself.
    assigned.PushContext();
    assigned.ResetContext();
    EXPECT_NE(assigned.GetConstants(), source->GetConstants());
  }
  EXPECT_EQ(source->GetConstants()->GetCount(), 1);
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  auto symbols = std::make_unique<CPlcModuleSymbols>(&module, false, false);
  {
    CPlcModuleSymbols copy(*symbols);
    CPlcModuleSymbols assigned;
    assigned = *symbols;
    EXPECT_EQ(&assigned.GetContext(), &symbols->GetContext());
    EXPECT_EQ(assigned.GetPlcModule(0), &module);
  }
  EXPECT_EQ(symbols->GetPlcModule(0), &module);
  // Works only if the destruction of the copies left the shared context alone.
  EXPECT_TRUE(symbols->SetPlcObjectContext(nullptr));
}

}  // namespace
