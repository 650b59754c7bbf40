// Subranges and typedefs: copies, compare and the project XML readers.

#include <gtest/gtest.h>

#include <memory>

#include "core/PlcModule.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"

namespace {

CString DataPath(const wchar_t* name) { return CString(RK_TEST_DATA_DIR) + L"/xml-types/" + name; }

class DerivedTypeReader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(doc.load(DataPath(L"types.xml").GetString())); }
  // Both arguments go straight into the XPath: the kind is the element tag and the name stands in
  // single quotes, so neither may contain quote characters.
  CXMLElement Element(const wchar_t* kind, const wchar_t* name) {
    CString path;
    path.Format(L"//%s[@name='%s']", kind, name);
    CXMLElement element = doc.selectSingleNode(path.GetString());
    // EXPECT is used because ASSERT returns without a value and so works only in void functions. A
    // missing element is reported here, and the test then continues with the empty one.
    EXPECT_FALSE(element.empty()) << name;
    return element;
  }
  CXMLDocument doc;
  CPlcModule module{L"TypesLib", PLCMODULE_STANDARD};
};

// Gives the limit setters a value that holds only a text; no conversion into elements is requested
// here.
CPlcInit InitText(const wchar_t* text) {
  CPlcInit init;
  init.SetInitString(text);
  return init;
}

TEST_F(DerivedTypeReader, SubrangeReadsBaseTypeByCodeAndLimitTexts) {
  CPlcSubrange s;
  CXMLElement element = Element(L"subrange", L"Percent");
  s.CreateFromXMLNode(element, &module);
  EXPECT_EQ(s.GetName().Get(), CString(L"Percent"));
  EXPECT_EQ(s.GetBaseType().GetType(), TYVAR_INT);
  EXPECT_EQ(s.GetBaseType().GetName().Get(), CString(L"INT"));
  // The limits are compared as texts, so the reader has to keep the spelling from the project
  // file.
  EXPECT_EQ(s.GetValMin().GetInitString(), CString(L"0"));
  EXPECT_EQ(s.GetValMax().GetInitString(), CString(L"100"));
  EXPECT_TRUE(s.IsReadOnly());
  EXPECT_TRUE(s.IsHidden());
  EXPECT_EQ(s.GetTitle(), CString(L"Percent"));
  EXPECT_EQ(s.GetDescription(), CString(L"0 to 100"));
  EXPECT_TRUE(s.GetExcludeFromBuild());
  EXPECT_EQ(s.GetExcludeFromBuildIfNotDefString(), CString(L"PCT"));
  EXPECT_EQ(s.GetSourceRef().GetSourceName(), CString(L"TypesLib"));
  // An "iecDeclaration" element without attributes: inactive and invalid.
  EXPECT_EQ(s.GetIECDeclaration().GetIECDeclarationString(), CString(L"TYPE Percent : INT (0..100); END_TYPE"));
  // A constructed subrange starts with a valid declaration, so the reader must actively clear the
  // flag when the element lacks the attribute.
  EXPECT_FALSE(s.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_FALSE(s.GetIECDeclaration().GetIECDeclarationValid());
}

TEST_F(DerivedTypeReader, SubrangeWithoutTypeIsUndef) {
  CPlcSubrange s;
  CXMLElement element = Element(L"subrange", L"NoType");
  s.CreateFromXMLNode(element, &module);
  // Reading without a type gives UNDEF, whereas a subrange that was only constructed has NONE.
  // Code that tests for a missing base type has to handle both.
  EXPECT_EQ(s.GetBaseType().GetType(), TYVAR_UNDEF);
  EXPECT_EQ(s.GetBaseType().GetName().Get(), CString(L"UNDEF"));
  EXPECT_TRUE(s.GetValMin().IsEmpty());
  EXPECT_FALSE(s.IsReadOnly());
}

TEST(Subrange, NewSubrangeHasNoBaseType) {
  CPlcSubrange s;
  EXPECT_EQ(s.GetObjectType(), PLCOBJ_SUBRANGE);
  EXPECT_EQ(s.GetBaseType().GetType(), TYVAR_NONE);
  EXPECT_TRUE(s.GetValMin().IsEmpty());
  EXPECT_TRUE(s.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_FALSE(s.GetIECDeclaration().GetIECDeclarationActive());
}

TEST(Subrange, CopiesAreDeep) {
  CPlcSubrange s;
  s.SetName(L"Small");
  s.SetBaseType(CPlcType(TYVAR_SINT));
  s.SetValMin(InitText(L"-5"));
  s.SetValMax(InitText(L"5"));
  // The cast gives the null argument a definite pointer type for the call. The message is there to
  // show that copies start with an empty error list.
  s.AccessErrors().AddGenericMsg(L"note", static_cast<const CSourceRef*>(nullptr));

  CPlcSubrange copy(s);
  EXPECT_EQ(copy.GetName().Get(), CString(L"Small"));
  EXPECT_EQ(copy.GetBaseType().GetType(), TYVAR_SINT);
  EXPECT_TRUE(copy.GetErrors().Empty());
  // Changing the copy's lower limit to 0 must leave the source at -5, which would fail if the two
  // shared one initial value.
  copy.SetValMin(InitText(L"0"));
  EXPECT_EQ(s.GetValMin().GetInitString(), CString(L"-5"));
  EXPECT_EQ(copy.GetValMin().GetInitString(), CString(L"0"));

  std::unique_ptr<CPlcObject> created(s.CreateCopy());
  ASSERT_NE(created->GetAsSubrange(), nullptr);
  EXPECT_EQ(created->GetAsSubrange()->GetValMax().GetInitString(), CString(L"5"));
}

TEST(Subrange, CompareKeysBaseTypeAndLimitTexts) {
  CPlcSubrange a, b;
  a.SetBaseType(CPlcType(TYVAR_INT));
  b.SetBaseType(CPlcType(TYVAR_INT));
  a.SetValMin(InitText(L"0"));
  b.SetValMin(InitText(L"0"));
  a.SetValMax(InitText(L"100"));
  // 16#64 is 6 * 16 + 4 = 100, the same number as the other limit. It still counts as a difference
  // because the texts are compared and not the values.
  b.SetValMax(InitText(L"16#64"));
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 1);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.front().GetKey(), CString(L"valMax"));
  EXPECT_EQ(fields.front().GetFirst().GetText(), CString(L"100"));
  EXPECT_EQ(fields.front().GetSecond().GetText(), CString(L"16#64"));

  fields.clear();
  b.SetValMax(InitText(L"100"));
  b.SetValMin(InitText(L"1"));
  b.SetBaseType(CPlcType(TYVAR_DINT));
  // The upper limits now agree, leaving two differences: INT against DINT and 0 against 1. The
  // base type is reported before the lower limit, and the checks below rely on that order.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 2);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields.front().GetKey(), CString(L"typeBase"));
  EXPECT_EQ(fields.back().GetKey(), CString(L"valMin"));
}

TEST(Subrange, DeclarationOperationsOfATypeWithoutVariables) {
  CPlcSubrange s;
  CPlcIECDeclaration record;
  record.SetIECDeclarationString(L"TYPE R : INT (1..2); END_TYPE");
  record.SetIECDeclarationActive(true);
  s.SetIECDeclaration(record);
  // With an active record the getter hands back the stored text, although the subrange itself was
  // given no name or limits that could produce it.
  EXPECT_EQ(s.GetIECDeclarationString(), CString(L"TYPE R : INT (1..2); END_TYPE"));
  ProgramErrorCapture capture;
  // A structure reports an error for a null variable in this call; a subrange has no variables to
  // rename, so null is accepted quietly.
  s.UpdateVarIECDeclaration(nullptr, L"x");  // nothing to patch, nothing reported
  EXPECT_EQ(capture.Count(), 0u);
}

TEST(TypeDef, NewTypedefIsBoolWithoutStringLength) {
  CPlcTypeDef t;
  EXPECT_EQ(t.GetObjectType(), PLCOBJ_TYPEDEF);
  EXPECT_EQ(t.GetType().GetType(), TYVAR_BOOL);
  EXPECT_EQ(t.GetType().GetName().Get(), CString(L"BOOL"));
  EXPECT_EQ(t.GetType().GetStrLen(), 0);
}

TEST(TypeDef, CreateCopyKeepsTheDefinitionAndRecordButNoErrors) {
  CPlcTypeDef t;
  t.SetName(L"Buffer");
  t.GetType().SetType(L"BYTE");
  // A dimension of 16 runs from index 0 to 15, which is the upper index the copy is checked for.
  t.GetDims()[0].SetDimension(16);
  t.GetInit().SetInitString(L"16(0)");
  CPlcIECDeclaration record;
  record.SetIECDeclarationString(L"TYPE Buffer : ARRAY [0..15] OF BYTE; END_TYPE");
  record.SetIECDeclarationActive(true);
  // Active together with invalid is the state that GetIECDeclarationHasErrors reports, so one
  // check on the copy covers both flags.
  record.SetIECDeclarationValid(false);
  t.SetIECDeclaration(record);
  t.AccessErrors().AddGenericMsg(L"note", static_cast<const CSourceRef*>(nullptr));

  std::unique_ptr<CPlcObject> created(t.CreateCopy());
  CPlcTypeDef* copy = created->GetAsTypedef();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName().Get(), CString(L"Buffer"));
  EXPECT_EQ(copy->GetType().GetType(), TYVAR_BYTE);
  EXPECT_EQ(copy->GetDims()[0].GetMaxIndex(), 15);
  EXPECT_EQ(copy->GetInit().GetInitString(), CString(L"16(0)"));
  EXPECT_TRUE(copy->GetIECDeclaration().GetIECDeclarationHasErrors());
  EXPECT_TRUE(copy->GetErrors().Empty());

  CPlcTypeDef constructed(t);
  // The copy constructor has to keep the typedef kind; a copy that became a plain variable would
  // no longer be found through GetAsTypedef.
  EXPECT_EQ(constructed.GetObjectType(), PLCOBJ_TYPEDEF);
  EXPECT_EQ(constructed.GetIECDeclaration().GetIECDeclarationString(), record.GetIECDeclarationString());

  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  // The source still carries a message and the copy has none, so equality here also shows that
  // messages take no part in the comparison.
  EXPECT_EQ(copy->Compare(t, COMPARE_FLAT, fields, items), 0);
}

TEST(TypeDef, CompareIgnoresStringLengthButNotTypeDimsOrInit) {
  CPlcTypeDef a, b;
  a.SetName(L"T");
  b.SetName(L"T");
  a.GetType().SetType(L"STRING[10]");
  b.GetType().SetType(L"STRING[20]");
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  // STRING[10] and STRING[20] both have the name STRING, the length being kept apart from it, so
  // this comparison cannot be used to detect a changed length.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 0);

  b.GetType().SetType(L"WSTRING");
  b.GetInit().SetInitString(L"\"x\"");
  // Replacing the type and the initial text gives two differences, type first. Both typedefs have
  // untouched dimensions, which add nothing.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 2);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields.front().GetKey(), CString(L"type_"));
  EXPECT_EQ(fields.back().GetKey(), CString(L"m_initString"));
}

TEST_F(DerivedTypeReader, TypedefReadsTheVariablePartAndItsOwnAttributes) {
  CPlcTypeDef t;
  t.CreateFromXMLNode(Element(L"typedef", L"Buffer"), &module);
  EXPECT_EQ(t.GetName().Get(), CString(L"Buffer"));
  EXPECT_EQ(t.GetObjectType(), PLCOBJ_TYPEDEF);
  EXPECT_EQ(t.GetType().GetType(), TYVAR_BYTE);
  ASSERT_EQ(t.GetArrayDimensions(), 1);
  EXPECT_EQ(t.GetDims()[0].GetMaxIndex(), 15);
  EXPECT_EQ(t.GetInit().GetInitString(), CString(L"[16(0)]"));  // normalised for an array
  EXPECT_EQ(t.GetDescription(), CString(L"Sixteen bytes"));
  EXPECT_EQ(t.GetTitle(), CString(L"Raw buffer"));
  EXPECT_TRUE(t.IsHidden());
  EXPECT_TRUE(t.IsReadOnly());
  EXPECT_TRUE(t.GetExcludeFromBuild());
  EXPECT_EQ(t.GetExcludeFromBuildIfNotDefString(), CString(L"BUF"));
  EXPECT_TRUE(t.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_TRUE(t.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_EQ(t.GetSourceRef().GetSourceName(), CString(L"TypesLib"));
  // The module passed to the reader provides the source name but does not become the owner of the
  // typedef.
  EXPECT_EQ(t.GetOwner(), nullptr);

  CPlcTypeDef name;
  name.CreateFromXMLNode(Element(L"typedef", L"Name"), &module);
  EXPECT_EQ(name.GetType().GetType(), TYVAR_STRING);
  EXPECT_EQ(name.GetType().GetStrLen(), 32);
}

}  // namespace
