/*
 * Checks how type names are replaced by real types before a module is compiled: typedef chains,
 * enumeration constants and the variables of the different holders. Each test fills a module by
 * hand, runs one step or the whole preprocessing, and then reads back list order, types, initial
 * values and messages. The steps change the module in place and messages pile up in a shared error
 * list, so a test that runs a step twice clears the list in between. Typedefs have to be resolved
 * before variables that use them.
 */
#include "build/TypePreprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

namespace {

// Sets one dimension with inclusive bounds; slots count from 0. With low 1 and high 3 the array
// has three elements.
void SetDim(CVarDims& dims, int slot, int low, int high) {
  dims[slot].SetMaxIndex(high, false);
  dims[slot].SetMinIndex(low, false);
}

// The type is stored by name and may refer to something added later or not at all, which is what
// the ordering and error tests rely on.
CPlcTypeDef* AddTypeDef(CPlcModule& module, const wchar_t* name, const wchar_t* type) {
  auto* typeDef = new CPlcTypeDef();
  typeDef->SetName(name);
  typeDef->GetType().SetType(type);
  module.AccessTypeDefsList().AddTail(typeDef);
  return typeDef;
}

// The variable belongs to no list yet; the caller has to add it to one.
CPlcVar* MakeVar(const wchar_t* name, const wchar_t* type, CLASSVAR cls = CLASSVAR_LOCAL) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

// The list takes the variable over, and the returned pointer serves to inspect or alter it
// afterwards.
CPlcVar* AddGlobal(CPlcModule& module, const wchar_t* name, const wchar_t* type) {
  CPlcVar* var = MakeVar(name, type);
  EXPECT_TRUE(module.AccessGlobalVars().AddTail(var));
  return var;
}

// Gives the first element a start value when it is not 0; the later elements carry no value of
// their own and count on from there. With first 5, Slow is 5 and Fast is 6.
CPlcEnum* AddEnum(CPlcModule& module, const wchar_t* name, std::vector<const wchar_t*> elements, int first = 0) {
  auto* enumeration = new CPlcEnum();
  enumeration->SetName(name);
  bool firstElement = true;
  for (const wchar_t* element : elements) {
    auto* var = new CPlcVar();
    var->SetName(element);
    // For a start of 0 nothing is written, so such an enumeration looks like one declared without
    // values.
    if (firstElement && first != 0) var->GetInit().SetScalarValue(CPLCNumericValue(first), 0);
    firstElement = false;
    EXPECT_TRUE(enumeration->AddElement(var));
  }
  module.AccessEnumsList().AddTail(enumeration);
  return enumeration;
}

CPlcProgram* AddProgram(CPlcModule& module, const wchar_t* name) {
  auto* program = new CPlcProgram();
  program->SetName(name);
  module.AccessProgramsList().AddTail(program);
  return program;
}

// Keeps the list's order, because many expectations here are about order and not just about
// membership.
std::vector<std::wstring> Names(const CPlcObjList& list) {
  std::vector<std::wstring> out;
  for (const CPlcObject* object : list) out.emplace_back(object->GetName().GetString());
  return out;
}

// A comparable copy of the fields the tests look at, independent of the error list's later resets.
struct Message {
  MSG_Type type;
  wchar_t letter;
  int code;
  std::wstring param1;
};

// A record without a parameter yields an empty string, so a missing name can be compared like any
// other.
std::vector<Message> Messages(const CPlcErrors& errors) {
  std::vector<Message> out;
  for (const PLCERRREC& record : errors)
    out.push_back({record.type, record.letter, record.code, record.param1 ? record.param1->GetString() : L""});
  return out;
}

// The integer value of single element i of an initial value.
long long ElementValue(const CPlcInit& init, int single) {
  int index = 0;
  for (const CPlcInitElement& element : init.GetInitElements()) {
    // An initial value may store a run of equal elements once with a multiplicity. For runs of 2
    // and 3 elements, single 3 fails 3 < 2, the index moves to 2, and 3 < 5 then picks the second
    // run.
    const int count = static_cast<int>(element.GetMultiplicity().GetNumericValue());
    if (single < index + count) return static_cast<__int64>(element.Get().Value());
    index += count;
  }
  // Reached when single lies beyond the stored elements. The failure is recorded and the test goes
  // on with -1.
  ADD_FAILURE() << "no element " << single;
  return -1;
}

// The preprocessor holds pointers to the module and the error list, so both are declared before it
// and outlive it.
class TypePreprocessTest : public ::testing::Test {
 protected:
  CPlcModule module{L"M", PLCMODULE_STANDARD};
  CPlcErrors errors;
  CTypePreprocessor pre{&module, &errors};
};

// ---------------------------------------------------------------------------
// Typedef chains

TEST_F(TypePreprocessTest, TypedefOfLaterTypedefIsOrderedAfterItAndTakesItsTypeAndDimension) {
  // A comes first in the list although it needs B, so the list must be reordered before A can take
  // over INT and the bounds 1..2.
  AddTypeDef(module, L"A", L"B");
  CPlcTypeDef* b = AddTypeDef(module, L"B", L"INT");
  SetDim(b->GetDims(), 0, 1, 2);

  ASSERT_TRUE(pre.ProcessNestedTypes());
  EXPECT_EQ(Names(module.GetTypeDefsList()), (std::vector<std::wstring>{L"B", L"A"}));
  // Looked up again by name, because the reordering has changed the positions in the list.
  const CPlcTypeDef* a = CPlcObject::GetAsTypedef(module.GetTypeDefsList().FindByName(L"A"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetType().GetType(), TYVAR_INT);
  ASSERT_EQ(a->GetDims().GetNumDims(), 1);
  EXPECT_EQ(a->GetDims()[0].GetMinIndex(), 1);
  EXPECT_EQ(a->GetDims()[0].GetMaxIndex(), 2);
  EXPECT_TRUE(errors.Empty());
  // The list still owns its typedefs.
  EXPECT_EQ(a->GetParentList(), &module.GetTypeDefsList());
}

TEST_F(TypePreprocessTest, OrderTakesTheFirstReadyTypedefEachTime) {
  // C waits for D; E is ready from the start but comes after C in the list.
  AddTypeDef(module, L"C", L"D");
  AddTypeDef(module, L"E", L"INT");
  AddTypeDef(module, L"D", L"C2");
  AddTypeDef(module, L"C2", L"BOOL");
  ASSERT_TRUE(pre.ProcessNestedTypes());
  // The search starts again from the front after each pick. E is the first without a pending base;
  // then C and D still wait, so C2 goes next; then D is free, and C comes last.
  EXPECT_EQ(Names(module.GetTypeDefsList()), (std::vector<std::wstring>{L"E", L"C2", L"D", L"C"}));
  EXPECT_EQ(CPlcObject::GetAsTypedef(module.GetTypeDefsList().FindByName(L"C"))->GetType().GetType(), TYVAR_BOOL);
}

TEST_F(TypePreprocessTest, CircularTypedefsGive8195AndKeepTheListOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> typeDefs;
  };
  // The self case also shows that type names are matched without regard to case, since T refers to
  // t. Each case has one sound typedef besides the circular ones.
  const std::vector<Case> cases = {
      {"self", {{L"First", L"INT"}, {L"T", L"t"}}},
      {"mutual", {{L"X", L"Y"}, {L"Y", L"X"}, {L"Z", L"INT"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh module and error list for each case keep the typedefs and messages of the previous
    // one out.
    CPlcModule m(L"M", PLCMODULE_STANDARD);
    CPlcErrors e;
    std::vector<std::wstring> before;
    for (const auto& [name, type] : c.typeDefs) {
      AddTypeDef(m, name, type);
      before.emplace_back(name);
    }
    CTypePreprocessor p(&m, &e);
    EXPECT_FALSE(p.ProcessNestedTypes());
    const auto messages = Messages(e);
    // A circle gives one message for the whole list, however many typedefs take part in it, and
    // the message names none of them.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].code, 8195);
    EXPECT_EQ(messages[0].letter, L'G');
    EXPECT_EQ(messages[0].type, MSG_ERROR);
    EXPECT_EQ(messages[0].param1, L"");
    // Even the sound typedefs First and Z stay where they were: the new order is not applied when
    // it cannot be completed.
    EXPECT_EQ(Names(m.GetTypeDefsList()), before);
  }
}

TEST_F(TypePreprocessTest, UnknownBaseGives8193WithTheTypedefName) {
  struct Case {
    const char* what;
    const wchar_t* base;
    bool known;
  };
  // Puts one object of each candidate kind into the module, so that a rejected base is rejected
  // for its kind and not because the name is missing.
  auto* block = new CPlcFunctionBlock();
  block->SetName(L"FB1");
  module.AccessFunctionBlocksList().AddTail(block);
  auto* structure = new CPlcStruct();
  structure->SetName(L"S1");
  module.AccessStructsList().AddTail(structure);
  AddEnum(module, L"E1", {L"a"});
  auto* subrange = new CPlcSubrange();
  subrange->SetName(L"R1");
  module.AccessSubrangesList().AddTail(subrange);
  auto* iface = new CPlcInterface();
  iface->SetName(L"I1");
  module.AccessInterfacesList().AddTail(iface);

  // Blocks, structures, enumerations and elementary types can be a typedef's base; subranges and
  // interfaces cannot, although they exist. The spelling fb1 finds FB1, and a pointer is judged by
  // the type it points to.
  const std::vector<Case> cases = {
      {"unknown", L"Nothing", false}, {"subrange", L"R1", false}, {"interface", L"I1", false},
      {"block", L"fb1", true},        {"struct", L"S1", true},     {"enum", L"E1", true},
      {"elementary", L"LREAL", true}, {"pointer to unknown", L"@Nothing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without emptying the list the typedef T of the previous case would still be there and be
    // processed again.
    module.AccessTypeDefsList().Reset();
    errors.Reset();
    AddTypeDef(module, L"T", c.base);
    EXPECT_EQ(pre.ProcessNestedTypes(), c.known);
    const auto messages = Messages(errors);
    if (c.known) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].code, 8193);
      // The parameter is the typedef that has the bad base, not the base that was looked for.
      EXPECT_EQ(messages[0].param1, L"T");
    }
  }
}

// Base brings two dimensions and Two has two of its own. Joined they would need four slots, one
// more than the limit, and the message names the typedef where the sum goes over it.
TEST_F(TypePreprocessTest, MoreThanThreeDimensionsGive8194) {
  CPlcTypeDef* base = AddTypeDef(module, L"Base", L"INT");
  SetDim(base->GetDims(), 0, 1, 2);
  SetDim(base->GetDims(), 1, 1, 2);
  CPlcTypeDef* two = AddTypeDef(module, L"Two", L"Base");
  SetDim(two->GetDims(), 0, 1, 2);
  SetDim(two->GetDims(), 1, 1, 2);
  EXPECT_FALSE(pre.ProcessNestedTypes());
  const auto messages = Messages(errors);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 8194);
  EXPECT_EQ(messages[0].param1, L"Two");
}

TEST_F(TypePreprocessTest, OwnDimensionsStayFirstWhenBaseDimensionsAreAppended) {
  CPlcTypeDef* base = AddTypeDef(module, L"Row", L"INT");
  SetDim(base->GetDims(), 0, 0, 9);
  CPlcTypeDef* table = AddTypeDef(module, L"Table", L"Row");
  SetDim(table->GetDims(), 0, 1, 4);
  ASSERT_TRUE(pre.ProcessNestedTypes());
  // Table's own range 1..4 stays in slot 0 and Row's 0..9 moves into slot 1, so the outer index
  // still selects a row. The reverse order would swap the meaning of the indices.
  ASSERT_EQ(table->GetDims().GetNumDims(), 2);
  EXPECT_EQ(table->GetDims()[0].GetMaxIndex(), 4);
  EXPECT_EQ(table->GetDims()[1].GetMaxIndex(), 9);
}

TEST_F(TypePreprocessTest, PointerTypedefsResolveAndPointerToPointerGives8196) {
  // The target Count comes later in the list, so a pointer has to wait for its target just as a
  // plain typedef waits for its base.
  AddTypeDef(module, L"PInt", L"@Count");
  AddTypeDef(module, L"Count", L"DINT");
  ASSERT_TRUE(pre.ProcessNestedTypes());
  const CPlcTypeDef* pointer = CPlcObject::GetAsTypedef(module.GetTypeDefsList().FindByName(L"PInt"));
  EXPECT_EQ(pointer->GetType().GetType(), TYVAR_POINTER);
  EXPECT_EQ(pointer->GetType().GetAddressedType(), TYVAR_DINT);
  // The name is rewritten along with the type, so code that goes by the name sees the resolved
  // target too.
  EXPECT_EQ(std::wstring(pointer->GetType().GetName().GetString()), L"@DINT");

  // A pointer typedef of a pointer typedef.
  AddTypeDef(module, L"PP", L"@PInt");
  errors.Reset();
  EXPECT_FALSE(pre.ProcessNestedTypes());
  auto messages = Messages(errors);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 8196);
  EXPECT_EQ(messages[0].param1, L"PP");
}

TEST_F(TypePreprocessTest, VariablePointingToAPointerTypedefGives8196) {
  AddTypeDef(module, L"PInt", L"@INT");
  // Has to run first: the variable check can see that PInt is a pointer once the typedef is
  // resolved.
  ASSERT_TRUE(pre.ProcessNestedTypes());
  AddGlobal(module, L"p", L"@PInt");
  // The typedef itself is fine; the second level arises in the variable, so the message names p.
  EXPECT_FALSE(pre.ProcessModuleVariables());
  const auto messages = Messages(errors);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 8196);
  EXPECT_EQ(messages[0].param1, L"p");
}

TEST_F(TypePreprocessTest, NullModuleIsAnInternalError) {
  // Collects internal errors for the length of the test, so they can be counted here.
  ProgramErrorCapture capture;
  CTypePreprocessor none(nullptr, &errors);
  EXPECT_FALSE(none.PreProcess());
  EXPECT_FALSE(none.ProcessEnumTypes());
  // The missing error list is the other precondition; it is checked even though the module is
  // present.
  CTypePreprocessor noErrors(&module, nullptr);
  EXPECT_FALSE(noErrors.ProcessNestedTypes());
  // Three calls are made, and each has to leave at least one internal error. The user's message
  // list stays empty, since these are faults of the caller and not of the PLC source.
  EXPECT_GE(capture.Count(), 3u);
  EXPECT_TRUE(errors.Empty());
}

// ---------------------------------------------------------------------------
// Enumeration constants

TEST_F(TypePreprocessTest, EnumerationConstantsAreAddedInOrderWithoutSharedPlainNames) {
  AddEnum(module, L"Color", {L"Red", L"Green"});
  AddEnum(module, L"Light", {L"Red", L"Off"});
  ASSERT_TRUE(pre.ProcessEnumTypes());
  // Red occurs in both enumerations, so it is reachable in its qualified form alone. Green and Off
  // are unique and get a plain constant directly before the qualified one.
  EXPECT_EQ(Names(module.GetGlobalVarsList()),
            (std::vector<std::wstring>{L"Color#Red", L"Green", L"Color#Green", L"Light#Red", L"Off", L"Light#Off"}));
  const CPlcVar* green = CPlcObject::GetAsVar(module.GetGlobalVarsList().FindByName(L"Color#Green"));
  ASSERT_NE(green, nullptr);
  EXPECT_TRUE(green->IsConstant());
  EXPECT_EQ(green->GetOwner(), module.GetEnumsList().FindByName(L"Color"));
  // Green has no value of its own; it counts on from Red, which is 0.
  EXPECT_EQ(static_cast<__int64>(green->GetInit()[0].Get().Value()), 1);
  // The constants sit in the implicit group; the enumerations keep their elements.
  EXPECT_NE(module.GetGlobalVars().GetUnGrouped(), nullptr);
  EXPECT_EQ(CPlcObject::GetAsEnum(module.GetEnumsList().FindByName(L"Color"))->GetElemCount(), 2);
  EXPECT_TRUE(errors.Empty());
}

TEST_F(TypePreprocessTest, ThirdEnumerationSharingAnElementAddsThePlainNameAgain) {
  AddEnum(module, L"A", {L"X"});
  AddEnum(module, L"B", {L"X"});
  AddEnum(module, L"C", {L"X"}, 7);
  ASSERT_TRUE(pre.ProcessEnumTypes());
  // Two enumerations sharing X leave no plain X behind, so the third finds the name free and adds
  // it just before C#X.
  EXPECT_EQ(Names(module.GetGlobalVarsList()), (std::vector<std::wstring>{L"A#X", L"B#X", L"X", L"C#X"}));
  const CPlcVar* plain = CPlcObject::GetAsVar(module.GetGlobalVarsList().FindByName(L"X"));
  EXPECT_EQ(plain->GetOwner(), module.GetEnumsList().FindByName(L"C"));
  // The plain name carries the value of the enumeration that added it last, here the 7 of C.
  EXPECT_EQ(static_cast<__int64>(plain->GetInit()[0].Get().Value()), 7);
}

TEST_F(TypePreprocessTest, GlobalOfAnElementNameGivesWarning8200AndKeepsTheQualifiedConstant) {
  // The global differs from the constant in type as well, so a mix-up of the two would show.
  CPlcVar* global = AddGlobal(module, L"Green", L"BOOL");
  global->AccessSourceRef().SetSourceName(L"Globals");
  global->AccessSourceRef().m_nLine = 12;
  AddEnum(module, L"Color", {L"Red", L"Green"});
  // The clash is a warning, so the step still succeeds.
  ASSERT_TRUE(pre.ProcessEnumTypes());
  const auto messages = Messages(errors);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, MSG_WARNING);
  EXPECT_EQ(messages[0].code, 8200);
  EXPECT_EQ(messages[0].letter, L'G');
  EXPECT_EQ(messages[0].param1, L"Color#Green");
  // Stored on zero-based line 12: the message names line 13.
  EXPECT_EQ(errors.begin()->srcRef.m_nLine, 13);
  // The global stays in place and no plain Green is added beside it. Red has no clash and gets
  // both forms.
  EXPECT_EQ(Names(module.GetGlobalVarsList()),
            (std::vector<std::wstring>{L"Green", L"Red", L"Color#Red", L"Color#Green"}));
  EXPECT_EQ(module.GetGlobalVarsList().FindByName(L"Green"), global);
}

TEST_F(TypePreprocessTest, MaskedWarningStillDropsTheConstant) {
  AddGlobal(module, L"Green", L"BOOL");
  AddEnum(module, L"Color", {L"Green"});
  // Masking keeps the message out of the list. It must not change which constants are made, or the
  // same source would behave differently with other warning settings.
  errors.AddMaskedWarning(L'G', 8200);
  ASSERT_TRUE(pre.ProcessEnumTypes());
  EXPECT_TRUE(errors.Empty());
  EXPECT_EQ(Names(module.GetGlobalVarsList()), (std::vector<std::wstring>{L"Green", L"Color#Green"}));
}

// ---------------------------------------------------------------------------
// Variables

TEST_F(TypePreprocessTest, EnumerationDefaultFillsScalarsAndArraysWithoutInitialValue) {
  // Starting at 5 makes the default differ from zero, so a default that was not applied would be
  // noticed.
  AddEnum(module, L"Mode", {L"Slow", L"Fast"}, 5);
  CPlcProgram* program = AddProgram(module, L"P");
  CPlcVar* scalar = MakeVar(L"m", L"Mode");
  CPlcVar* array = MakeVar(L"ma", L"Mode");
  SetDim(array->GetDims(), 0, 1, 3);
  program->AccessVarList().AddTail(scalar);
  program->AccessVarList().AddTail(array);

  ASSERT_TRUE(pre.ProcessModuleVariables());
  EXPECT_EQ(scalar->GetType().GetType(), TYVAR_DINT);
  // The variable is a plain DINT from here on; the link to the enumeration is what still tells
  // where its type came from.
  EXPECT_EQ(scalar->GetSourceTypeObject(), module.GetEnumsList().FindByName(L"Mode"));
  ASSERT_EQ(scalar->GetInit().GetNumElems(), 1);
  EXPECT_EQ(ElementValue(scalar->GetInit(), 0), 5);
  ASSERT_EQ(array->GetInit().GetNumElems(), 3);
  // The range 1..3 has three elements, and all of them get the 5 of the first enumeration element.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ElementValue(array->GetInit(), i), 5);
  // A result of 0 means that the values could be read, so the filled-in default is a well-formed
  // initial value.
  EXPECT_EQ(array->GetInit().UpdateValues(), 0);
}

TEST_F(TypePreprocessTest, ExplicitValuesAreKeptAndOnlyMissingElementsGetTheDefault) {
  AddEnum(module, L"Mode", {L"Slow", L"Fast"}, 5);
  CPlcProgram* program = AddProgram(module, L"P");
  CPlcVar* zero = MakeVar(L"z", L"Mode");
  // A zero written in the source counts as a given value and must not be mistaken for a missing
  // one.
  zero->GetInit().SetInitString(L"0");
  CPlcVar* partial = MakeVar(L"part", L"Mode");
  SetDim(partial->GetDims(), 0, 0, 3);
  // The range 0..3 has four elements and two are given, so the result is 0, 6, 5, 5.
  partial->GetInit().SetInitString(L"[0, 6]");
  program->AccessVarList().AddTail(zero);
  program->AccessVarList().AddTail(partial);

  ASSERT_TRUE(pre.ProcessModuleVariables());
  ASSERT_EQ(zero->GetInit().GetNumElems(), 1);
  EXPECT_EQ(ElementValue(zero->GetInit(), 0), 0);
  ASSERT_EQ(partial->GetInit().GetNumElems(), 4);
  EXPECT_EQ(ElementValue(partial->GetInit(), 0), 0);
  EXPECT_EQ(ElementValue(partial->GetInit(), 1), 6);
  EXPECT_EQ(ElementValue(partial->GetInit(), 2), 5);
  EXPECT_EQ(ElementValue(partial->GetInit(), 3), 5);
}

TEST_F(TypePreprocessTest, FirstElementZeroLeavesTheInitialValueEmpty) {
  AddEnum(module, L"Mode", {L"Off", L"On"});
  CPlcVar* var = AddGlobal(module, L"g", L"Mode");
  ASSERT_TRUE(pre.ProcessModuleVariables());
  EXPECT_EQ(var->GetType().GetType(), TYVAR_DINT);
  // The default would be 0, so nothing is written and the variable looks like any DINT without an
  // initial value.
  EXPECT_TRUE(var->GetInit().IsEmpty());
}

TEST_F(TypePreprocessTest, UnparsableInitialValueIsLeftForTheVariableCheck) {
  AddEnum(module, L"Mode", {L"Slow"}, 5);
  CPlcVar* var = AddGlobal(module, L"g", L"Mode");
  // The bracket is left open on purpose. This step reports nothing and neither repairs nor
  // replaces the text.
  var->GetInit().SetInitString(L"[1, ");
  ASSERT_TRUE(pre.ProcessModuleVariables());
  EXPECT_NE(var->GetInit().UpdateValues(), 0);
}

TEST_F(TypePreprocessTest, EnumerationWithoutElementsGives8197AfterTheTypeChanged) {
  auto* empty = new CPlcEnum();
  empty->SetName(L"Nothing");
  // The base is set to INT so that the changed type can be told from the DINT seen in the other
  // enumeration tests.
  empty->SetBaseType(TYVAR_INT, false);
  module.AccessEnumsList().AddTail(empty);
  CPlcVar* a = AddGlobal(module, L"a", L"Nothing");
  CPlcVar* b = AddGlobal(module, L"b", L"Nothing");

  EXPECT_FALSE(pre.ProcessModuleVariables());
  const auto messages = Messages(errors);
  ASSERT_EQ(messages.size(), 2u);  // every variable is processed
  EXPECT_EQ(messages[0].code, 8197);
  // The message names the enumeration, where the elements are missing, and not the variable that
  // uses it.
  EXPECT_EQ(messages[0].param1, L"Nothing");
  // The type is replaced before the default is looked for, so both variables have the base type in
  // spite of the failure.
  EXPECT_EQ(a->GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(b->GetType().GetType(), TYVAR_INT);
}

TEST_F(TypePreprocessTest, SubrangeVariablesTakeTheBaseTypeAndTheMinimum) {
  auto* subrange = new CPlcSubrange();
  subrange->SetName(L"Percent");
  subrange->SetBaseType(CPlcType(TYVAR_SINT));
  CPlcInit low;
  // The minimum 10 is the value a variable without an initial value has to start with; 0 would lie
  // outside the range.
  low.SetScalarValue(CPLCNumericValue(10), 0);
  subrange->SetValMin(low);
  module.AccessSubrangesList().AddTail(subrange);
  CPlcVar* var = AddGlobal(module, L"level", L"Percent");

  ASSERT_TRUE(pre.ProcessModuleVariables());
  EXPECT_EQ(var->GetType().GetType(), TYVAR_SINT);
  EXPECT_EQ(var->GetSourceTypeObject(), subrange);
  EXPECT_EQ(ElementValue(var->GetInit(), 0), 10);
}

TEST_F(TypePreprocessTest, PointerToAnEnumerationPointsToItsBaseType) {
  AddEnum(module, L"Mode", {L"Slow"}, 3);
  CPlcVar* var = AddGlobal(module, L"pm", L"@Mode");
  ASSERT_TRUE(pre.ProcessModuleVariables());
  EXPECT_EQ(var->GetType().GetType(), TYVAR_POINTER);
  // The target is replaced and not the pointer, so the variable stays a pointer and now addresses
  // a DINT.
  EXPECT_EQ(var->GetType().GetAddressedType(), TYVAR_DINT);
  EXPECT_EQ(std::wstring(var->GetType().GetName().GetString()), L"@DINT");
}

TEST_F(TypePreprocessTest, StringTypedefOfAFunctionInputGivesLengthAndInitialValue) {
  CPlcTypeDef* text = AddTypeDef(module, L"Text80", L"STRING[80]");
  text->GetInit().SetInitString(L"'abc'");
  auto* function = new CPlcFunction();
  function->SetName(L"F");
  function->AccessResultVar().GetType().SetType(L"Text80");
  CPlcVar* input = MakeVar(L"s", L"Text80", CLASSVAR_INPUT);
  ASSERT_TRUE(function->AddVar(input));
  CPlcVar* given = MakeVar(L"t", L"Text80", CLASSVAR_INPUT);
  given->GetInit().SetInitString(L"'xyz'");
  ASSERT_TRUE(function->AddVar(given));
  module.AccessFunctionsList().AddTail(function);

  // The order matters: the typedefs are resolved first, and the variables then take over the
  // finished result.
  ASSERT_TRUE(pre.ProcessNestedTypes());
  ASSERT_TRUE(pre.ProcessModuleVariables());
  EXPECT_EQ(input->GetType().GetType(), TYVAR_STRING);
  EXPECT_EQ(input->GetType().GetStrLen(), 80);
  // The typedef's text goes to the input that has no initial value; the one with 'xyz' keeps its
  // own.
  EXPECT_EQ(std::wstring(input->GetInit().GetInitString().GetString()), L"'abc'");
  EXPECT_EQ(std::wstring(given->GetInit().GetInitString().GetString()), L"'xyz'");
  // The result variable is kept apart from the parameter list, so it has to be substituted
  // separately.
  EXPECT_EQ(function->GetResultVar().GetType().GetType(), TYVAR_STRING);
}

TEST_F(TypePreprocessTest, TypedefOfAnEnumerationIsResolvedToTheEnumerationsBase) {
  AddEnum(module, L"Mode", {L"Slow"}, 2);
  AddTypeDef(module, L"ModeAlias", L"Mode");
  auto* block = new CPlcFunctionBlock();
  block->SetName(L"FB");
  CPlcVar* member = MakeVar(L"x", L"ModeAlias", CLASSVAR_OUTPUT);
  block->AccessOutputVars().AddTail(member);
  module.AccessFunctionBlocksList().AddTail(block);

  // Runs the full sequence, because the member needs two steps: ModeAlias leads to Mode, and Mode
  // to DINT.
  ASSERT_TRUE(pre.PreProcess());
  EXPECT_EQ(member->GetType().GetType(), TYVAR_DINT);
  // The source type is the enumeration at the end of the chain and not the typedef in between, and
  // the default 2 comes from there.
  EXPECT_EQ(member->GetSourceTypeObject(), module.GetEnumsList().FindByName(L"Mode"));
  EXPECT_EQ(ElementValue(member->GetInit(), 0), 2);
}

TEST_F(TypePreprocessTest, VariablesOfEveryKindOfHolderAreSubstituted) {
  AddTypeDef(module, L"Num", L"LINT");
  CPlcProgram* program = AddProgram(module, L"P");
  CPlcVar* constant = MakeVar(L"c", L"Num");
  program->AccessConstList().AddTail(constant);
  auto* structure = new CPlcStruct();
  structure->SetName(L"S");
  CPlcVar* member = MakeVar(L"m", L"Num");
  structure->AccessElemementsList().AddTail(member);
  module.AccessStructsList().AddTail(structure);
  auto* internal = new CPlcFunction();
  internal->SetName(L"Internal");
  // A function marked this way is passed over by the substitution.
  internal->SetCodeGenInternal(true);
  CPlcVar* skipped = MakeVar(L"i", L"Num");
  internal->AccessVarList().AddTail(skipped);
  module.AccessFunctionsList().AddTail(internal);

  ASSERT_TRUE(pre.PreProcess());
  EXPECT_EQ(constant->GetType().GetType(), TYVAR_LINT);
  EXPECT_EQ(member->GetType().GetType(), TYVAR_LINT);
  // The skipped variable still has its unresolved type, which proves that the function was left
  // out and not just processed without effect.
  EXPECT_EQ(skipped->GetType().GetType(), TYVAR_DERIVED);
}

}  // namespace
