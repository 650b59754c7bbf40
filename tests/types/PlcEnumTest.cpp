// Enumerations: numbering, lookups, copies, compare and the project XML reader.

#include <gtest/gtest.h>

#include <memory>

#include "core/PLCNumericValue.h"
#include "core/PlcModule.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcEnum.h"
#include "types/PlcVar.h"

namespace {

CString DataPath(const wchar_t* name) { return CString(RK_TEST_DATA_DIR) + L"/xml-types/" + name; }

// The caller owns the returned object until an enumeration accepts it. Leaving value null keeps
// the initial value unset, which makes AddElement number the element itself.
CPlcVar* NewElement(const wchar_t* name, const wchar_t* value = nullptr) {
  CPlcVar* var = new CPlcVar();
  var->SetName(name);
  if (value) var->GetInit().SetInitString(value);
  return var;
}

// The value as the rest of the system reads it: the first value of the initial value.
long long ValueOf(const CPlcEnum& e, const wchar_t* name) {
  const CPlcVar* element = e.FindElement(name);
  // ASSERT_NE cannot be used in a function that returns a value, so a missing name is recorded
  // here and -999, which no test expects, is returned.
  EXPECT_NE(element, nullptr) << name;
  if (!element) return -999;
  return static_cast<__int64>(element->GetInit()[0].Get().Value());
}

// On success the enumeration owns the element. ASSERT_TRUE leaves only this helper, so the calling
// test runs on after a failure.
void Add(CPlcEnum& e, const wchar_t* name, const wchar_t* value = nullptr) {
  CPlcVar* element = NewElement(name, value);
  ASSERT_TRUE(e.AddElement(element)) << name;
}

TEST(Enum, ElementsWithoutValueAreNumberedFromTheLastElement) {
  CPlcEnum e;
  e.SetName(L"Colour");
  Add(e, L"RED");
  Add(e, L"GREEN");
  Add(e, L"BLUE");
  EXPECT_EQ(ValueOf(e, L"RED"), 0);
  EXPECT_EQ(ValueOf(e, L"GREEN"), 1);
  EXPECT_EQ(ValueOf(e, L"BLUE"), 2);
  EXPECT_TRUE(e.RemoveElement(L"green"));
  EXPECT_FALSE(e.RemoveElement(L"GREEN"));
  // Two elements remain, but the number comes from the last one, BLUE = 2, giving 3. Numbering by
  // count would give 2 and collide with BLUE.
  Add(e, L"YELLOW");
  EXPECT_EQ(ValueOf(e, L"YELLOW"), 3);
  EXPECT_EQ(e.GetElemCount(), 3);
}

TEST(Enum, GivenValuesAreKeptAndTheNextFollowsTheLast) {
  CPlcEnum e;
  Add(e, L"A", L"5");
  Add(e, L"B");
  Add(e, L"C", L"2");
  // The last element counts, not the largest: D follows C = 2 and becomes 3, although B is already
  // 6.
  Add(e, L"D");
  EXPECT_EQ(ValueOf(e, L"A"), 5);
  EXPECT_EQ(ValueOf(e, L"B"), 6);
  EXPECT_EQ(ValueOf(e, L"C"), 2);
  EXPECT_EQ(ValueOf(e, L"D"), 3);
}

TEST(Enum, NumberingWrapsAfterTheLargest32BitValue) {
  CPlcEnum e;
  Add(e, L"TOP", L"2147483647");
  // 2147483647 + 1 wraps to -2147483648, and counting then goes on upwards from there.
  Add(e, L"NEXT");
  Add(e, L"AFTER");
  EXPECT_EQ(ValueOf(e, L"NEXT"), -2147483648LL);
  EXPECT_EQ(ValueOf(e, L"AFTER"), -2147483647LL);
}

TEST(Enum, ElementsBecomeConstantsOfTheBaseTypeOwnedByTheEnumeration) {
  CPlcEnum e;
  e.AccessSourceRef().SetSourceName(L"Lib");
  // Base type and source name have to be set before AddElement, since the element takes them over
  // at that moment.
  e.SetBaseType(TYVAR_INT, false);
  CPlcVar* element = NewElement(L"X");
  // A type name given beforehand survives the addition; only the underlying type is set to the
  // base type.
  element->GetType().SetName(CPlcIdent(L"Colour"));
  ASSERT_TRUE(e.AddElement(element));
  EXPECT_EQ(element->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_EQ(element->GetOwner(), &e);
  EXPECT_TRUE(element->IsEnumElement());
  EXPECT_EQ(element->GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(element->GetType().GetName().Get(), CString(L"Colour"));
  // The element's source reference points to the element itself, while the source name is that of
  // the enumeration.
  EXPECT_EQ(element->GetSourceRef().m_pObject, element);
  EXPECT_EQ(element->GetSourceRef().GetSourceName(), CString(L"Lib"));

  // Changing the base type later does not retype the elements.
  e.SetBaseType(TYVAR_SINT, false);
  EXPECT_EQ(element->GetType().GetType(), TYVAR_INT);
}

TEST(Enum, DuplicateNamesAreRefusedAsIdentifiers) {
  CPlcEnum e;
  Add(e, L"RED");
  // The unique_ptr keeps ownership because a refused element is not taken over. The name differs
  // only in case, which is enough to count as a duplicate.
  std::unique_ptr<CPlcVar> duplicate(NewElement(L"red"));
  EXPECT_FALSE(e.AddElement(duplicate.get()));
  EXPECT_EQ(duplicate->GetOwner(), nullptr);  // the caller keeps it unchanged
  EXPECT_EQ(e.GetElemCount(), 1);
}

TEST(Enum, LookupsByNameIndexAndValue) {
  CPlcEnum e;
  e.SetName(L"Colour");
  Add(e, L"Red");
  Add(e, L"Amber", L"5");
  Add(e, L"Green");
  // The result uses the spelling of the declaration, not that of the search text; an unknown name
  // gives an empty string.
  EXPECT_EQ(e.GetElementFullName(L"RED"), CString(L"Colour#Red"));
  EXPECT_EQ(e.GetElementFullName(L"Blue"), CString(L""));
  EXPECT_EQ(e[1]->GetName().Get(), CString(L"Amber"));
  // An index past the last element yields null.
  EXPECT_EQ(e[3], nullptr);
  EXPECT_EQ(e.FindElement(CPlcIdent(L"GREEN")), e[2]);
  EXPECT_EQ(e.FindElement(L"nothing"), nullptr);
  // Wrapping the number in CPLCNumericValue selects the search by value, so 5 finds Amber at index
  // 1, and 6 finds Green, which was numbered after it.
  EXPECT_EQ(e.FindElement(CPLCNumericValue(5)), e[1]);
  EXPECT_EQ(e.FindElement(CPLCNumericValue(6)), e[2]);
  EXPECT_EQ(e.FindElement(CPLCNumericValue(7)), nullptr);
}

TEST(Enum, CopyConstructorGivesAViewAssignmentIsDeep) {
  CPlcEnum e;
  e.SetName(L"Colour");
  e.SetBaseType(TYVAR_INT, false);
  Add(e, L"Red");
  Add(e, L"Green");
  e.AccessErrors().AddGenericMsg(L"note", static_cast<const CSourceRef*>(nullptr));

  // The view holds the same element pointers as e in a temporary list, so it is usable only while
  // e keeps those elements.
  CPlcEnum view(e);
  EXPECT_TRUE(view.GetElementsList().IsTmpList());
  EXPECT_EQ(view[0], e[0]);
  EXPECT_EQ(view.GetBaseType(), TYVAR_INT);

  // CreateCopy hands over a new object that the caller must delete. Its elements are new as well
  // and have the copy as their owner.
  std::unique_ptr<CPlcObject> copyObj(e.CreateCopy());
  CPlcEnum* copy = copyObj->GetAsEnum();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetElemCount(), 2);
  EXPECT_NE((*copy)[0], e[0]);
  EXPECT_EQ((*copy)[0]->GetOwner(), copy);
  EXPECT_EQ(copy->GetBaseType(), TYVAR_INT);
  EXPECT_EQ(copy->GetName().Get(), CString(L"Colour"));
  EXPECT_TRUE(copy->GetErrors().Empty());  // errors are not copied
  EXPECT_EQ(ValueOf(*copy, L"Green"), 1);
}

TEST(Enum, CompareKeysTheBaseTypeAndComparesElementsByPosition) {
  CPlcEnum a, b;
  a.SetName(L"E");
  b.SetName(L"E");
  Add(a, L"X");
  Add(b, L"X");
  b.SetBaseType(TYVAR_INT, true);  // inactive text: only the base type changes
  EXPECT_TRUE(b.GetIECDeclaration().IsEmpty());
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 1);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.front().GetKey(), CString(L"baseType_"));
  // The first value comes from a, whose base type was never set, the second from b after the
  // change to TYVAR_INT.
  EXPECT_EQ(fields.front().GetFirst().GetInt(), 9);
  EXPECT_EQ(fields.front().GetSecond().GetInt(), 5);

  // The difference of the first comparison is cleared before the second run, which is about
  // elements: Y has no partner at its position in b and is reported as present only in the first.
  fields.clear();
  Add(a, L"Y");
  b.SetBaseType(TYVAR_DINT, false);
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.front().GetDiffStatus(), COMPARE_ONLY_FIRST);
}

// Each test gets a freshly loaded document and its own module. The module's name, TypesLib, is
// what the enumeration and its elements later report as their source name.
class EnumReader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(doc.load(DataPath(L"types.xml").GetString())); }
  void Read(CPlcEnum& e, const wchar_t* name) {
    CString path;
    path.Format(L"//enum[@name='%s']", name);
    CXMLElement element = doc.selectSingleNode(path.GetString());
    // This stops only Read, so after a missing node the enumeration stays as constructed and the
    // checks in the test fail in turn.
    ASSERT_FALSE(element.empty());
    e.CreateFromXMLNode(element, &module);
  }
  CXMLDocument doc;
  CPlcModule module{L"TypesLib", PLCMODULE_STANDARD};
};

TEST_F(EnumReader, ReadsElementsAndDropsDuplicates) {
  CPlcEnum e;
  Read(e, L"Colour");
  EXPECT_EQ(e.GetName().Get(), CString(L"Colour"));
  EXPECT_EQ(e.GetBaseType(), TYVAR_INT);
  EXPECT_EQ(e.GetTitle(), CString(L"Colours"));
  EXPECT_EQ(e.GetDescription(), CString(L"Traffic light"));
  EXPECT_TRUE(e.IsHidden());
  EXPECT_TRUE(e.GetExcludeFromBuild());
  EXPECT_EQ(e.GetExcludeFromBuildIfNotDefString(), CString(L"COLOURS"));
  EXPECT_EQ(e.GetSourceRef().GetSourceName(), CString(L"TypesLib"));
  EXPECT_EQ(e.GetVersion().ToString(), CString(L"1.0.0"));
  // "ro" is read before the elements exist: they stay writable.
  EXPECT_TRUE(e.IsReadOnly());

  ASSERT_EQ(e.GetElemCount(), 3);  // the second RED is dropped
  EXPECT_EQ(ValueOf(e, L"Red"), 0);
  EXPECT_EQ(ValueOf(e, L"Amber"), 5);
  // Green has no dropped duplicate counted in: it follows Amber = 5 and becomes 6.
  EXPECT_EQ(ValueOf(e, L"Green"), 6);
  EXPECT_EQ(e.FindElement(L"Red")->GetDescription(), CString(L"stop"));
  for (const CPlcObject* obj : e.GetElementsList()) {
    const CPlcVar* element = obj->GetAsVar();
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(element->IsReadOnly());
    EXPECT_EQ(element->GetType().GetName().Get(), CString(L"Colour"));
    EXPECT_EQ(element->GetType().GetType(), TYVAR_INT);
    EXPECT_EQ(element->GetSourceRef().GetSourceName(), CString(L"TypesLib"));
    EXPECT_EQ(element->GetAttr(), ATTVAR_CONSTANT);
  }
  // Reading leaves a declaration text that is valid but not active.
  EXPECT_TRUE(e.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_FALSE(e.GetIECDeclaration().GetIECDeclarationActive());
}

// A base type that is present but not recognised is kept apart from a missing one: the first ends
// as TYVAR_UNDEF, the second falls back to TYVAR_DINT. An enumeration without elements is also
// accepted.
TEST_F(EnumReader, BaseTypeUnknownGivesUndefAbsentGivesDint) {
  CPlcEnum unknown, none;
  Read(unknown, L"Unknown");
  Read(none, L"NoBase");
  EXPECT_EQ(unknown.GetBaseType(), TYVAR_UNDEF);
  EXPECT_EQ(none.GetBaseType(), TYVAR_DINT);
  EXPECT_EQ(none.GetElemCount(), 0);
}

}  // namespace
