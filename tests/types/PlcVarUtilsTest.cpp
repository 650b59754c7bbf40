// Flat views of structured data: leaves and offsets of structure variables,
// leaf values of initial values (also read from an init file) and the byte
// length of one value.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcStruct.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"
#include "types/PlcVarUtils.h"

namespace {

using utils::CPlcVarUtils;

// The offset is given by hand and counts from the start of the enclosing structure, so each test
// states its own layout and must keep offsets and data size consistent.
CPlcVar* NewMember(const wchar_t* name, const wchar_t* type, int offset) {
  CPlcVar* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->AccessAddr().SetOffset(offset);
  return var;
}

// Both bounds are inclusive: 0 and 1 describe two elements. Setting bounds for dim 1 as well turns
// the variable into a two-dimensional array.
void SetBounds(CPlcVar& v, int dim, int min, int max) {
  v.GetDims()[dim].SetMinIndex(min, false);
  v.GetDims()[dim].SetMaxIndex(max, false);
}

// A variable of a structure type, as the build leaves it: derived type code
// and the resolved structure as base object.
CPlcVar Instance(CPlcStruct* structure, const wchar_t* type) {
  // The structure is referenced, not copied: the tests later compare leaves with the addresses of
  // its own members. It must therefore outlive the returned variable. Passing nullptr gives a
  // variable with a derived type name that was never resolved.
  CPlcVar v;
  v.SetName(L"inst");
  v.GetType().SetType(type);
  v.SetBaseObject(structure);
  return v;
}

// Result of one or more flattenings. The vectors run in parallel, so offsets[i] belongs to
// leaves[i]. Names() serves the tests that do not keep pointers to the members they create.
struct Flat {
  std::vector<CPlcVar*> leaves;
  std::vector<int> offsets;
  std::vector<CString> Names() const {
    std::vector<CString> names;
    for (const CPlcVar* v : leaves) names.push_back(v->GetName().Get());
    return names;
  }
};

class Flatten : public ::testing::Test {
 protected:
  // The data size of 4 is the distance between two array elements, which the expected offsets
  // below depend on.
  void SetUp() override {
    // Pair: flag BOOL at 0, count INT at 2, size 4.
    pair.SetName(L"Pair");
    flag = NewMember(L"flag", L"BOOL", 0);
    count = NewMember(L"count", L"INT", 2);
    pair.AddVar(flag);
    pair.AddVar(count);
    pair.SetDataSize(4);
  }
  CPlcStruct pair;
  CPlcVar* flag = nullptr;
  CPlcVar* count = nullptr;
};

// A leaf is the member object of the structure itself, so flag and count turn up once per element
// with the same pointers. Only the offset tells the elements apart: 100 + 1 * 4 + 2 = 106 for the
// second count.
TEST_F(Flatten, ArrayOfStructuresGivesMembersPerElement) {
  CPlcVar array = Instance(&pair, L"Pair");
  SetBounds(array, 0, 0, 1);
  Flat flat;
  CPlcVarUtils::FlattenHierarchy(&array, flat.leaves, flat.offsets, 100, 1);
  EXPECT_EQ(flat.leaves, (std::vector<CPlcVar*>{flag, count, flag, count}));
  EXPECT_EQ(flat.offsets, (std::vector<int>{100, 102, 104, 106}));

  // The factor scales sizes and member offsets, not the start; the vectors
  // are appended to.
  CPlcVarUtils::FlattenHierarchy(&array, flat.leaves, flat.offsets, 8, 8);
  EXPECT_EQ(flat.leaves.size(), 8u);
  // The second call starts at 8 and multiplies by 8: flag and count of element 0 lie at 8 and 8 +
  // 2 * 8 = 24, those of element 1 at 8 + 4 * 8 = 40 and 40 + 16 = 56.
  EXPECT_EQ(flat.offsets, (std::vector<int>{100, 102, 104, 106, 8, 24, 40, 56}));
}

// An array of an elementary type stays one leaf: the ten INT elements are not expanded, and the
// leaf is the variable passed in, at the unchanged start offset. A string is likewise one leaf,
// not one per character.
TEST_F(Flatten, ElementaryVariablesAreLeaves) {
  CPlcVar scalar;
  scalar.GetType().SetType(L"INT");
  CPlcVar array;
  array.GetType().SetType(L"INT");
  SetBounds(array, 0, 0, 9);
  CPlcVar text;
  text.GetType().SetType(L"STRING[20]");
  Flat flat;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(&scalar, flat.leaves, flat.offsets, 7, 1);
  CPlcVarUtils::FlattenHierarchy(&array, flat.leaves, flat.offsets, 9, 1);
  CPlcVarUtils::FlattenHierarchy(&text, flat.leaves, flat.offsets, 11, 1);
  EXPECT_EQ(flat.leaves, (std::vector<CPlcVar*>{&scalar, &array, &text}));
  EXPECT_EQ(flat.offsets, (std::vector<int>{7, 9, 11}));
  EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(Flatten, NestedStructuresDepthFirst) {
  // Outer: head INT at 0, pairs ARRAY[0..1] OF Pair at 2, tail DINT at 10.
  CPlcStruct outer;
  outer.SetName(L"Outer");
  outer.AddVar(NewMember(L"head", L"INT", 0));
  // Two Pair elements of 4 bytes fill offsets 2 to 9, which puts tail at 10 and the end of the
  // structure at 14.
  CPlcVar* pairs = NewMember(L"pairs", L"Pair", 2);
  pairs->SetBaseObject(&pair);
  SetBounds(*pairs, 0, 0, 1);
  outer.AddVar(pairs);
  outer.AddVar(NewMember(L"tail", L"DINT", 10));
  outer.SetDataSize(14);

  CPlcVar two = Instance(&outer, L"Outer");
  // The lower bound is 1 on purpose: the first element must still start at offset 0, so positions
  // count from the lower bound and not from index zero.
  SetBounds(two, 0, 1, 2);
  Flat flat;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(&two, flat.leaves, flat.offsets, 0, 1);
  EXPECT_EQ(flat.Names(), (std::vector<CString>{L"head", L"flag", L"count", L"flag", L"count", L"tail", L"head",
                                                L"flag", L"count", L"flag", L"count", L"tail"}));
  // The second Outer starts at 14. Its pairs begin at 14 + 2 = 16, the second Pair at 16 + 4 = 20,
  // and tail lies at 14 + 10 = 24.
  EXPECT_EQ(flat.offsets, (std::vector<int>{0, 2, 4, 6, 8, 10, 14, 16, 18, 20, 22, 24}));
  EXPECT_EQ(capture.Count(), 0u);
}

// A null variable, a structure type without base object and a two-dimensional array of structures
// each report one error and leave both vectors untouched. The capture is shared, so the expected
// count grows from step to step.
TEST_F(Flatten, InconsistenciesAppendNothingOfThatVariable) {
  Flat flat;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(nullptr, flat.leaves, flat.offsets, 0, 1);
  EXPECT_EQ(capture.Count(), 1u);

  CPlcVar unresolved = Instance(nullptr, L"Pair");
  CPlcVarUtils::FlattenHierarchy(&unresolved, flat.leaves, flat.offsets, 0, 1);
  EXPECT_EQ(capture.Count(), 2u);

  CPlcVar matrix = Instance(&pair, L"Pair");
  SetBounds(matrix, 0, 0, 1);
  SetBounds(matrix, 1, 0, 1);
  CPlcVarUtils::FlattenHierarchy(&matrix, flat.leaves, flat.offsets, 0, 1);
  EXPECT_EQ(capture.Count(), 3u);
  EXPECT_TRUE(flat.leaves.empty());
  EXPECT_TRUE(flat.offsets.empty());
  // The records name the utility class as their source, which shows that the errors were raised
  // there and not in a helper type.
  for (const ProgramErrorRecord& r : capture.Records()) EXPECT_EQ(r.file, "PlcVarUtils");
}

// Unlike a two-dimensional variable at the top, such a member costs only its own leaves: one error
// is reported and the walk goes on with the next member.
TEST_F(Flatten, TwoDimensionalMemberIsSkipped) {
  CPlcStruct holder;
  holder.AddVar(NewMember(L"a", L"INT", 0));
  CPlcVar* matrix = NewMember(L"m", L"Pair", 2);
  matrix->SetBaseObject(&pair);
  SetBounds(*matrix, 0, 0, 1);
  SetBounds(*matrix, 1, 0, 1);
  holder.AddVar(matrix);
  // The 2 x 2 matrix of 4-byte pairs takes 16 bytes from offset 2, so the following member sits at
  // 18.
  holder.AddVar(NewMember(L"b", L"INT", 18));
  holder.SetDataSize(20);
  CPlcVar v = Instance(&holder, L"Holder");
  Flat flat;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(&v, flat.leaves, flat.offsets, 0, 1);
  EXPECT_EQ(flat.Names(), (std::vector<CString>{L"a", L"b"}));
  EXPECT_EQ(capture.Count(), 1u);
}

// This inconsistency is handled more strictly than a two-dimensional member. The leaf found before
// it stays, but neither the later member nor the other two array elements are visited, hence a
// single error rather than three.
TEST_F(Flatten, MemberThatIsNoVariableEndsTheOperation) {
  CPlcStruct broken;
  broken.AddVar(NewMember(L"first", L"BOOL", 0));
  // The element goes straight into the list because AddVar is used for variables, and this entry
  // must be a plain type definition.
  broken.AccessElemementsList().AddTail(new CPlcTypeDef());
  broken.AddVar(NewMember(L"last", L"BOOL", 1));
  broken.SetDataSize(2);
  CPlcVar v = Instance(&broken, L"Broken");
  SetBounds(v, 0, 0, 2);
  Flat flat;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(&v, flat.leaves, flat.offsets, 0, 1);
  EXPECT_EQ(flat.Names(), (std::vector<CString>{L"first"}));
  EXPECT_EQ(capture.Count(), 1u);
}

// Without a check for re-entry the recursion would not end. Meeting a structure that is still
// being walked reports one error and stops the whole operation, keeping the leaves collected so
// far.
TEST_F(Flatten, StructureContainingItselfIsNotEnteredAgain) {
  // Node: value INT at 0, next Node at 2 (directly), and a pair of
  // structures that contain each other.
  CPlcStruct node;
  node.AddVar(NewMember(L"value", L"INT", 0));
  CPlcVar* next = NewMember(L"next", L"Node", 2);
  next->SetBaseObject(&node);
  node.AddVar(next);
  node.AddVar(NewMember(L"after", L"INT", 4));
  node.SetDataSize(6);
  CPlcVar list = Instance(&node, L"Node");
  SetBounds(list, 0, 0, 3);
  Flat flat;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(&list, flat.leaves, flat.offsets, 0, 1);
  // Only the first of four elements gets as far as value. The member after the cycle and the
  // remaining three elements are missing, so the stop reaches through the array loop too.
  EXPECT_EQ(flat.Names(), (std::vector<CString>{L"value"}));
  EXPECT_EQ(capture.Count(), 1u);

  CPlcStruct a;
  CPlcStruct b;
  CPlcVar* toB = NewMember(L"b", L"B", 0);
  toB->SetBaseObject(&b);
  a.AddVar(toB);
  CPlcVar* toA = NewMember(L"a", L"A", 0);
  toA->SetBaseObject(&a);
  // This leaf precedes the member that closes the cycle, so the test can see that the walk entered
  // the second structure before it stopped.
  b.AddVar(NewMember(L"x", L"BOOL", 0));
  b.AddVar(toA);
  CPlcVar start = Instance(&a, L"A");
  Flat cycle;
  CPlcVarUtils::FlattenHierarchy(&start, cycle.leaves, cycle.offsets, 0, 1);
  EXPECT_EQ(cycle.Names(), (std::vector<CString>{L"x"}));
  EXPECT_EQ(capture.Count(), 2u);

  // The same structure twice side by side is no cycle.
  CPlcStruct twice;
  // The check has to cover the structures open on the current path, not those seen earlier. Pair
  // is finished when p1 is done, so p2 may enter it again and yields 4 + 0 and 4 + 2.
  CPlcVar* p1 = NewMember(L"p1", L"Pair", 0);
  p1->SetBaseObject(&pair);
  CPlcVar* p2 = NewMember(L"p2", L"Pair", 4);
  p2->SetBaseObject(&pair);
  twice.AddVar(p1);
  twice.AddVar(p2);
  CPlcVar both = Instance(&twice, L"Twice");
  Flat sideBySide;
  CPlcVarUtils::FlattenHierarchy(&both, sideBySide.leaves, sideBySide.offsets, 0, 1);
  EXPECT_EQ(sideBySide.offsets, (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(capture.Count(), 2u);
}

// ---------------------------------------------------------------------------
// Initial values

std::vector<__int64> Numbers(const std::vector<CPlcInitValue*>& values) {
  std::vector<__int64> out;
  for (const CPlcInitValue* v : values) out.push_back(static_cast<__int64>(v->Value()));
  return out;
}

// The result holds pointers into the initial value, not copies. 2(1) gives the same pointer twice,
// so a change through one entry would show in the other, and init must outlive the vector.
TEST(FlattenInit, RepeatCountsRepeatTheSameValueObject) {
  CPlcInit init;
  init.SetInitString(L"[2(1), 3]");
  std::vector<CPlcInitValue*> values;
  CPlcVarUtils::FlattenHierarchy(&init, values);
  ASSERT_EQ(Numbers(values), (std::vector<__int64>{1, 1, 3}));
  EXPECT_EQ(values[0], values[1]);
  EXPECT_NE(values[1], values[2]);
  EXPECT_EQ(values[0], &init[0].GetAt(0));
}

// A nested initial value is expanded where it stands: [7, 2(8)] becomes 7, 8, 8 between the outer
// 1 and 9, with its own repeat count applied.
TEST(FlattenInit, NestedValuesInTheirPlace) {
  CPlcInit inner;
  inner.SetInitString(L"[7, 2(8)]");
  CPlcInitValue nested;
  nested.SetSubInit(inner);
  CPlcInit init;
  init.SetScalarValue(CPLCNumericValue(static_cast<__int64>(1)), 0);
  init.SetScalarValue(nested, 1);
  init.SetScalarValue(CPLCNumericValue(static_cast<__int64>(9)), 2);
  std::vector<CPlcInitValue*> values;
  CPlcVarUtils::FlattenHierarchy(&init, values);
  EXPECT_EQ(Numbers(values), (std::vector<__int64>{1, 7, 8, 8, 9}));
}

// N has no number, so the amount of entries is unknown and the positions after it would be too.
// The value 1 remains, while 2 and 3 are dropped.
TEST(FlattenInit, UnresolvedRepeatCountEndsTheOperation) {
  CPlcInit init;
  init.SetInitString(L"[1, N(2), 3]");
  std::vector<CPlcInitValue*> values;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(&init, values);
  EXPECT_EQ(Numbers(values), (std::vector<__int64>{1}));
  EXPECT_EQ(capture.Count(), 1u);
  // A null initial value adds an error but does not clear what the vector already holds.
  CPlcVarUtils::FlattenHierarchy(static_cast<const CPlcInit*>(nullptr), values);
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(values.size(), 1u);
}

class FlattenInitFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the files of parallel test runs apart.
    path_ = ::testing::TempDir() + "varutils_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  }
  void TearDown() override { std::remove(path_.c_str()); }
  void Write(const std::vector<unsigned char>& bytes) {
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. The stream
    // closes on return, so the file is complete before a test loads it.
    std::ofstream f(path_, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  CInitFileInfo Info(int offset) { return CInitFileInfo(CString(path_.c_str()).GetString(), offset); }
  std::string path_;
};

// Values from a file have no repeat counts to share an object, so three elements give three
// distinct pointers.
TEST_F(FlattenInitFile, EveryElementIsAValueOfItsOwn) {
  Write({0x01, 0x00, 0x34, 0x12, 0x00, 0x80});
  CPlcInit init;
  CInitFileInfo info = Info(0);
  // The 16 is the element size in bits: six bytes give three little-endian values. The last, 00
  // 80, must come out as 0x8000 and not as a negative number.
  ASSERT_TRUE(init.LoadInitFile(info, 16));
  std::vector<CPlcInitValue*> values;
  CPlcVarUtils::FlattenHierarchy(&init, values);
  ASSERT_EQ(Numbers(values), (std::vector<__int64>{1, 0x1234, 0x8000}));
  EXPECT_NE(values[0], values[1]);
  EXPECT_NE(values[1], values[2]);

  // Reading elements one by one does not disturb the collected values, and a
  // second flattening hands out the same objects.
  EXPECT_EQ(static_cast<__int64>(init[0].Get().Value()), 1);
  std::vector<CPlcInitValue*> again;
  CPlcVarUtils::FlattenHierarchy(&init, again);
  EXPECT_EQ(again, values);
  EXPECT_EQ(Numbers(values), (std::vector<__int64>{1, 0x1234, 0x8000}));

  // A copy has objects of its own.
  CPlcInit copy(init);
  std::vector<CPlcInitValue*> copied;
  CPlcVarUtils::FlattenHierarchy(&copy, copied);
  EXPECT_EQ(Numbers(copied), Numbers(values));
  EXPECT_NE(copied[0], values[0]);
}

// Six bytes would divide evenly into two 24-bit elements, so it is the width itself that is
// refused. Loading still succeeds; the error comes with flattening.
TEST_F(FlattenInitFile, UnsupportedElementSizeIsAnInternalError) {
  Write({1, 2, 3, 4, 5, 6});
  CPlcInit init;
  CInitFileInfo info = Info(0);
  ASSERT_TRUE(init.LoadInitFile(info, 24));
  std::vector<CPlcInitValue*> values;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(&init, values);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(capture.Count(), 1u);
}

// No elements is a valid result, distinct from the unsupported size above: the vector is empty in
// both cases, but here no error is reported.
TEST_F(FlattenInitFile, EmptyFileGivesNothing) {
  Write({});
  CPlcInit init;
  CInitFileInfo info = Info(0);
  ASSERT_TRUE(init.LoadInitFile(info, 32));
  std::vector<CPlcInitValue*> values;
  ProgramErrorCapture capture;
  CPlcVarUtils::FlattenHierarchy(&init, values);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(capture.Count(), 0u);
}

// ---------------------------------------------------------------------------
// Byte length

TEST(ComputeByteLength, OneValueOfTheType) {
  // Strings count their terminator: 80 + 1 = 81 bytes, and (10 + 1) * 2 = 22 for WSTRING. The size
  // of @INT follows the CPU address width, while LREAL and LTOD stay at 8 bytes even with 32-bit
  // addresses. An empty type name gives 0 without an error.
  struct Case {
    const wchar_t* type;
    CPUADDR_SIZE size;
    int bytes;
  } cases[] = {
      {L"STRING[80]", CPUADDR_SIZE_64, 81}, {L"WSTRING[10]", CPUADDR_SIZE_64, 22}, {L"LREAL", CPUADDR_SIZE_32, 8},
      {L"@INT", CPUADDR_SIZE_64, 8},        {L"@INT", CPUADDR_SIZE_32, 4},         {L"INT^", CPUADDR_SIZE_64, 8},
      {L"BOOL", CPUADDR_SIZE_64, 1},        {L"TIME", CPUADDR_SIZE_64, 4},         {L"LTOD", CPUADDR_SIZE_32, 8},
      {L"", CPUADDR_SIZE_64, 0},
  };
  ProgramErrorCapture capture;
  for (const Case& c : cases) {
    CPlcVar v;
    v.GetType().SetType(c.type);
    // Array dimensions do not count.
    SetBounds(v, 0, 0, 9);
    EXPECT_EQ(CPlcVarUtils::ComputeByteLength(&v, c.size), c.bytes) << c.type;
  }
  EXPECT_EQ(capture.Count(), 0u);
}

// A length of 0 alone does not tell an error from an empty type, so the error count is checked as
// well. A derived type has no length here, as the function does not look up structures.
TEST(ComputeByteLength, DerivedUndefinedAndNullAreInternalErrors) {
  CPlcVar derived;
  derived.GetType().SetType(L"Pair");
  CPlcVar undefined;
  undefined.GetType().SetType(TYVAR_UNDEF, TYVAR_NONE, 0);
  ProgramErrorCapture capture;
  EXPECT_EQ(CPlcVarUtils::ComputeByteLength(&derived, CPUADDR_SIZE_64), 0);
  EXPECT_EQ(CPlcVarUtils::ComputeByteLength(&undefined, CPUADDR_SIZE_64), 0);
  EXPECT_EQ(CPlcVarUtils::ComputeByteLength(nullptr, CPUADDR_SIZE_64), 0);
  EXPECT_EQ(capture.Count(), 3u);
}

}  // namespace
