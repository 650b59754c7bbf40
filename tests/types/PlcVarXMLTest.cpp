// The variable reader of the project XML format.

#include <gtest/gtest.h>

#include <memory>

#include "core/PlcModule.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

namespace {

CString DataPath(const wchar_t* name) { return CString(RK_TEST_DATA_DIR) + L"/xml-types/" + name; }

class VarReader : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a document that
  // did not load.
  void SetUp() override { ASSERT_TRUE(doc.load(DataPath(L"vars.xml").GetString())); }

  // Reads the variable of that name (anywhere in the fixture).
  std::unique_ptr<CPlcVar> Read(const wchar_t* name, CLASSVAR cls = CLASSVAR_LOCAL, ATTVAR attr = ATTVAR_NONE,
                                int* result = nullptr) {
    // The search covers the whole document and takes the first match, so variable names in the
    // fixture file need to be unique, whatever group they are in.
    CString path;
    path.Format(L"//var[@name='%s']", name);
    CXMLElement element = doc.selectSingleNode(path.GetString());
    // This check does not stop the helper, which returns a value and so cannot use ASSERT. After a
    // wrong name the reader still runs, on an empty element.
    EXPECT_FALSE(element.empty()) << name;
    auto var = std::make_unique<CPlcVar>();
    const int r = var->CreateFromXMLNode(element, cls, nullptr, attr, &module);
    if (result) *result = r;
    return var;
  }

  CXMLDocument doc;
  // The reader takes the source name of a variable from this module, which is why the tests expect
  // MyLib there.
  CPlcModule module{L"MyLib", PLCMODULE_STANDARD};
};

// Owner and class come from the caller, not from the element. A return value of 0 means success,
// and fields the element does not mention stay at their defaults: automatic location, no
// dimensions, empty initial value.
TEST_F(VarReader, NameTypeDescriptionOwnerClassAndSourceName) {
  CPlcVar owner;
  CXMLElement element = doc.selectSingleNode(L"//var[@name='Described']");
  CPlcVar var;
  EXPECT_EQ(var.CreateFromXMLNode(element, CLASSVAR_INPUT, &owner, ATTVAR_NONE, &module), 0);
  EXPECT_EQ(var.GetName().Get(), CString(L"Described"));
  EXPECT_EQ(var.GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(var.GetDescription(), CString(L"Motor speed"));
  EXPECT_EQ(var.GetOwner(), &owner);
  EXPECT_EQ(var.GetClass(), CLASSVAR_INPUT);
  EXPECT_EQ(var.GetSourceRef().GetSourceName(), CString(L"MyLib"));
  EXPECT_TRUE(var.GetLocation().IsAutomatic());
  EXPECT_FALSE(var.IsArray());
  EXPECT_TRUE(var.GetInit().IsEmpty());

  auto pointer = Read(L"P1");
  EXPECT_EQ(pointer->GetType().GetType(), TYVAR_POINTER);
  EXPECT_EQ(pointer->GetType().GetAddressedType(), TYVAR_INT);
}

TEST_F(VarReader, IOFlagFollowsTheFlagRule) {
  const struct {
    const wchar_t* name;
    bool io;
  } cases[] = {{L"IoTrue", true}, {L"IoYes", true}, {L"IoOne", true},
               {L"IoEmpty", false}, {L"IoOn", false}, {L"Plain", false}};
  for (const auto& c : cases) EXPECT_EQ(Read(c.name)->IsVarIO(), c.io) << c.name;

  // An absent attribute leaves the value the variable had.
  CPlcVar var;
  // The flag is set beforehand because a fresh variable has it cleared, which would hide the
  // difference between leaving it alone and resetting it. The same variable is then read from
  // IoEmpty, where the present but empty attribute does clear it.
  var.SetAsVarIO(true);
  var.CreateFromXMLNode(doc.selectSingleNode(L"//var[@name='Plain']"), CLASSVAR_LOCAL, nullptr, ATTVAR_NONE, &module);
  EXPECT_TRUE(var.IsVarIO());
  var.CreateFromXMLNode(doc.selectSingleNode(L"//var[@name='IoEmpty']"), CLASSVAR_LOCAL, nullptr, ATTVAR_NONE,
                        &module);
  EXPECT_FALSE(var.IsVarIO());
}

// The class passed by the caller decides whether the group is taken over: an external variable
// gets an empty group name. Plain shows the same empty result for a local variable.
TEST_F(VarReader, GroupNameFromTheParentGroupExceptForExternals) {
  EXPECT_EQ(Read(L"Speed", CLASSVAR_INPUT)->GetGroup(), CString(L"Motors"));
  EXPECT_EQ(Read(L"Outside", CLASSVAR_EXTERNAL)->GetGroup(), CString(L""));
  EXPECT_EQ(Read(L"Plain")->GetGroup(), CString(L""));
}

TEST_F(VarReader, StringLengths) {
  auto s1 = Read(L"S1");
  EXPECT_EQ(s1->GetType().GetStrLen(), 32);
  // A length given as a name is kept as text and not resolved by the reader.
  auto s2 = Read(L"S2");
  EXPECT_TRUE(s2->GetType().GetStrLenField().IsTextual());
  EXPECT_EQ(s2->GetType().GetStrLen_Str(), CString(L"MAXLEN"));
  auto s3 = Read(L"S3");
  EXPECT_EQ(s3->GetType().GetType(), TYVAR_WSTRING);
  EXPECT_EQ(s3->GetType().GetStrLen(), 80);
  // An INT ignores "length".
  auto i1 = Read(L"I1");
  EXPECT_EQ(i1->GetType().GetStrLen(), 0);
  EXPECT_FALSE(i1->GetType().GetStrLenField().IsTextual());
  // A string array keeps its dimension.
  auto arr = Read(L"SArr");
  EXPECT_EQ(arr->GetType().GetStrLen(), 32);
  EXPECT_EQ(arr->GetArrayDimensions(), 1);
  EXPECT_EQ(arr->GetDims()[0].GetMaxIndex(), 3);
}

// A count n becomes the bounds 0 to n - 1, so ten elements end at index 9. The ASSERT on the
// number of dimensions guards the indexed access that follows.
TEST_F(VarReader, Dimensions) {
  auto d1 = Read(L"D1");
  ASSERT_EQ(d1->GetArrayDimensions(), 1);
  EXPECT_EQ(d1->GetDims()[0].GetMinIndex(), 0);
  EXPECT_EQ(d1->GetDims()[0].GetMaxIndex(), 9);

  // Bounds are read after counts, whatever the attribute order.
  auto d2 = Read(L"D2");
  ASSERT_EQ(d2->GetArrayDimensions(), 1);
  EXPECT_EQ(d2->GetDims()[0].GetMinIndex(), 1);
  EXPECT_EQ(d2->GetDims()[0].GetMaxIndex(), 10);

  // An upper bound alone in dimension 1 moves to dimension 0.
  auto d3 = Read(L"D3");
  ASSERT_EQ(d3->GetArrayDimensions(), 1);
  EXPECT_EQ(d3->GetDims()[0].GetMinIndex(), 0);
  EXPECT_EQ(d3->GetDims()[0].GetMaxIndex(), 5);
  // Dimension 1 must be released after the move, or the variable would count as two-dimensional.
  EXPECT_FALSE(d3->GetDims()[1].IsInUse());

  auto d4 = Read(L"D4");
  ASSERT_EQ(d4->GetArrayDimensions(), 1);
  // A symbolic size still makes the variable an array; the name N is stored until something can
  // resolve it.
  EXPECT_TRUE(d4->GetDims()[0].IsSizeSymbolic());
  EXPECT_EQ(d4->GetDims()[0].GetDimensionString(), CString(L"N"));

  auto d5 = Read(L"D5");
  ASSERT_EQ(d5->GetArrayDimensions(), 3);
  EXPECT_EQ(d5->GetDims()[2].GetMaxIndex(), 3);
}

TEST_F(VarReader, AttributeAndHiddenFlag) {
  EXPECT_EQ(Read(L"A1")->GetAttr(), ATTVAR_RETAIN);
  EXPECT_EQ(Read(L"A2")->GetAttr(), ATTVAR_CONSTANT);
  // A3 is read twice with different arguments: the result follows the attribute passed in, so that
  // argument acts as the default. A1 and A2 get theirs although ATTVAR_NONE is passed.
  EXPECT_EQ(Read(L"A3", CLASSVAR_LOCAL, ATTVAR_CONSTANT)->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_EQ(Read(L"A3", CLASSVAR_LOCAL, ATTVAR_NONE)->GetAttr(), ATTVAR_NONE);
  EXPECT_EQ(Read(L"A4", CLASSVAR_LOCAL, ATTVAR_RETAIN)->GetAttr(), ATTVAR_RETAIN);
  EXPECT_TRUE(Read(L"H1")->IsHidden());
  EXPECT_FALSE(Read(L"H2")->IsHidden());
}

// The locations are compared in their printed form, which covers area, size and indexes in one
// check. An unspecified address prints a star in place of the index.
TEST_F(VarReader, Addresses) {
  EXPECT_EQ(Read(L"L1")->GetLocation().ToString(), CString(L"%QX0.1.7"));
  auto l2 = Read(L"L2");
  EXPECT_TRUE(l2->GetLocation().IsUnspecified());
  EXPECT_EQ(l2->GetLocation().ToString(), CString(L"%I*"));
  auto l3 = Read(L"L3");
  EXPECT_TRUE(l3->GetLocation().IsRelative());
  EXPECT_EQ(l3->GetLocation().ToString(), CString(L"%B7"));
  auto l4 = Read(L"L4");
  EXPECT_EQ(l4->GetLocation().ToString(), CString(L"%IW3.5"));
  // The 5 in %IW3.5 is a second index and not a bit number, so the bit index stays at -1.
  EXPECT_EQ(l4->GetLocation().GetBitIndex(), -1);
}

// The text is stored as written, and reading it must not make the variable look as if it had an
// initial-value file.
TEST_F(VarReader, InitialValueText) {
  auto v1 = Read(L"V1");
  EXPECT_EQ(v1->GetInit().GetInitString(), CString(L"5"));
  EXPECT_FALSE(v1->GetInit().HasInitFile());
}

// Variable elements that name an initial-value file, made with the fixture's path.
class VarReaderInitFile : public VarReader {
 protected:
  // The element also carries a dimension, an attribute, the hidden flag and an address, so a test
  // can see whether these survive a failed load. The extra text adds child elements. A further
  // call reloads fileDoc, so use the returned element before calling again.
  CXMLElement Element(const CString& spec, const wchar_t* extra) {
    CString text;
    text.Format(L"<g><var name=\"Table\" type=\"INT\" initFile=\"%s\" dim0=\"4\" attribute=\"retain\" hidden=\"1\">"
                L"<address type=\"M\" index=\"2\" typeVar=\"W\" subIndex=\"4\"/>%s</var></g>",
                spec, extra);
    EXPECT_TRUE(fileDoc.loadXML(text.GetString()));
    return fileDoc.selectSingleNode(L"//var");
  }
  CXMLDocument fileDoc;
};

TEST_F(VarReaderInitFile, FileWithOffsetIsLoadedAndInitValueIgnored) {
  CPlcVar var;
  // The suffix +16 is the byte offset. The reader has to split it off, as the path checked below
  // comes without it.
  const CString spec = DataPath(L"init32.bin") + L"+16";
  EXPECT_EQ(var.CreateFromXMLNode(Element(spec, L"<initValue>4(7)</initValue>"), CLASSVAR_LOCAL, nullptr,
                                  ATTVAR_NONE, &module),
            0);
  ASSERT_TRUE(var.GetInit().HasInitFile());
  EXPECT_EQ(var.GetInit().GetInitFileInfo().offset, 16);
  EXPECT_EQ(var.GetInit().GetInitFileInfo().path, DataPath(L"init32.bin"));
  // Little-endian INT values starting at byte 16: 0x1110, 0x1312, ...
  const CPlcInitValue& first = var.GetInit()[0].Get();
  // Bytes 0x10 and 0x11 at offsets 16 and 17 form 0x1110. A result of 7 would mean that the
  // initValue text had won over the file.
  EXPECT_EQ(static_cast<int>(first.Value()), 0x1110);
  EXPECT_EQ(var.GetArrayDimensions(), 1);
}

// A failed load is reported through the return code only. The remaining fields are still read, so
// the caller gets a usable variable without initial values from the file.
TEST_F(VarReaderInitFile, MissingFileGives4110AndKeepsTheOtherFields) {
  // The three cases are a file that does not exist, an empty specification and an existing file
  // with an offset it cannot satisfy; they share one code.
  const CString specs[] = {DataPath(L"no-such-file.bin"), CString(L""), DataPath(L"init32.bin") + L"+64"};
  for (const CString& spec : specs) {
    // A new variable per case keeps fields read in an earlier round from hiding a missing one.
    CPlcVar var;
    EXPECT_EQ(var.CreateFromXMLNode(Element(spec, L""), CLASSVAR_LOCAL, nullptr, ATTVAR_NONE, &module), 4110)
        << spec.GetString();
    EXPECT_EQ(var.GetName().Get(), CString(L"Table"));
    ASSERT_EQ(var.GetArrayDimensions(), 1);
    EXPECT_EQ(var.GetDims()[0].GetMaxIndex(), 3);
    EXPECT_EQ(var.GetLocation().ToString(), CString(L"%MW2.4"));
    EXPECT_EQ(var.GetAttr(), ATTVAR_RETAIN);
    EXPECT_TRUE(var.IsHidden());
    EXPECT_EQ(var.GetSourceRef().GetSourceName(), CString(L"MyLib"));
  }
}

}  // namespace
