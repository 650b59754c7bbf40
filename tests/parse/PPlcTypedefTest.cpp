// TYPE ... END_TYPE blocks of module text.

#include <gtest/gtest.h>

#include "ModuleTextTestSupport.h"
#include "TestCaseName.h"
#include "parse/PPlcTypedef.h"
#include "platform/ProgramError.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

namespace {

// An object of another class gives nullptr through dynamic_cast, so a lookup checks the kind of an
// entry as well as its position. The list keeps the object.
template <typename T>
T* At(const CPlcObjList& list, unsigned index) {
  return dynamic_cast<T*>(list[index]);
}

const CPlcVar* VarAt(const CPlcObjList& list, unsigned index) { return At<CPlcVar>(list, index); }

TEST(PPlcTypedef, StructureWithMembersAndInitialValues) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"TYPE\n  S : STRUCT a : INT; b : BOOL := TRUE; END_STRUCT\n"
                          L"  O : STRUCT OVERLAP {DE:\"words\"} w : WORD; d : DWORD; END_STRUCT;\nEND_TYPE"));
  ASSERT_EQ(reader.module.GetStructsList().GetCount(), 2);
  CPlcStruct* s = At<CPlcStruct>(reader.module.GetStructsList(), 0);
  CPlcStruct* o = At<CPlcStruct>(reader.module.GetStructsList(), 1);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(W(s->GetName().Get()), L"S");
  EXPECT_EQ(s->GetSourceRef().m_nLine, 1);  // the line of the type name, counted from 0
  EXPECT_EQ(s->GetSourceRef().m_pObject, s);
  ASSERT_EQ(s->GetElementsList().GetCount(), 2);
  EXPECT_EQ(W(VarAt(s->GetElementsList(), 0)->GetName().Get()), L"a");
  const CPlcVar* b = VarAt(s->GetElementsList(), 1);
  EXPECT_EQ(b->GetType().GetType(), TYVAR_BOOL);
  EXPECT_EQ(W(b->GetInit().GetInitString()), L"TRUE");
  EXPECT_EQ(b->GetOwner(), s);
  EXPECT_FALSE(s->IsOverlapped());
  EXPECT_TRUE(o->IsOverlapped());
  EXPECT_EQ(W(o->GetDescription()), L"words");
}

// One repeated member costs the whole structure: the module receives no S, not even one with the
// first a alone. An enumeration is milder and just drops a repeated element.
TEST(PPlcTypedef, DuplicateStructureMemberFails) {
  ModuleTextReader reader;
  EXPECT_FALSE(reader.Read(L"TYPE S : STRUCT a : INT; a : BOOL; END_STRUCT END_TYPE"));
  EXPECT_EQ(reader.ErrorCodes(), std::vector<int>{4102});
  EXPECT_EQ(reader.module.GetStructsList().GetCount(), 0);
}

TEST(PPlcTypedef, Enumerations) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"TYPE\n"
                          L"  E : (RED, GREEN := 5, BLUE);\n"
                          L"  E2 : INT (X, {DE:\"second\"} Y);\n"
                          L"  E3 : NOSUCHTYPE (Z);\n"
                          L"  E4 : (A, A);\n"
                          L"END_TYPE\n"));
  const CPlcObjList& enums = reader.module.GetEnumsList();
  ASSERT_EQ(enums.GetCount(), 4);
  CPlcEnum* e = At<CPlcEnum>(enums, 0);
  ASSERT_EQ(e->GetElemCount(), 3);
  EXPECT_EQ(W((*e)[0]->GetName().Get()), L"RED");
  EXPECT_EQ(W((*e)[1]->GetInit().GetInitString()), L"5");
  EXPECT_EQ(W((*e)[2]->GetName().Get()), L"BLUE");
  EXPECT_EQ((*e)[2]->GetAttr(), ATTVAR_CONSTANT);
  // The default comes from a newly built enumeration, so the test holds whichever type that is. E
  // names no base type and E3 an unknown one; both must end up with it.
  const TYVAR defaultBase = CPlcEnum().GetBaseType();
  EXPECT_EQ(e->GetBaseType(), defaultBase);
  CPlcEnum* e2 = At<CPlcEnum>(enums, 1);
  EXPECT_EQ(e2->GetBaseType(), TYVAR_INT);
  EXPECT_EQ(W((*e2)[0]->GetDescription()), L"second");  // the pragma after "X," belongs to X
  EXPECT_EQ(At<CPlcEnum>(enums, 2)->GetBaseType(), defaultBase);
  CPlcEnum* e4 = At<CPlcEnum>(enums, 3);
  EXPECT_EQ(e4->GetElemCount(), 1);  // the duplicate is dropped without a message
  // Neither the unknown base type of E3 nor the second A of E4 may leave a message.
  EXPECT_TRUE(reader.errors.Empty());
}

TEST(PPlcTypedef, SubrangesOfIntegerTypesOnly) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"TYPE R : INT (0..100); {DE:\"percent\"} END_TYPE"));
  ASSERT_EQ(reader.module.GetSubrangesList().GetCount(), 1);
  CPlcSubrange* r = At<CPlcSubrange>(reader.module.GetSubrangesList(), 0);
  EXPECT_EQ(W(r->GetName().Get()), L"R");
  EXPECT_EQ(r->GetBaseType().GetType(), TYVAR_INT);
  EXPECT_EQ(W(r->GetValMin().GetInitString()), L"0");
  EXPECT_EQ(W(r->GetValMax().GetInitString()), L"100");
  EXPECT_EQ(W(r->GetDescription()), L"percent");
  // INT followed by a parenthesis can also open an enumeration, as in E2 : INT (X, Y). A range
  // must not end up in that list as well.
  EXPECT_EQ(reader.module.GetEnumsList().GetCount(), 0);

  ModuleTextReader refused;
  EXPECT_FALSE(refused.Read(L"TYPE R2 : REAL (0..1); END_TYPE"));
  EXPECT_EQ(refused.module.GetSubrangesList().GetCount(), 0);
  EXPECT_EQ(refused.ErrorCodes().size(), 1u);
}

TEST(PPlcTypedef, SimpleDefinitions) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"TYPE\n"
                          L"  T : ARRAY[0..9] OF INT;\n"
                          L"  T1 : ARRAY[1..9, 0..2] OF BOOL;\n"
                          L"  T3 : INT := 7; {DE:\"seven\"}\n"
                          L"  T4 : STRING[20];\n"
                          L"  T5 : MyStruct;\n"
                          L"END_TYPE"));
  const CPlcObjList& defs = reader.module.GetTypeDefsList();
  ASSERT_EQ(defs.GetCount(), 5);
  CPlcTypeDef* t = At<CPlcTypeDef>(defs, 0);
  EXPECT_EQ(t->GetDims().GetNumDims(), 1);
  // A dimension keeps its bounds, not a length: 0..9 gives 0 and 9, and 1..9 in T1 keeps its lower
  // bound 1.
  EXPECT_EQ(t->GetDims()[0].GetMinIndex(), 0);
  EXPECT_EQ(t->GetDims()[0].GetMaxIndex(), 9);
  EXPECT_EQ(t->GetType().GetType(), TYVAR_INT);
  CPlcTypeDef* t1 = At<CPlcTypeDef>(defs, 1);
  EXPECT_EQ(t1->GetDims().GetNumDims(), 2);
  EXPECT_EQ(t1->GetDims()[0].GetMinIndex(), 1);
  EXPECT_EQ(t1->GetDims()[0].GetMaxIndex(), 9);
  EXPECT_EQ(t1->GetDims()[1].GetMaxIndex(), 2);
  CPlcTypeDef* t3 = At<CPlcTypeDef>(defs, 2);
  EXPECT_EQ(W(t3->GetInit().GetInitString()), L"7");
  EXPECT_EQ(W(t3->GetDescription()), L"seven");
  CPlcTypeDef* t4 = At<CPlcTypeDef>(defs, 3);
  EXPECT_EQ(t4->GetType().GetType(), TYVAR_STRING);
  EXPECT_EQ(t4->GetType().GetStrLen(), 20);
  CPlcTypeDef* t5 = At<CPlcTypeDef>(defs, 4);
  // MyStruct is declared nowhere in this text. The definition still reads and is marked as
  // derived, so an unknown type name is no error at this stage.
  EXPECT_EQ(t5->GetType().GetType(), TYVAR_DERIVED);
  EXPECT_EQ(W(t5->GetName().Get()), L"T5");
}

struct TypeFailure {
  const wchar_t* text;
  int code;
  int line;  // counted from 1
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TypeFailure; without it a failing case would be shown as raw bytes.
void PrintTo(const TypeFailure& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> code " << c.code << " at line " << c.line;
}

class PPlcTypedefFailure : public ::testing::TestWithParam<TypeFailure> {};

TEST_P(PPlcTypedefFailure, FailsWithTheCode) {
  ModuleTextReader reader;
  EXPECT_FALSE(reader.Read(GetParam().text));
  // This has to be an ASSERT: if no error was recorded, the test ends here and the next line does
  // not dereference a missing record.
  ASSERT_EQ(reader.ErrorCodes(), std::vector<int>{GetParam().code});
  EXPECT_EQ(reader.FirstError()->srcRef.m_nLine, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PPlcTypedefFailure,
    ::testing::Values(TypeFailure{L"TYPE\nE : (A := 'x');\nEND_TYPE", 4109, 2},
                      TypeFailure{L"TYPE\nE : (A := T#1s);\nEND_TYPE", 4109, 2},
                      TypeFailure{L"TYPE\nT2 : ARRAY[1..2,1..2,1..2,1..2] OF INT;\nEND_TYPE", 4104, 2},
                      TypeFailure{L"TYPE\nT2 : ARRAY[5..2] OF INT;\nEND_TYPE", 4104, 2},
                      TypeFailure{L"TYPE\nT4 : STRING[+];\nEND_TYPE", 4106, 2},
                      TypeFailure{L"TYPE\nT6 : INT := 16#XYZ;\nEND_TYPE", 4611, 2},
                      // A second type of one name and kind, as the loader of a written module refuses it.
                      TypeFailure{L"TYPE\nA : INT;\nA : DINT;\nEND_TYPE", 4112, 3},
                      TypeFailure{L"TYPE\nA : (X, Y);\nEND_TYPE\nTYPE\na : (Z);\nEND_TYPE", 4112, 5},
                      TypeFailure{L"TYPE\nA : INT (1..5);\nA : INT (2..3);\nEND_TYPE", 4112, 3},
                      TypeFailure{L"TYPE\nA : STRUCT m : INT; END_STRUCT\nA : STRUCT n : INT; END_STRUCT\nEND_TYPE",
                                  4112, 3},
                      // A definition cut off before END_TYPE: the text's last line is named.
                      TypeFailure{L"TYPE\nT : INT;\n", 1, 2}),
                         [](const ::testing::TestParamInfo<TypeFailure>& info) {
                           // The definition after TYPE, and the code.
                           return testcase::Join(testcase::Name(testcase::Line(info.param.text, 2)),
                                                 std::to_string(info.param.code));
                         });

TEST(PPlcTypedef, SecondTypeOfANameIsRefusedNamingIt) {
  ModuleTextReader reader;
  EXPECT_FALSE(reader.Read(L"TYPE\nSpeed : INT;\nSpeed : REAL;\nEND_TYPE\n"));
  const PLCERRREC* error = reader.FirstError();
  ASSERT_NE(error, nullptr);
  ASSERT_TRUE(error->param1);
  EXPECT_EQ(W(*error->param1), L"Speed");
  ASSERT_EQ(reader.module.GetTypeDefsList().GetCount(), 1);
  // The loader takes a name once per kind of type: so does the reader.
  ModuleTextReader kinds;
  // The same name passes here because one Speed is a plain definition and the other an
  // enumeration, which the module holds in separate lists.
  EXPECT_TRUE(kinds.Read(L"TYPE\nSpeed : INT;\nSpeed : (SLOW, FAST);\nEND_TYPE\n"));
}

// Drives the enumeration handler by hand, in the order a parse needs: NewObject, InitState for the
// table, StateElem for the name, TabEnd to close it.
TEST(PPlcTypedef, ChildrenKeepWhatWasNotTaken) {
  // Must exist before the first misuse, to collect the program error that StateElem raises. Such
  // an error concerns the calling code, not the module text.
  ProgramErrorCapture capture;
  CPPlcEnum child;
  EXPECT_FALSE(child.StateElem(L"A", TYPE_ELEM_ENUM_NAME));  // no enumeration yet
  EXPECT_EQ(capture.Count(), 1u);
  child.NewObject();
  child.InitState(L"enumElem");
  EXPECT_TRUE(child.StateElem(L"A", TYPE_ELEM_ENUM_NAME));
  EXPECT_TRUE(child.TabEnd(L"enumElem"));
  ASSERT_NE(child.GetObject(), nullptr);
  EXPECT_EQ(child.GetObject()->GetElemCount(), 1);
  // Until it is taken, the enumeration belongs to the child. A pointer from an earlier GetObject
  // is dead after this call, so the next line asks again.
  child.NewObject();  // the untaken enumeration is deleted
  EXPECT_EQ(child.GetObject()->GetElemCount(), 0);
}

}  // namespace
