/*
 * Checks an initial value as a whole: the text and the element list it holds, and how each is
 * rebuilt from the other. A change on one side raises a flag, and reading the other side brings it
 * up to date and clears the flag. An element can stand for several equal values, so the position
 * of an element and the index of a single value are different things here. The fixture further
 * down writes binary files and loads them as the value's data, which then replaces text and
 * elements as the source of what is read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"

namespace {

CPlcInitValue Num(int n) { return CPlcInitValue(CPLCNumericValue(n)); }

// Each number gets an element of its own with count 1, even when neighbours are equal, and the
// result still has its values marked as changed.
CPlcInit FromValues(const std::vector<int>& values) {
  CPlcInit init;
  for (std::size_t i = 0; i < values.size(); ++i) init.SetScalarValue(CPLCNumericValue(values[i]), static_cast<int>(i));
  return init;
}

// Scalar(Num(0), 4) is one element that stands for four zeros.
CPlcInitElement Scalar(const CPlcInitValue& v, unsigned count = 1) {
  CPlcInitElement e;
  e.Set(v);
  e.SetMultiplicity(CPlcInitMultiplicity(count));
  return e;
}

// The names come from the pairs, so the values themselves can be passed unnamed.
CPlcInitElement Struct(std::initializer_list<std::pair<const wchar_t*, CPlcInitValue>> members) {
  CPlcInitElement e;
  for (const auto& m : members) e.SetAt(CPlcIdent(m.first), m.second);
  return e;
}

// Every single value of the initial value, in order, as dump text.
std::vector<std::wstring> Expanded(const CPlcInit& init) {
  std::vector<std::wstring> out;
  for (const CPlcInitElement& e : init.GetInitElements()) {
    CString text;
    e.Dump(text, 0);
    // Writing each value out count times makes two lists comparable however their elements are
    // split.
    for (unsigned k = 0; k < e.GetMultiplicity().GetNumericValue(); ++k) out.push_back(text.str());
  }
  return out;
}

}  // namespace

TEST(PlcInitTest, ConstructionIsEmpty) {
  CPlcInit init;
  EXPECT_TRUE(init.IsEmpty());
  EXPECT_TRUE(init.IsZero());
  EXPECT_EQ(init.GetCount(), 0);
  EXPECT_EQ(init.GetNumElems(), 0);
  EXPECT_TRUE(init.GetInitString().IsEmpty());
  EXPECT_FALSE(init.HasInitFile());
  EXPECT_EQ(init[0].GetCount(), 0);
  // Reading past the end hands out one shared empty element, so the reference is valid even when
  // there are no elements.
  EXPECT_EQ(&init[0], &CPlcInitElement::EmptyElement());
}

TEST(PlcInitTest, RunCompressionTexts) {
  struct Case {
    std::vector<int> values;
    const wchar_t* text;
  };
  // Equal neighbours are written as count(value) from three on, while two stay apart.
  // 0,0,0,0,5,5,7 thus becomes 4(0),5,5,7.
  const Case cases[] = {
      {{5}, L"5"},
      {{1, 1, 1}, L"3(1)"},
      {{1, 1}, L"1,1"},
      {{0, 0, 0, 0, 5, 5, 7}, L"4(0),5,5,7"},
      {{1, 2, 2, 2, 2, 3}, L"1,4(2),3"},
      {{-3, -3, -3}, L"3(-3)"},
  };
  for (const Case& c : cases) {
    CPlcInit init = FromValues(c.values);
    EXPECT_TRUE(init.AreValuesChanged());
    EXPECT_EQ(init.GetInitString(), c.text);
    EXPECT_FALSE(init.AreValuesChanged());
    // Only the text is compressed. The fourth case still has seven elements after its text was
    // built.
    EXPECT_EQ(init.GetCount(), static_cast<int>(c.values.size()));
  }
}

TEST(PlcInitTest, SetScalarValueBeyondTheEndWritesOnlyDefinedValues) {
  CPlcInit init;
  // Writing at index 3 fills 0 to 2 with undefined elements, which makes four. The fillers have no
  // text, so the string is just 5 and does not show at which index it stands.
  init.SetScalarValue(CPLCNumericValue(5), 3);
  EXPECT_EQ(init.GetCount(), 4);
  EXPECT_EQ(init[0].Get().Type(), INITK_UNDEF);
  EXPECT_EQ(init.GetInitString(), L"5");

  CPlcInit real;
  // The real 2.0 keeps its fraction in the text, and names and expressions are written without the
  // quotes a string gets.
  real.SetScalarValue(CPLCNumericValue(2.0), 0);
  real.SetScalarValue(CPlcInitValue(L"MAX", INITK_SYM), 1);
  real.SetInitValue(CPlcInitValue(L"N*2", INITK_ARITH), 2);
  EXPECT_EQ(real.GetInitString(), L"2.0,MAX,N*2");
  EXPECT_TRUE(real.HasSymbolicInit());
  EXPECT_FALSE(FromValues({1, 2}).HasSymbolicInit());

  CPlcInit sized;
  sized.SetNumElems(3);
  EXPECT_EQ(sized.GetCount(), 3);
  EXPECT_TRUE(sized.AreValuesChanged());
  EXPECT_TRUE(sized.IsZero());
}

TEST(PlcInitTest, RegeneratedTextKeepsEveryValue) {
  // The same value sequence gives the same text however it is split into elements.
  CPlcInit compressed;
  // A list assigned through this reference goes past the setters. The two fives share an element
  // but are still written as 5,5, because the length of the run decides the form, not how it is
  // stored.
  compressed.GetInitElements() = {Scalar(Num(0), 4), Scalar(Num(5), 2), Scalar(Num(7))};
  compressed.SetNumElems(3);  // marks the values changed
  EXPECT_EQ(compressed.GetInitString(), L"4(0),5,5,7");

  // Symbolic counts, strings, structures and nested initialisers.
  CPlcInit mixed;
  CPlcInitElement sym = Scalar(Num(0));
  sym.SetMultiplicity(CPlcInitMultiplicity(L"N"));
  CPlcInit arr = FromValues({1, 2});
  CPlcInitValue sub;
  sub.SetSubInit(arr);
  mixed.GetInitElements() = {sym, Scalar(CPlcInitValue(L"It$'s", INITK_STR)),
                             Struct({{L"a", Num(1)}, {L"b", CPlcInitValue(L"x", INITK_STR)}, {L"c", sub}})};
  mixed.SetNumElems(3);
  // The symbolic count is written by name, since its length is not known. Nested arrays get square
  // brackets and structures get round ones, and the $' in the string goes out as it was stored.
  EXPECT_EQ(mixed.GetInitString(), L"N(0),'It$'s',(a := 1, b := 'x', c := [1,2])");
}

TEST(PlcInitTest, MergeAndCompressThenReadKeepsEveryValue) {
  CPlcInit init = FromValues({0, 0, 0, 5, 5, 7});
  EXPECT_EQ(init.GetInitString(), L"3(0),5,5,7");
  const std::vector<std::wstring> before = Expanded(init);
  // Six elements become three: 0 three times, 5 twice, 7 once. Elements are joined from two equal
  // neighbours on, whereas the text needs three, so the text stays the same.
  init.CompressInitElements();
  EXPECT_EQ(init.GetCount(), 3);
  EXPECT_EQ(init[1].GetMultiplicity().GetNumericValue(), 2u);
  EXPECT_TRUE(init.AreValuesChanged());
  EXPECT_EQ(init.GetInitString(), L"3(0),5,5,7");
  EXPECT_EQ(Expanded(init), before);

  // Merge: own values first, the other's beyond them; equal neighbours share one element.
  CPlcInit a = FromValues({1, 1});
  CPlcInit b = FromValues({9, 9, 1, 1, 2});
  // Building the text clears the flag, so the flag checked after the merge was raised by Merge.
  a.GetInitString();
  // a owns the single indices 0 and 1, so the two nines of b are ignored and only its 1, 1, 2 from
  // index 2 on are taken. The four ones then form one element, which leaves two elements for five
  // values.
  a.Merge(b);
  EXPECT_TRUE(a.AreValuesChanged());
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a[0].GetMultiplicity().GetNumericValue(), 4u);
  EXPECT_EQ(a.GetInitString(), L"4(1),2");
  EXPECT_EQ(a.GetSingleInitElementsNumber(), 5);

  // Merging into compressed elements walks both sides by single index.
  CPlcInit c;
  c.GetInitElements() = {Scalar(Num(3), 2), Scalar(Num(4), 1)};
  CPlcInit d;
  d.GetInitElements() = {Scalar(Num(0), 5)};
  // c has two elements but three single values, so d adds 5-3 = 2 zeros. Going by the number of
  // elements would add three.
  c.Merge(d);
  EXPECT_EQ(c.GetInitString(), L"3,3,4,0,0");
}

TEST(PlcInitTest, MergeStructureElements) {
  CPlcInit mine, theirs;
  mine.GetInitElements() = {Struct({{L"a", Num(1)}})};
  theirs.GetInitElements() = {Struct({{L"a", Num(2)}, {L"b", Num(3)}})};
  // Structures at the same index merge member by member: a exists on both sides and keeps 1, b is
  // missing here and is taken over with 3.
  mine.Merge(theirs);
  ASSERT_EQ(mine.GetCount(), 1);
  EXPECT_EQ(static_cast<int>(mine[0].GetAt(L"a").Value()), 1);
  EXPECT_EQ(static_cast<int>(mine[0].GetAt(L"b").Value()), 3);
  EXPECT_EQ(mine.GetInitString(), L"(a := 1, b := 3)");
}

TEST(PlcInitTest, FlagStateMachine) {
  CPlcInit init;
  init.SetInitString(L"5");
  EXPECT_TRUE(init.IsStringChanged());
  EXPECT_FALSE(init.AreValuesChanged());
  EXPECT_FALSE(init.IsEmpty());

  // The same text again does not set the flag again.
  CPlcInit same = FromValues({5});
  EXPECT_EQ(same.GetInitString(), L"5");
  same.SetInitString(L"5");
  EXPECT_FALSE(same.IsStringChanged());
  same.SetInitString(L"6");
  EXPECT_TRUE(same.IsStringChanged());

  // A setter while the text is pending is an internal error; the flags never end up both set.
  {
    ProgramErrorCapture cap;
    CPlcInit pending;
    pending.SetInitString(L"");
    pending.SetInitString(L"x");
    // The later call wins: afterwards only the values count as changed.
    pending.SetScalarValue(CPLCNumericValue(1), 0);
    EXPECT_GE(cap.Count(), 1u);
    EXPECT_FALSE(pending.IsStringChanged() && pending.AreValuesChanged());
    EXPECT_TRUE(pending.AreValuesChanged());
  }
  {
    ProgramErrorCapture cap;
    CPlcInit pending = FromValues({1});
    // The opposite order is reported too, because the value 1 has not yet been written to the text
    // when the new text arrives.
    pending.SetInitString(L"2");
    EXPECT_EQ(cap.Count(), 1u);
    EXPECT_FALSE(pending.IsStringChanged() && pending.AreValuesChanged());
  }

  // An empty text clears the elements.
  CPlcInit cleared = FromValues({1, 2});
  // Reading the text settles the pending values; without this, setting a new text would be
  // reported as in the block above.
  cleared.GetInitString();
  cleared.SetInitString(L"");
  EXPECT_EQ(cleared.UpdateValues(), 0);
  EXPECT_EQ(cleared.GetCount(), 0);
  EXPECT_FALSE(cleared.IsStringChanged());

  // Empty() clears both flags and all data.
  CPlcInit e = FromValues({1});
  e.Empty();
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_FALSE(e.AreValuesChanged());
  EXPECT_TRUE(e.GetInitString().IsEmpty());
}

TEST(PlcInitTest, ToStringCutsWithMark) {
  CPlcInit init;
  init.GetInitElements() = {Scalar(Num(12345))};
  init.SetNumElems(1);
  CString out;
  // A result of true means that the text was cut. The limit has to be larger than the length:
  // 12345 has five characters, so 5 still adds the mark and 6 does not. The mark comes on top of
  // the limit, so the output can be three characters longer than asked for.
  EXPECT_TRUE(init.ToString(out, 4));
  EXPECT_EQ(out, L"1234...");
  EXPECT_TRUE(init.ToString(out, 5));
  EXPECT_EQ(out, L"12345...");
  EXPECT_FALSE(init.ToString(out, 6));
  EXPECT_EQ(out, L"12345");
  EXPECT_FALSE(init.ToString(out, 0));
}

TEST(PlcInitTest, CopyAndAssignment) {
  CPlcInit src = FromValues({1, 2, 3});
  CPlcInit copy(src);
  // The copy takes over the pending flag along with the values, so it can build its own text.
  EXPECT_TRUE(copy.AreValuesChanged());
  EXPECT_EQ(copy.GetInitString(), L"1,2,3");
  EXPECT_TRUE(copy.CompareElements(src));
  copy.SetScalarValue(CPLCNumericValue(9), 0);
  EXPECT_FALSE(copy.CompareElements(src));
  EXPECT_EQ(src.GetInitString(), L"1,2,3");

  // A value assigned from a member of its own sub-init stays valid.
  CPlcInit outer;
  CPlcInitValue v;
  v.SetSubInit(FromValues({4, 5}));
  outer.SetInitValue(v, 0);
  // The right-hand side of the next assignment lives inside an element of outer that the
  // assignment replaces. It must be copied before the old elements are released; this separate
  // copy keeps the expected values for the comparison.
  CPlcInit inner = *outer.GetInitElements()[0].Get().GetSubInit();
  outer = *outer.GetInitElements()[0].Get().GetSubInit();
  EXPECT_TRUE(outer.CompareElements(inner));
  EXPECT_EQ(outer.GetInitString(), L"4,5");
}

TEST(PlcInitTest, NumElemsAndSingleIndexCounts) {
  CPlcInit init;
  CPlcInitElement sym = Scalar(Num(0));
  sym.SetMultiplicity(CPlcInitMultiplicity(L"N"));
  init.GetInitElements() = {Scalar(Num(1), 3), sym};
  // An element with a symbolic count adds one, so the sum is 3+1 = 4.
  EXPECT_EQ(init.GetNumElems(), 4);
  ProgramErrorCapture cap;
  // Counting single values needs each repeat count as a number. With N still open the result is 0
  // and a program error is raised.
  EXPECT_EQ(init.GetSingleInitElementsNumber(), 0);
  EXPECT_EQ(cap.Count(), 1u);
  EXPECT_TRUE(init.HasSymbolicInit());
}

TEST(PlcInitTest, DumpLabelsEverySingleIndex) {
  CPlcInit init;
  CPlcInitElement sym = Scalar(Num(9));
  sym.SetMultiplicity(CPlcInitMultiplicity(L"N"));
  init.GetInitElements() = {Scalar(Num(1), 2), sym, Scalar(CPlcInitValue(L"x", INITK_STR))};
  CString out;
  init.Dump(out, 2);
  // The symbolic element gets neither a line nor an index, so x follows at [2] directly after the
  // two ones.
  EXPECT_EQ(out,
            L"  [0]     -: INT 1\n"
            L"  [1]     -: INT 1\n"
            L"  [2]     -: STR x\n");
}

TEST(PlcInitTest, CompareElementsByValue) {
  CPlcInit a = FromValues({1, 2});
  CPlcInit b = FromValues({1, 2});
  CPlcInit c = FromValues({1, 2, 3});
  EXPECT_TRUE(a.CompareElements(b));
  EXPECT_FALSE(a.CompareElements(c));
}

// ---------------------------------------------------------------------------
// Init files

namespace {

// The process id and the test name go into the path, so tests running at the same time do not
// overwrite each other's file. The file exists only once a test has called Write.
class InitFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "plcinit_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  }
  // When a test wrote no file, remove fails and its result is ignored.
  void TearDown() override { std::remove(path_.c_str()); }
  void Write(const std::vector<unsigned char>& bytes) {
    std::ofstream f(path_, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  CInitFileInfo Info(int offset) { return CInitFileInfo(CString(path_.c_str()).GetString(), offset); }
  std::string path_;
};

}  // namespace

TEST_F(InitFileTest, TwoByteElementsFromOffset) {
  // The first four bytes are skipped by the offset. The rest is read in pairs with the low byte
  // first, so 34 12 is 0x1234. 00 80 must give 32768; read as a signed number it would be -32768.
  Write({0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x34, 0x12, 0x00, 0x80});
  CPlcInit init;
  CInitFileInfo info = Info(4);
  ASSERT_TRUE(init.LoadInitFile(info, 16));
  EXPECT_TRUE(init.HasInitFile());
  EXPECT_EQ(init.GetCount(), 3);
  EXPECT_EQ(init.GetNumElems(), 3);
  EXPECT_EQ(static_cast<__int64>(init[0].Get().Value()), 1);
  EXPECT_EQ(static_cast<__int64>(init[1].Get().Value()), 0x1234);
  EXPECT_EQ(static_cast<__int64>(init[2].Get().Value()), 0x8000);  // unsigned
  EXPECT_EQ(static_cast<__int64>(init[3].Get().Value()), 0);
  EXPECT_EQ(static_cast<__int64>(init[-1].Get().Value()), 0);
  EXPECT_FALSE(init.IsZero());
  EXPECT_FALSE(init.IsEmpty());

  CString text;
  EXPECT_FALSE(init.ToString(text, 1000));
  // With file data loaded, the text names the file and the offset instead of listing values.
  EXPECT_EQ(text, info.ToString());
  EXPECT_EQ(init.GetInitFileSpec(), CString(path_.c_str()) + L"+4");

  // While file data is loaded the value is read-only.
  init.SetScalarValue(CPLCNumericValue(7), 0);
  EXPECT_FALSE(init.AreValuesChanged());
  EXPECT_EQ(static_cast<__int64>(init[0].Get().Value()), 1);
  init.SetInitString(L"3");
  EXPECT_FALSE(init.IsStringChanged());

  // A copy carries its own file data.
  CPlcInit copy(init);
  EXPECT_EQ(copy.GetCount(), 3);
  EXPECT_EQ(static_cast<__int64>(copy[1].Get().Value()), 0x1234);
}

TEST_F(InitFileTest, ElementSizesFromBitWidths) {
  Write({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88});
  struct Case {
    int bits;
    int count;
    __int64 first;
  };
  // Eight bytes are divided by the element size, so 16 bits give four elements, the first of them
  // 01 02 read as 0x0201. A single bit occupies a whole byte, just like 8 bits. The last byte sets
  // the top bit of the 64-bit value, hence the cast to the signed type.
  const Case cases[] = {
      {1, 8, 0x01}, {8, 8, 0x01}, {16, 4, 0x0201}, {32, 2, 0x04030201}, {64, 1, static_cast<__int64>(0x8807060504030201ULL)},
  };
  for (const Case& c : cases) {
    CPlcInit init;
    CInitFileInfo info = Info(0);
    ASSERT_TRUE(init.LoadInitFile(info, c.bits));
    EXPECT_EQ(init.GetCount(), c.count) << c.bits;
    EXPECT_EQ(static_cast<__int64>(init[0].Get().Value()), c.first) << c.bits;
    // The count is also the first index past the end, which reads as 0.
    EXPECT_EQ(static_cast<__int64>(init[c.count].Get().Value()), 0) << c.bits;
  }
}

TEST_F(InitFileTest, UnreadableFilesAndOffsets) {
  Write({0x00, 0x00, 0x00, 0x00});
  CPlcInit init;
  // Offset 5 lies behind the four bytes and fails. Offset 4, tried below, is exactly the end and
  // loads with no elements.
  CInitFileInfo far = Info(5);
  EXPECT_FALSE(init.LoadInitFile(far, 8));
  CInitFileInfo none(L"", 0);
  EXPECT_FALSE(init.LoadInitFile(none, 8));
  CInitFileInfo missing(L"/nonexistent/dir/file.bin", 0);
  EXPECT_FALSE(init.LoadInitFile(missing, 8));

  CInitFileInfo atEnd = Info(4);
  ASSERT_TRUE(init.LoadInitFile(atEnd, 8));
  EXPECT_EQ(init.GetCount(), 0);
  EXPECT_EQ(static_cast<__int64>(init[0].Get().Value()), 0);

  CInitFileInfo all = Info(0);
  ASSERT_TRUE(init.LoadInitFile(all, 32));
  EXPECT_TRUE(init.IsZero());

  // An element size the reader does not know is an internal error.
  CPlcInit odd;
  // Loading accepts 24 bits; the size matters only when an element is read, so the capture starts
  // after the load.
  ASSERT_TRUE(odd.LoadInitFile(all, 24));
  ProgramErrorCapture cap;
  EXPECT_EQ(&odd[0], &CPlcInitElement::EmptyElement());
  EXPECT_EQ(cap.Count(), 1u);
}

// Names that are no regular file fail at once instead of blocking or reading
// a device: a directory, a pipe without a writer, a character device.
TEST_F(InitFileTest, OnlyRegularFilesAreRead) {
  const std::string fifo = path_ + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string dir = ::testing::TempDir();
  // The pipe comes last: were it opened, the test would wait for a writer.
  for (const std::string& name : {std::string("/dev/zero"), std::string("/dev/null"), dir, fifo}) {
    CPlcInit init;
    CInitFileInfo info(CString(name.c_str()).GetString(), 0);
    // The assertion leaves the test at the first name that loads, before the pipe is reached.
    ASSERT_FALSE(init.LoadInitFile(info, 8)) << name;
  }
  std::remove(fifo.c_str());
}

TEST(PlcInitTest, CompareReportsDifferingStoredTexts) {
  CPlcInit a, b, c;
  a.SetInitString(L"1");
  b.SetInitString(L"2");
  c.SetInitString(L"1");
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  // The return value is the number of differences. Both lists are handed on from call to call and
  // collect entries, so the checks look at the last one added.
  EXPECT_EQ(a.Compare(c, COMPARE_FLAT, fields, items, 0), 0);
  EXPECT_TRUE(fields.empty());
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items, 0), 1);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.front().GetKey(), L"m_initString");
  EXPECT_EQ(fields.front().GetFirst().GetText(), L"1");
  EXPECT_EQ(fields.front().GetSecond().GetText(), L"2");
  // With these arguments the difference is entered under the key error, and no item is added.
  EXPECT_EQ(a.Compare(b, COMPARE_GROUPED, fields, items, 1005), 1);
  EXPECT_EQ(fields.back().GetKey(), L"error");
  EXPECT_TRUE(items.empty());
}

TEST(PlcInitTest, TextThatDoesNotParseStaysPending) {
  CPlcInit init;
  init.SetInitString(L"(((");
  // A failed parse returns a code other than 0 and leaves the text marked as changed, so the next
  // read tries again.
  EXPECT_EQ(init.UpdateValues(), 16385);
  EXPECT_TRUE(init.IsStringChanged());
  EXPECT_EQ(init.GetCount(), 0);  // parsed again, still failing
  EXPECT_TRUE(init.IsStringChanged());
  // The text as entered is returned, not one rebuilt from the empty element list, so a faulty text
  // is not lost.
  EXPECT_EQ(init.GetInitString(), L"(((");

  // A text the parser tolerates clears the flags without elements.
  CPlcInit comment;
  comment.SetInitString(L"(* nothing *)");
  EXPECT_EQ(comment.UpdateValues(), 0);
  EXPECT_FALSE(comment.IsStringChanged());
  EXPECT_EQ(comment.GetCount(), 0);
}
