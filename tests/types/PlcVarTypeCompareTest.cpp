// Assignment compatibility of variables: mismatch codes of FitsIn, the
// pointer and reference rules, the NULL constant (also through the
// accumulator), the operand type of an operation and the type of a family at
// a given width.

#include <gtest/gtest.h>

#include <memory>

#include "build/PlcCode.h"
#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "types/PlcStruct.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

namespace {

using TC = CPlcVar::TypeCompare;

// Every variable is called "v", so none is taken for NULL, which is recognised partly by its name.
// The flag marks an integer type as that of a literal, which may still adapt to its target.
CPlcVar Var(const wchar_t* type, bool undetermined = false) {
  CPlcVar v;
  v.SetName(L"v");
  v.GetType().SetType(type);
  v.GetType().SetUndeterminedIntegerType(undetermined);
  return v;
}

// Both the attribute and the value matter: DetermineMaxType treats a constant differently from a
// variable, and looks at whether its value fits the other type.
CPlcVar Constant(const wchar_t* type, __int64 value) {
  CPlcVar v = Var(type);
  v.SetAttr(ATTVAR_CONSTANT);
  v.GetInit().SetScalarValue(CPLCNumericValue(value), 0);
  return v;
}

// Sets the first dimension only, with both bounds included: 0 and 9 make ten elements.
void SetBounds(CPlcVar& v, int min, int max) {
  v.GetDims()[0].SetMinIndex(min, false);
  v.GetDims()[0].SetMaxIndex(max, false);
}

// The literal NULL as the constant reader makes it from the text written.
std::unique_ptr<CPlcVar> NullConstant(const wchar_t* text = L"null") {
  // The result passes to the unique_ptr and stays usable after the reader is gone.
  CPPlcConst reader;
  return std::unique_ptr<CPlcVar>(reader.GetConst(text));
}

struct FitsCase {
  const wchar_t* target;
  const wchar_t* source;
  // Applies to the source only; an undetermined target has a test of its own.
  bool sourceUndetermined;
  TC expected;
};

// Each row reads target <- source. Integers must fit in width and sign, but an undetermined source
// may cross the sign. An integer goes into a real only if the mantissa holds it exactly: 24 bits
// of REAL take an INT but not a DINT, 53 bits of LREAL take a UDINT but not a LINT. String lengths
// are not compared for plain values, so STRING[80] goes into STRING[10].
TEST(VarFitsIn, ElementaryTargetsAndSources) {
  const FitsCase cases[] = {
      {L"INT", L"DINT", false, CPlcVar::TC_NARROWING},
      {L"DINT", L"INT", false, CPlcVar::TC_OK},
      {L"UINT", L"INT", false, CPlcVar::TC_SIGNED_TO_UNSIGNED},
      {L"UINT", L"INT", true, CPlcVar::TC_OK},
      {L"INT", L"UINT", false, CPlcVar::TC_UNSIGNED_TO_SIGNED},
      {L"INT", L"WORD", true, CPlcVar::TC_OK},
      {L"WORD", L"UINT", false, CPlcVar::TC_OK},
      {L"REAL", L"INT", false, CPlcVar::TC_OK},
      {L"REAL", L"DINT", false, CPlcVar::TC_REAL_INT},
      {L"LREAL", L"UDINT", false, CPlcVar::TC_OK},
      {L"LREAL", L"LINT", false, CPlcVar::TC_REAL_INT},
      {L"INT", L"REAL", false, CPlcVar::TC_REAL_INT},
      {L"REAL", L"LREAL", false, CPlcVar::TC_NARROWING},
      {L"LREAL", L"REAL", false, CPlcVar::TC_OK},
      {L"STRING[10]", L"STRING[80]", false, CPlcVar::TC_OK},
      {L"STRING", L"WSTRING", false, CPlcVar::TC_WSTRING_TO_STRING},
      {L"WSTRING", L"STRING", false, CPlcVar::TC_STRING_TO_WSTRING},
      {L"INT", L"STRING", false, CPlcVar::TC_STRING_TO_OTHER},
      {L"TIME", L"WSTRING", false, CPlcVar::TC_WSTRING_TO_OTHER},
      {L"STRING", L"BOOL", false, CPlcVar::TC_OTHER_TO_STRING},
      {L"WSTRING", L"INT", false, CPlcVar::TC_OTHER_TO_WSTRING},
      {L"BOOL", L"BYTE", false, CPlcVar::TC_INT_TO_BOOL},
      {L"INT", L"BOOL", false, CPlcVar::TC_BOOL_TO_INT},
      {L"BOOL", L"LREAL", false, CPlcVar::TC_REAL_TO_BOOL},
      {L"LREAL", L"BOOL", false, CPlcVar::TC_BOOL_TO_REAL},
      {L"TIME", L"LTIME", false, CPlcVar::TC_NARROWING},
      {L"LTIME", L"TIME", false, CPlcVar::TC_OK},
      {L"DATE", L"LDATE", false, CPlcVar::TC_NARROWING},
      {L"DT", L"LDT", false, CPlcVar::TC_NARROWING},
      {L"LDT", L"DT", false, CPlcVar::TC_OK},
      {L"TOD", L"LTOD", false, CPlcVar::TC_NARROWING},
      {L"TIME", L"DATE", false, CPlcVar::TC_INCOMPATIBLE},
      {L"TIME", L"DINT", false, CPlcVar::TC_INCOMPATIBLE},
      {L"DINT", L"TIME", false, CPlcVar::TC_INCOMPATIBLE},
      {L"BOOL", L"TIME", false, CPlcVar::TC_INCOMPATIBLE},
      {L"Point", L"Line", false, CPlcVar::TC_OK},  // derived type names are not compared
      {L"Point", L"INT", false, CPlcVar::TC_INCOMPATIBLE},
  };
  for (const FitsCase& c : cases) {
    const CPlcVar target = Var(c.target);
    const CPlcVar source = Var(c.source, c.sourceUndetermined);
    // No row involves a pointer, so the address size must not change any result.
    for (CPUADDR_SIZE size : {CPUADDR_SIZE_32, CPUADDR_SIZE_64})
      EXPECT_EQ(target.FitsIn(source, true, size), c.expected) << c.target << " <- " << c.source << " size " << size;
  }
}

TEST(VarFitsIn, UndeterminedLiteralAsTargetIsIncompatible) {
  const CPlcVar literal = Var(L"DINT", true);
  // INT into DINT would widen and pass if the target were an ordinary variable; only the
  // undetermined flag makes it fail.
  EXPECT_EQ(literal.FitsIn(Var(L"INT"), true, CPUADDR_SIZE_64), CPlcVar::TC_INCOMPATIBLE);
  // The same type passes before the numeric rules are reached.
  EXPECT_EQ(literal.FitsIn(Var(L"DINT"), true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
}

// Both arrays hold ten elements, yet 0..9 and 1..10 do not match. A scalar source fails against an
// array with the same code.
TEST(VarFitsIn, DimensionsCompareBoundsNotCounts) {
  CPlcVar target = Var(L"INT");
  SetBounds(target, 0, 9);
  CPlcVar shifted = Var(L"INT");
  SetBounds(shifted, 1, 10);
  EXPECT_EQ(target.FitsIn(shifted, true, CPUADDR_SIZE_64), CPlcVar::TC_DIMENSIONS);
  EXPECT_EQ(target.FitsIn(Var(L"INT"), true, CPUADDR_SIZE_64), CPlcVar::TC_DIMENSIONS);

  // Equal bounds: the element types decide.
  CPlcVar wide = Var(L"DINT");
  SetBounds(wide, 0, 9);
  // With matching bounds the result is the one for the bare types, here DINT into INT.
  EXPECT_EQ(target.FitsIn(wide, true, CPUADDR_SIZE_64), CPlcVar::TC_NARROWING);
  CPlcVar same = Var(L"INT");
  SetBounds(same, 0, 9);
  EXPECT_EQ(target.FitsIn(same, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
}

// A pointer to STRING[80] promises 80 characters; aimed at a string of 10, an access through it
// could run past the end. The opposite direction only gives up length, so it passes.
TEST(VarFitsIn, PointersAndReferencesToShorterStrings) {
  const CPlcVar longPointer = Var(L"@STRING[80]");
  const CPlcVar shortPointer = Var(L"@STRING[10]");
  // Makes sure the type text was read as meant: a leading @ is a pointer, a trailing ^ a
  // reference, and the length follows in brackets.
  ASSERT_EQ(longPointer.GetType().GetType(), TYVAR_POINTER);
  ASSERT_EQ(longPointer.GetType().GetStrLen(), 80);
  EXPECT_EQ(longPointer.FitsIn(shortPointer, true, CPUADDR_SIZE_64), CPlcVar::TC_POINTER_SHORT_STRING);
  // Without strict the shorter string is let through for pointers.
  EXPECT_EQ(longPointer.FitsIn(shortPointer, false, CPUADDR_SIZE_64), CPlcVar::TC_OK);
  EXPECT_EQ(shortPointer.FitsIn(longPointer, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
  EXPECT_EQ(Var(L"@WSTRING[80]").FitsIn(Var(L"@WSTRING[10]"), true, CPUADDR_SIZE_32),
            CPlcVar::TC_POINTER_SHORT_STRING);

  // References check the length whatever the strictness.
  const CPlcVar longRef = Var(L"STRING^[80]");
  const CPlcVar shortRef = Var(L"STRING^[10]");
  ASSERT_EQ(longRef.GetType().GetType(), TYVAR_REFERENCE);
  // Passing false here shows the contrast: the pointer check above gives way without strict, the
  // reference check does not.
  EXPECT_EQ(longRef.FitsIn(shortRef, false, CPUADDR_SIZE_64), CPlcVar::TC_REFERENCE_SHORT_STRING);
  EXPECT_EQ(shortRef.FitsIn(longRef, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
}

struct PointerCase {
  const wchar_t* target;
  const wchar_t* source;
  bool strict;
  // Decides which integers are as wide as an address: DWORD and UDINT at 32 bits, LWORD and ULINT
  // at 64.
  CPUADDR_SIZE size;
  TC expected;
};

// Under strict only the bit string of address width goes into a pointer, DWORD or LWORD, while out
// of a pointer the unsigned integer is accepted as well. Without strict, UDINT or ULINT may also
// go in, and the pointed types may differ. A width other than that of an address fails either way,
// and so does a reference assigned to a pointer.
TEST(VarFitsIn, PointersAndAddressSizedIntegers) {
  const PointerCase cases[] = {
      {L"@INT", L"DWORD", true, CPUADDR_SIZE_32, CPlcVar::TC_OK},
      {L"@INT", L"UDINT", true, CPUADDR_SIZE_32, CPlcVar::TC_INCOMPATIBLE},
      {L"DWORD", L"@INT", true, CPUADDR_SIZE_32, CPlcVar::TC_OK},
      {L"UDINT", L"@INT", true, CPUADDR_SIZE_32, CPlcVar::TC_OK},
      {L"@INT", L"LWORD", true, CPUADDR_SIZE_32, CPlcVar::TC_INCOMPATIBLE},
      {L"@INT", L"DWORD", false, CPUADDR_SIZE_32, CPlcVar::TC_OK},
      {L"@INT", L"UDINT", false, CPUADDR_SIZE_32, CPlcVar::TC_OK},
      {L"@INT", L"LWORD", false, CPUADDR_SIZE_32, CPlcVar::TC_INCOMPATIBLE},
      {L"@INT", L"LWORD", true, CPUADDR_SIZE_64, CPlcVar::TC_OK},
      {L"@INT", L"ULINT", true, CPUADDR_SIZE_64, CPlcVar::TC_INCOMPATIBLE},
      {L"LWORD", L"@INT", true, CPUADDR_SIZE_64, CPlcVar::TC_OK},
      {L"ULINT", L"@INT", true, CPUADDR_SIZE_64, CPlcVar::TC_OK},
      {L"@INT", L"DWORD", true, CPUADDR_SIZE_64, CPlcVar::TC_INCOMPATIBLE},
      {L"@INT", L"DWORD", false, CPUADDR_SIZE_64, CPlcVar::TC_INCOMPATIBLE},
      {L"@INT", L"ULINT", false, CPUADDR_SIZE_64, CPlcVar::TC_OK},
      {L"@INT", L"BOOL", false, CPUADDR_SIZE_32, CPlcVar::TC_INCOMPATIBLE},
      {L"@INT", L"@DINT", true, CPUADDR_SIZE_64, CPlcVar::TC_INCOMPATIBLE},
      {L"@INT", L"@DINT", false, CPUADDR_SIZE_64, CPlcVar::TC_OK},
      {L"@Point", L"@Point", true, CPUADDR_SIZE_64, CPlcVar::TC_OK},
      {L"@INT", L"INT^", false, CPUADDR_SIZE_64, CPlcVar::TC_INCOMPATIBLE},
  };
  for (const PointerCase& c : cases) {
    // Both variables are temporaries that live until the end of the full expression, which covers
    // the check.
    EXPECT_EQ(Var(c.target).FitsIn(Var(c.source), c.strict, c.size), c.expected)
        << c.target << " <- " << c.source << (c.strict ? " strict" : "") << " size " << c.size;
  }
}

// The literal is a 32-bit DINT and the address has 64 bits, so neither width nor sign is held
// against an undetermined source. An ordinary DWORD fails in the same place.
TEST(VarFitsIn, UndeterminedLiteralIntoPointerOnlyWithoutStrict) {
  const CPlcVar pointer = Var(L"@INT");
  const CPlcVar literal = Var(L"DINT", true);
  EXPECT_EQ(pointer.FitsIn(literal, false, CPUADDR_SIZE_64), CPlcVar::TC_OK);
  EXPECT_EQ(pointer.FitsIn(literal, true, CPUADDR_SIZE_64), CPlcVar::TC_INCOMPATIBLE);
}

// ---------------------------------------------------------------------------
// Pointers and references to structures

class InstancePointers : public ::testing::Test {
 protected:
  // Derived gets its parent both by name and as an object pointer. The pointer leads to a member
  // of this fixture, so it stays valid for the whole test.
  void SetUp() override {
    base.SetName(L"Base");
    derived.SetName(L"Derived");
    derived.SetExtends(CPlcIdent(L"Base"));
    derived.SetExtendsStruct(&base);
  }
  // The type text alone carries just a name; linking the structure lets the checks follow the
  // inheritance. The structure has to outlive the returned variable.
  CPlcVar Instance(const wchar_t* type, CPlcStruct& structure) {
    CPlcVar v = Var(type);
    v.SetBaseObject(&structure);
    return v;
  }
  // Declared before derived, which points at it, and therefore destroyed after it.
  CPlcStruct base;
  CPlcStruct derived;
};

TEST_F(InstancePointers, StrictPointerAcceptsTheSameOrADerivedStructure) {
  const CPlcVar toBase = Instance(L"@Base", base);
  const CPlcVar toDerived = Instance(L"@Derived", derived);
  // Calls the pointer check directly, because FitsIn would accept two pointers to structures
  // before the inheritance is looked at.
  EXPECT_EQ(toBase.CheckPointerAssignment(toDerived, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
  EXPECT_EQ(toBase.CheckPointerAssignment(toBase, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
  // Not the other way round: the type names differ.
  EXPECT_EQ(toDerived.CheckPointerAssignment(toBase, true, CPUADDR_SIZE_64), CPlcVar::TC_INCOMPATIBLE);
  // Without strict the direction of the inheritance no longer matters.
  EXPECT_EQ(toDerived.CheckPointerAssignment(toBase, false, CPUADDR_SIZE_64), CPlcVar::TC_OK);
  // FitsIn passes equal pointed types before the pointer rules.
  EXPECT_EQ(toDerived.FitsIn(toBase, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
}

// The source is typed @INT, so its own type name does not match Counter. Strict still accepts it
// because the object its type came from bears that name.
TEST_F(InstancePointers, StrictPointerThroughTheSourceTypeObject) {
  CPlcTypeDef alias;
  alias.SetName(L"Counter");
  const CPlcVar target = Var(L"@Counter");
  CPlcVar source = Var(L"@INT");
  source.SetSourceTypeObject(&alias);
  EXPECT_EQ(target.CheckPointerAssignment(source, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
  // The variable refers to the type object and holds no copy of its name, so this rename changes
  // the next check.
  alias.SetName(L"Other");
  EXPECT_EQ(target.CheckPointerAssignment(source, true, CPUADDR_SIZE_64), CPlcVar::TC_INCOMPATIBLE);
}

TEST_F(InstancePointers, ReferencesToStructures) {
  const CPlcVar toBase = Instance(L"Base^", base);
  const CPlcVar toDerived = Instance(L"Derived^", derived);
  // Guards the setup: a type text not read as a reference to a structure would fail the checks
  // below for another reason.
  ASSERT_EQ(toBase.GetType().GetAddressedType(), TYVAR_DERIVED);
  EXPECT_EQ(toBase.CheckRefereceAssignment(toDerived), CPlcVar::TC_OK);
  EXPECT_EQ(toDerived.CheckRefereceAssignment(toBase), CPlcVar::TC_INCOMPATIBLE);
  EXPECT_EQ(toBase.CheckRefereceAssignment(toBase), CPlcVar::TC_OK);
  // A reference does not take the structure itself, even of the very same type; it needs another
  // reference.
  EXPECT_EQ(toBase.FitsIn(Instance(L"Base", base), true, CPUADDR_SIZE_64), CPlcVar::TC_INCOMPATIBLE);
}

// Reference checks take neither strictness nor address size: the pointed type has to match, the
// target string must not be longer than the source string, and the bounds must agree.
TEST(VarReferences, PointedTypesLengthsAndDimensions) {
  const CPlcVar toInt = Var(L"INT^");
  EXPECT_EQ(toInt.CheckRefereceAssignment(Var(L"DINT^")), CPlcVar::TC_INCOMPATIBLE);
  EXPECT_EQ(toInt.CheckRefereceAssignment(Var(L"INT")), CPlcVar::TC_INCOMPATIBLE);
  EXPECT_EQ(Var(L"STRING^[80]").CheckRefereceAssignment(Var(L"STRING^[10]")), CPlcVar::TC_REFERENCE_SHORT_STRING);
  CPlcVar unsized = Var(L"STRING^[10]");
  // A length of 0 means that none is known, and the length check is then skipped. The type text
  // has set 10 before, so it is overwritten here.
  unsized.GetType().SetStrLen(0);
  EXPECT_EQ(Var(L"STRING^[80]").CheckRefereceAssignment(unsized), CPlcVar::TC_OK);
  CPlcVar array = Var(L"INT^");
  SetBounds(array, 0, 3);
  EXPECT_EQ(toInt.CheckRefereceAssignment(array), CPlcVar::TC_DIMENSIONS);
  // A reference into a pointer is otherwise incompatible; the dimension code shows that the bounds
  // are compared before that.
  EXPECT_EQ(Var(L"@INT").CheckPointerAssignment(array, false, CPUADDR_SIZE_64), CPlcVar::TC_DIMENSIONS);
}

// An accumulator has a type of its own besides the object it was loaded from. The check goes
// through the loaded object first and compares the accumulator's type at the end, so the two have
// to agree.
TEST(VarReferences, LastStepComparesWithTheAccumulatorItself) {
  CPlcVar loadedFrom = Var(L"INT^");
  CPlcAccumulator accumulator;
  accumulator.SetSourceObject(&loadedFrom);
  accumulator.GetType().SetType(L"INT^");
  const CPlcVar target = Var(L"INT^");
  EXPECT_EQ(target.CheckRefereceAssignment(accumulator), CPlcVar::TC_OK);

  // The loaded variable passes every earlier step, the accumulator's own type
  // does not match: an internal error.
  accumulator.GetType().SetType(L"INT");
  // Set up only now, so the count covers the second check alone.
  ProgramErrorCapture capture;
  EXPECT_EQ(target.CheckRefereceAssignment(accumulator), CPlcVar::TC_INCOMPATIBLE);
  EXPECT_EQ(capture.Count(), 1u);
}

// At least one side has to be a pointer. A caller that breaks this gets a reported error and
// TC_INCOMPATIBLE, not a comparison of INT with DINT.
TEST(VarPointers, CheckWithoutAnyPointerIsAnInternalError) {
  ProgramErrorCapture capture;
  EXPECT_EQ(Var(L"INT").CheckPointerAssignment(Var(L"DINT"), false, CPUADDR_SIZE_64), CPlcVar::TC_INCOMPATIBLE);
  EXPECT_EQ(capture.Count(), 1u);
}

// ---------------------------------------------------------------------------
// NULL

TEST(VarNull, TheConstantIntoPointersAndReferences) {
  const std::unique_ptr<CPlcVar> null = NullConstant();
  ASSERT_NE(null, nullptr);
  EXPECT_TRUE(null->IsNullConst());
  // Either spelling is recognised, so the name is compared without regard to case.
  EXPECT_TRUE(NullConstant(L"NULL")->IsNullConst());
  // NULL passes for each strictness and address size, unlike the integers above, which depend on
  // both.
  for (bool strict : {true, false}) {
    for (CPUADDR_SIZE size : {CPUADDR_SIZE_32, CPUADDR_SIZE_64}) {
      EXPECT_EQ(Var(L"@INT").FitsIn(*null, strict, size), CPlcVar::TC_OK);
      EXPECT_EQ(Var(L"@Point").FitsIn(*null, strict, size), CPlcVar::TC_OK);
      EXPECT_EQ(Var(L"INT^").FitsIn(*null, strict, size), CPlcVar::TC_OK);
      EXPECT_EQ(Var(L"STRING^[20]").FitsIn(*null, strict, size), CPlcVar::TC_OK);
    }
  }
}

// Three conditions must hold together: the constant attribute, a reference type and the name NULL.
// Each case breaks just one of them.
TEST(VarNull, NeedsConstantReferenceNamedNull) {
  CPlcVar notConstant = Var(L"INT^");
  notConstant.SetName(L"NULL");
  EXPECT_FALSE(notConstant.IsNullConst());
  // The temporary unique_ptr is destroyed at the end of this statement, so the constant is copied
  // out of it.
  CPlcVar otherName = *NullConstant();
  otherName.SetName(L"NIL");
  EXPECT_FALSE(otherName.IsNullConst());
  CPlcVar otherType = *NullConstant();
  otherType.GetType().SetType(L"DWORD");
  // Names it explicitly, so that the type is the only condition left unmet.
  otherType.SetName(L"NULL");
  EXPECT_FALSE(otherType.IsNullConst());
  EXPECT_EQ(Var(L"@INT").FitsIn(otherType, true, CPUADDR_SIZE_32), CPlcVar::TC_OK);  // a DWORD, not NULL
  // Once it is no longer NULL, the ordinary width rule applies: a DWORD matches an address of 32
  // bits but not one of 64.
  EXPECT_EQ(Var(L"@INT").FitsIn(otherType, true, CPUADDR_SIZE_64), CPlcVar::TC_INCOMPATIBLE);
}

// The source object can be the constant itself or an operand that refers to it, and both routes
// must lead to the same answer.
TEST(VarNull, AccumulatorLoadedFromTheConstant) {
  const std::unique_ptr<CPlcVar> null = NullConstant();
  CPlcAccumulator direct;
  // Setting the source object does not stand in for the type, so the type is copied separately, as
  // loading the value would leave it.
  direct.GetType() = null->GetType();
  direct.SetSourceObject(null.get());
  CPlcOprRef operand;
  operand.SetRefVar(null.get());
  CPlcAccumulator throughOperand;
  throughOperand.GetType() = null->GetType();
  throughOperand.SetSourceObject(&operand);

  for (const CPlcAccumulator* accumulator : {&direct, &throughOperand}) {
    EXPECT_TRUE(accumulator->IsNullConst());
    EXPECT_EQ(Var(L"@INT").FitsIn(*accumulator, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
    EXPECT_EQ(Var(L"INT^").FitsIn(*accumulator, true, CPUADDR_SIZE_64), CPlcVar::TC_OK);
  }

  // Loaded from something else, or from nothing.
  CPlcVar pointer = Var(L"@DINT");
  // Source and type are changed together to keep the accumulator consistent. As it is not NULL
  // now, the strict pointer rule applies and @DINT does not go into @INT.
  direct.SetSourceObject(&pointer);
  direct.GetType().SetType(L"@DINT");
  EXPECT_FALSE(direct.IsNullConst());
  EXPECT_EQ(Var(L"@INT").FitsIn(direct, true, CPUADDR_SIZE_64), CPlcVar::TC_INCOMPATIBLE);
  // The accumulator keeps pointing at the operand, so emptying the operand is enough. Having no
  // variable is a valid state: the answer is false and no error is expected.
  operand.SetRefVar(nullptr);
  EXPECT_FALSE(throughOperand.IsNullConst());
  direct.SetSourceObject(nullptr);
  EXPECT_FALSE(direct.IsNullConst());
}

// An accumulator is loaded from a variable or an operand, not from another accumulator.
// IsNullConst does not follow such a chain: it reports an error and answers false.
TEST(VarNull, AccumulatorLoadedFromAnAccumulatorIsAnInternalError) {
  CPlcAccumulator inner;
  CPlcAccumulator outer;
  outer.SetSourceObject(&inner);
  ProgramErrorCapture capture;
  EXPECT_FALSE(outer.IsNullConst());
  EXPECT_EQ(capture.Count(), 1u);
  CPlcOprRef operand;
  // The same state reached through an operand is caught too; the capture keeps counting, hence 2.
  operand.SetRefVar(&inner);
  outer.SetSourceObject(&operand);
  EXPECT_FALSE(outer.IsNullConst());
  EXPECT_EQ(capture.Count(), 2u);
}

// ---------------------------------------------------------------------------
// Operand type of an operation

TEST(VarDetermineMaxType, OperandWhoseTypeTheOperationTakes) {
  CPlcVar i = Var(L"INT");
  CPlcVar d = Var(L"DINT");
  CPlcVar r = Var(L"REAL");
  CPlcVar u = Var(L"USINT");
  CPlcVar s = Var(L"SINT");
  CPlcVar plus5 = Constant(L"SINT", 5);
  CPlcVar minus5 = Constant(L"SINT", -5);
  CPlcVar c1 = Constant(L"INT", 1);
  CPlcVar c2 = Constant(L"INT", 2);
  // 5 fits into SINT, whose largest value is 127, and 200 does not. That alone decides whether the
  // SINT variable or the constant wins below.
  CPlcVar usint5 = Constant(L"USINT", 5);
  CPlcVar usint200 = Constant(L"USINT", 200);

  // A missing operand leaves the other one as the answer, and two missing ones give null.
  EXPECT_EQ(CPlcVar::DetermineMaxType(nullptr, &i, CPUADDR_SIZE_64), &i);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&i, nullptr, CPUADDR_SIZE_64), &i);
  EXPECT_EQ(CPlcVar::DetermineMaxType(nullptr, nullptr, CPUADDR_SIZE_64), nullptr);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&i, &d, CPUADDR_SIZE_64), &d);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&d, &i, CPUADDR_SIZE_64), &d);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&d, &r, CPUADDR_SIZE_64), &r);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&r, &d, CPUADDR_SIZE_64), &r);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&u, &plus5, CPUADDR_SIZE_64), &u);
  // -5 does not fit into USINT, yet the variable wins here too, as USINT ranks above SINT;
  // usint200 beats the SINT variable below for the same reason.
  EXPECT_EQ(CPlcVar::DetermineMaxType(&u, &minus5, CPUADDR_SIZE_64), &u);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&minus5, &u, CPUADDR_SIZE_64), &u);
  // A fitting constant gives way to the variable even with the smaller code.
  EXPECT_EQ(CPlcVar::DetermineMaxType(&s, &usint5, CPUADDR_SIZE_64), &s);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&usint5, &s, CPUADDR_SIZE_64), &s);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&s, &usint200, CPUADDR_SIZE_64), &usint200);
  // The same code: the first, unless only it is a constant.
  EXPECT_EQ(CPlcVar::DetermineMaxType(&c1, &c2, CPUADDR_SIZE_64), &c1);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&c1, &i, CPUADDR_SIZE_64), &i);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&i, &c1, CPUADDR_SIZE_64), &i);
  // Widths of pointers follow the address size.
  CPlcVar pointer = Var(L"@INT");
  CPlcVar dword = Var(L"DWORD");
  CPlcVar lreal = Var(L"LREAL");
  // At equal width the pointer wins, whichever position it has: 32 bits against a DWORD, 64
  // against an LREAL.
  EXPECT_EQ(CPlcVar::DetermineMaxType(&pointer, &dword, CPUADDR_SIZE_32), &pointer);
  EXPECT_EQ(CPlcVar::DetermineMaxType(&lreal, &pointer, CPUADDR_SIZE_64), &pointer);
}

struct WidthCase {
  const wchar_t* type;
  int bits;
  TYVAR expected;
};

// The type stays in its family and takes the member of the given width, wider or narrower: BYTE at
// 64 gives LWORD, LINT at 16 gives INT. A family without so small a member gives its smallest, so
// REAL at 8 stays REAL. BOOL, pointers and references ignore the width, which is why they accept
// even 24.
TEST(VarExtendedType, FamilyAtWidth) {
  const WidthCase cases[] = {
      {L"INT", 32, TYVAR_DINT},    {L"WORD", 32, TYVAR_DWORD},   {L"TOD", 32, TYVAR_TOD},
      {L"BOOL", 32, TYVAR_BOOL},   {L"UINT", 32, TYVAR_UDINT},   {L"LREAL", 32, TYVAR_REAL},
      {L"LTIME", 32, TYVAR_TIME},  {L"LDATE", 32, TYVAR_DATE},   {L"LDT", 32, TYVAR_DT},
      {L"SINT", 64, TYVAR_LINT},   {L"USINT", 64, TYVAR_ULINT},  {L"BYTE", 64, TYVAR_LWORD},
      {L"REAL", 64, TYVAR_LREAL},  {L"TIME", 64, TYVAR_LTIME},   {L"DATE", 64, TYVAR_LDATE},
      {L"DT", 64, TYVAR_LDT},      {L"TOD", 64, TYVAR_LTOD},     {L"DINT", 8, TYVAR_SINT},
      {L"UDINT", 8, TYVAR_USINT},  {L"DWORD", 8, TYVAR_BYTE},    {L"REAL", 8, TYVAR_REAL},
      {L"TIME", 16, TYVAR_TIME},   {L"LINT", 16, TYVAR_INT},     {L"ULINT", 16, TYVAR_UINT},
      {L"LWORD", 16, TYVAR_WORD},  {L"@INT", 8, TYVAR_POINTER},  {L"INT^", 64, TYVAR_REFERENCE},
      {L"BOOL", 24, TYVAR_BOOL},   {L"@INT", 24, TYVAR_POINTER},
  };
  // No row may report an error, not even those at 24 bits.
  ProgramErrorCapture capture;
  for (const WidthCase& c : cases)
    EXPECT_EQ(Var(c.type).GetExtendedTypeAtBits(c.bits), c.expected) << c.type << " at " << c.bits;
  EXPECT_EQ(capture.Count(), 0u);
}

TEST(VarExtendedType, OtherWidthIsAnInternalError) {
  ProgramErrorCapture capture;
  // 24 is no width of the integer family, so unlike BOOL or a pointer at 24 in the table above,
  // INT has no answer and yields TYVAR_UNDEF.
  EXPECT_EQ(Var(L"INT").GetExtendedTypeAtBits(24), TYVAR_UNDEF);
  EXPECT_EQ(capture.Count(), 1u);
  // 0 is refused in the same way and does not fall back to the smallest real type.
  EXPECT_EQ(Var(L"LREAL").GetExtendedTypeAtBits(0), TYVAR_UNDEF);
  EXPECT_EQ(capture.Count(), 2u);
}

}  // namespace
