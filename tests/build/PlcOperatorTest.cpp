/*
 * Compares the shared operator table with a hand-written expectation table, then checks look-up by
 * code, input types, construction from a row, and copying. The match with kRows goes by position,
 * so a row inserted in one must be inserted at the same index in the other. Later tests reach an
 * operator either by position through At or by code through GetOperator, and read the shared
 * objects without changing them. Reports of bad codes and indexes are counted by a
 * ProgramErrorCapture, which has to be in scope before the call it observes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "build/PlcOperator.h"
#include "core/PlcVisitor.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"

namespace {

// The cast is unchecked, so the list may hold nothing but operators, and i must lie below its
// count. That is why the table test asserts the count before it calls this.
const CPlcOperator* At(const CPlcObjList& list, unsigned i) { return static_cast<const CPlcOperator*>(list[i]); }

// One expected row, with a field for each getter the table test compares. The values are written
// out by hand and not taken from the table, so an accidental change there shows up as a mismatch.
struct RowExpectation {
  const wchar_t* name;
  PLC_OPT code;
  // A negative count also selects what is expected of the texts: such rows must have an empty
  // description, an empty group and two undefined input types, while all others must have both
  // texts.
  int graphic;
  int il;
  TYVAR out;
  bool neg, cond, defer;
  // Checked against GetOpMask and GetOperandTypes alike, so the two getters must agree. Unsigned
  // because masks such as 0xE0000006 have the top bit set.
  std::uint32_t mask;
};

// The table in creation order.
const RowExpectation kRows[] = {
    {L"AND", PLC_OPT_AND, 2, 1, TYVAR_ANY, true, false, true, 0x6},
    {L"OR", PLC_OPT_OR, 2, 1, TYVAR_ANY, true, false, true, 0x6},
    {L"XOR", PLC_OPT_XOR, 2, 1, TYVAR_ANY, true, false, true, 0x6},
    {L"ADD", PLC_OPT_ADD, 2, 1, TYVAR_ANY, false, false, true, 0x6},
    {L"SUB", PLC_OPT_SUB, 2, 1, TYVAR_ANY, false, false, true, 0x6},
    {L"MUL", PLC_OPT_MUL, 2, 1, TYVAR_ANY, false, false, true, 0x6},
    {L"DIV", PLC_OPT_DIV, 2, 1, TYVAR_ANY, false, false, true, 0x6},
    {L"S", PLC_OPT_S, 1, 1, TYVAR_BOOL, false, false, false, 0x2},
    {L"R", PLC_OPT_R, 1, 1, TYVAR_BOOL, false, false, false, 0x2},
    {L"GT", PLC_OPT_GT, 2, 1, TYVAR_BOOL, false, false, true, 0x6},
    {L"GE", PLC_OPT_GE, 2, 1, TYVAR_BOOL, false, false, true, 0x6},
    {L"EQ", PLC_OPT_EQ, 2, 1, TYVAR_BOOL, false, false, true, 0x6},
    {L"NE", PLC_OPT_NE, 2, 1, TYVAR_BOOL, false, false, true, 0x6},
    {L"LE", PLC_OPT_LE, 2, 1, TYVAR_BOOL, false, false, true, 0x6},
    {L"LT", PLC_OPT_LT, 2, 1, TYVAR_BOOL, false, false, true, 0x6},
    {L"RET", PLC_OPT_RET, 1, 0, TYVAR_UNDEF, true, true, false, 0x20},
    {L"JMP", PLC_OPT_JMP, 1, 1, TYVAR_UNDEF, true, true, false, 0x20},
    {L"MOVE", PLC_OPT_MOVE, 1, 2, TYVAR_ANY, true, false, false, 0xE0000006},
    {L"IMOVE", PLC_OPT_IMOVE, 1, 2, TYVAR_ANY, true, false, false, 0x2},
    {L"ADR", PLC_OPT_ADR, 1, 1, TYVAR_POINTER, false, false, false, 0xE0000006},
    {L"REF", PLC_OPT_REF, 1, 1, TYVAR_REFERENCE, false, false, false, 0xE0000006},
    {L"SIZEOF", PLC_OPT_SIZEOF, 1, -1, TYVAR_UDINT, false, false, false, 0x2},
    {L"CAL", PLC_OPT_CAL, -1, 1, TYVAR_UNDEF, true, true, false, 0x40},
    {L"LD", PLC_OPT_LD, -1, 1, TYVAR_UNDEF, true, false, false, 0x6},
    {L"LDP0", PLC_OPT_LDP0, -1, 1, TYVAR_UNDEF, false, false, false, 0x80000006},
    {L"ST", PLC_OPT_ST, -1, 1, TYVAR_UNDEF, true, false, false, 0xE0000006},
    {L")", PLC_OPT_CLOSE, -1, 0, TYVAR_UNDEF, false, false, false, 0},
    {L"", PLC_OPT_FUNCCALL, -1, -1, TYVAR_UNDEF, false, false, false, 0xE0000006},
    {L"", PLC_OPT_METHODCALL, -1, -1, TYVAR_UNDEF, false, false, false, 0xE0000006},
    {L"PCAL", PLC_OPT_PCAL, -1, -1, TYVAR_UNDEF, false, false, false, 0x8},
};

// Walks the list and kRows in step, so a row out of place fails in nearly all its fields at once.
TEST(PlcOperatorTable, ThirtyRowsInTableOrderWithTheirFields) {
  ProgramErrorCapture capture;
  const CPlcObjList& ops = CPlcOperator::GetOperators();
  // Has to stop the test on a mismatch: the loop below indexes both the list and kRows up to 29.
  ASSERT_EQ(ops.GetCount(), 30);
  EXPECT_FALSE(ops.IsTmpList());
  for (unsigned i = 0; i < 30; ++i) {
    // Adds the row index to each failure message; two rows have an empty name, so the name alone
    // would not identify them.
    SCOPED_TRACE(i);
    const RowExpectation& row = kRows[i];
    const CPlcOperator* op = At(ops, i);
    EXPECT_EQ(op->GetObjectType(), PLCOBJ_OPERATOR);
    EXPECT_STREQ(op->GetName().GetString(), row.name);
    EXPECT_EQ(op->GetOpCod(), row.code);
    EXPECT_EQ(op->GetNumOprGraphic(), row.graphic);
    EXPECT_EQ(op->GetNumOprIL(), row.il);
    EXPECT_EQ(op->GetOutType(), row.out);
    EXPECT_EQ(op->IsNegSupported(), row.neg);
    EXPECT_EQ(op->IsCondSupported(), row.cond);
    EXPECT_EQ(op->IsDeferSupported(), row.defer);
    EXPECT_EQ(op->GetOpMask(), row.mask);
    EXPECT_EQ(op->GetOperandTypes(), row.mask);
    EXPECT_STREQ(op->GetSourceRef().GetSourceName().GetString(), L"STD");
    if (row.graphic < 0) {
      // IL-only rows keep no texts and no input types.
      EXPECT_TRUE(op->GetDescription().IsEmpty());
      EXPECT_TRUE(op->GetGroup().IsEmpty());
      EXPECT_EQ(op->GetInpType(0), TYVAR_UNDEF);
      EXPECT_EQ(op->GetInpType(1), TYVAR_UNDEF);
    } else {
      EXPECT_FALSE(op->GetDescription().IsEmpty());
      EXPECT_FALSE(op->GetGroup().IsEmpty());
    }
  }
  // The capture was opened before the first GetOperators call of this test, so this covers that
  // call and all the getters, including GetInpType with the valid indexes 0 and 1.
  EXPECT_EQ(capture.Count(), 0u);
  // A second call returns the same objects.
  EXPECT_EQ(&CPlcOperator::GetOperators(), &ops);
  // Still 30 and not 60: asking again must not append the rows a second time.
  EXPECT_EQ(CPlcOperator::GetOperators().GetCount(), 30);
}

TEST(PlcOperatorTable, TextsFromTheStringTableWithoutDictionary) {
  // The literal texts below are those used while no global dictionary is set. A dictionary left
  // behind by another test would stop this one here and not produce confusing text mismatches.
  ASSERT_EQ(GetGlobalDictionary(), nullptr);
  struct Case {
    PLC_OPT code;
    const wchar_t* description;
    const wchar_t* group;
  } cases[] = {
      {PLC_OPT_AND, L"Logical/bitwise AND", L"Logic"},
      {PLC_OPT_ADD, L"Arithmetic addition", L"Arithmetic"},
      {PLC_OPT_S, L"Boolean set", L"Bistable"},
      {PLC_OPT_NE, L"Not equal", L"Comparison"},
      {PLC_OPT_RET, L"Return (conditioned/negated)", L"Miscellaneous"},
      {PLC_OPT_IMOVE, L"Query interface", L"Miscellaneous"},
      {PLC_OPT_REF, L"Reference to", L"Miscellaneous"},
      {PLC_OPT_SIZEOF, L"Size of", L"Miscellaneous"},
  };
  for (const Case& c : cases) {
    const CPlcOperator* op = CPlcOperator::GetOperator(c.code);
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->GetDescription().GetString(), c.description);
    EXPECT_STREQ(op->GetGroup().GetString(), c.group);
  }
}

// Codes 0 to 29 must each have an operator, and the codes just outside that range must give null
// plus exactly one report.
TEST(PlcOperatorTable, GetOperatorFindsByCodeAndReportsUnknownCodes) {
  const CPlcObjList& ops = CPlcOperator::GetOperators();
  for (int code = 0; code < 30; ++code) {
    const CPlcOperator* op = CPlcOperator::GetOperator(static_cast<PLC_OPT>(code));
    ASSERT_NE(op, nullptr) << code;
    EXPECT_EQ(op->GetOpCod(), code);
  }
  // Comparing pointers proves that the look-up hands out the table's own object and not a copy.
  // FUNCCALL and METHODCALL both have an empty name, so only the code can tell them apart.
  EXPECT_EQ(CPlcOperator::GetOperator(PLC_OPT_PCAL), At(ops, 29));
  EXPECT_EQ(CPlcOperator::GetOperator(PLC_OPT_FUNCCALL), At(ops, 27));
  EXPECT_EQ(CPlcOperator::GetOperator(PLC_OPT_METHODCALL), At(ops, 28));
  EXPECT_TRUE(At(ops, 27)->GetName().IsEmpty());
  EXPECT_TRUE(At(ops, 28)->GetName().IsEmpty());

  for (int bad : {30, -1, 1000}) {
    // A new capture for each bad code starts the count at zero, so every single look-up has to
    // report once.
    ProgramErrorCapture capture;
    EXPECT_EQ(CPlcOperator::GetOperator(static_cast<PLC_OPT>(bad)), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Records()[0].file, "PlcCode");
  }
}

// Two different answers mean that there is no type: TYVAR_UNDEF for a valid slot the operator
// leaves unused, such as the second input of S, and TYVAR_NONE for an index outside the two slots.
TEST(PlcOperatorTable, InputTypes) {
  const CPlcOperator* s = CPlcOperator::GetOperator(PLC_OPT_S);
  EXPECT_EQ(s->GetInpType(0), TYVAR_ANY);
  EXPECT_EQ(s->GetInpType(1), TYVAR_UNDEF);
  const CPlcOperator* jmp = CPlcOperator::GetOperator(PLC_OPT_JMP);
  EXPECT_EQ(jmp->GetInpType(0), TYVAR_BOOL);
  const CPlcOperator* add = CPlcOperator::GetOperator(PLC_OPT_ADD);
  EXPECT_EQ(add->GetInpType(1), TYVAR_ANY);
  // 2 is the first index past the two slots and -1 the last one before them.
  for (int bad : {2, -1}) {
    ProgramErrorCapture capture;
    EXPECT_EQ(s->GetInpType(bad), TYVAR_NONE);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Records()[0].file, "PlcCode");
  }
}

// JMP and ADD have opposite values in all three flags, so getters that were mixed up or returned a
// constant would fail on one of them.
TEST(PlcOperatorTable, ModifierFlagsOfJmpAndAdd) {
  const CPlcOperator* jmp = CPlcOperator::GetOperator(PLC_OPT_JMP);
  EXPECT_TRUE(jmp->IsNegSupported());
  EXPECT_TRUE(jmp->IsCondSupported());
  EXPECT_FALSE(jmp->IsDeferSupported());
  const CPlcOperator* add = CPlcOperator::GetOperator(PLC_OPT_ADD);
  EXPECT_FALSE(add->IsNegSupported());
  EXPECT_FALSE(add->IsCondSupported());
  EXPECT_TRUE(add->IsDeferSupported());
  const CPlcOperator* ld = CPlcOperator::GetOperator(PLC_OPT_LD);
  EXPECT_EQ(ld->GetNumOprGraphic(), -1);
  EXPECT_TRUE(ld->GetDescription().IsEmpty());
  const CPlcOperator* move = CPlcOperator::GetOperator(PLC_OPT_MOVE);
  EXPECT_EQ(move->GetNumOprIL(), 2);
  EXPECT_EQ(move->GetOpMask(), 0xE0000006u);
}

TEST(PlcOperatorTable, ConstructedFromRowKeepsGraphicalPartsOnlyForGraphicalRows) {
  // The row is given input types and texts although its graphical count is -1, so that what the
  // constructor drops becomes visible. The output type is kept in spite of the count.
  PLC_OPERATORDEF il = {PLC_OPT_CAL, -1, 1, {TYVAR_BOOL, TYVAR_INT}, TYVAR_DINT, L"X", 1, 1, 0, 0, 0, 0x40};
  CPlcOperator ilOnly(il, CString(L"descr"), CString(L"cat"));
  EXPECT_EQ(ilOnly.GetInpType(0), TYVAR_UNDEF);
  EXPECT_EQ(ilOnly.GetInpType(1), TYVAR_UNDEF);
  EXPECT_EQ(ilOnly.GetOutType(), TYVAR_DINT);
  EXPECT_TRUE(ilOnly.GetDescription().IsEmpty());
  EXPECT_TRUE(ilOnly.GetGroup().IsEmpty());

  // Only the graphical count differs from the first row, so it alone must decide whether input
  // types and texts are kept.
  PLC_OPERATORDEF gr = il;
  gr.numOprGraphic = 2;
  CPlcOperator graphical(gr, CString(L"descr"), CString(L"cat"));
  EXPECT_EQ(graphical.GetInpType(0), TYVAR_BOOL);
  EXPECT_EQ(graphical.GetInpType(1), TYVAR_INT);
  EXPECT_STREQ(graphical.GetDescription().GetString(), L"descr");
  EXPECT_STREQ(graphical.GetGroup().GetString(), L"cat");
}

TEST(PlcOperatorTable, CopiesCarryEveryFieldAndTheGroup) {
  const CPlcOperator* move = CPlcOperator::GetOperator(PLC_OPT_MOVE);
  // The caller owns the copy and deletes it below. op points into that same object, so it must not
  // be used after the delete.
  CPlcObject* copy = move->CreateCopy();
  ASSERT_NE(copy, nullptr);
  const CPlcOperator* op = copy->GetAsOperator();
  ASSERT_NE(op, nullptr);
  EXPECT_STREQ(op->GetName().GetString(), L"MOVE");
  EXPECT_EQ(op->GetOpCod(), PLC_OPT_MOVE);
  EXPECT_EQ(op->GetNumOprIL(), 2);
  EXPECT_EQ(op->GetNumOprGraphic(), 1);
  EXPECT_EQ(op->GetOpMask(), 0xE0000006u);
  EXPECT_TRUE(op->IsNegSupported());
  EXPECT_EQ(op->GetInpType(0), TYVAR_ANY);
  EXPECT_EQ(op->GetOutType(), TYVAR_ANY);
  EXPECT_STREQ(op->GetDescription().GetString(), L"Move");
  EXPECT_STREQ(op->GetGroup().GetString(), L"Miscellaneous");
  EXPECT_STREQ(op->GetSourceRef().GetSourceName().GetString(), L"STD");
  // The original sits in the operator list, but a copy belongs to no list until it is added to
  // one.
  EXPECT_EQ(op->GetParentList(), nullptr);
  delete copy;

  // Starts as LD because it differs from GT in each field checked here: LD supports negation but
  // not deferral and has an undefined output type and no group. A field forgotten by the
  // assignment would keep LD's value and fail.
  CPlcOperator assigned(*CPlcOperator::GetOperator(PLC_OPT_LD));
  assigned = *CPlcOperator::GetOperator(PLC_OPT_GT);
  EXPECT_STREQ(assigned.GetName().GetString(), L"GT");
  EXPECT_EQ(assigned.GetOutType(), TYVAR_BOOL);
  EXPECT_TRUE(assigned.IsDeferSupported());
  EXPECT_FALSE(assigned.IsNegSupported());
  EXPECT_STREQ(assigned.GetGroup().GetString(), L"Comparison");
}

}  // namespace
