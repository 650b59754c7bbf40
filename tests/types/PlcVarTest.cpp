/*
 * Pins down what CPlcVar yields on its own: defaults, display texts, array and string sizes,
 * argument texts, comparison, copying, dependencies, bit access and renaming. Most tests build a
 * variable from a name and a type text, give it an owner where the result depends on the kind of
 * holder, and then read back texts, counts or codes. Cases that must report an internal error
 * count it with a ProgramErrorCapture set up before the call. The rename hook installed in CPlcVar
 * and the static rename log outlive a test, so the test using them clears the log and puts the
 * earlier hook back.
 */
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <vector>

#include "core/CompareDiff.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcVar.h"

namespace {

// A unit stand-in: any object kind with a name.
class Owner : public CPlcObject {
 public:
  // The kind selects the rule under test, such as NULL for an output of a function but 0 for the
  // same output of a function block. The name turns up in the tooltips and in the rename log.
  Owner(enuPLCObjType kind, const wchar_t* name) {
    SetObjectType(kind);
    SetName(name);
  }
  // Keeps no pointer to the new object, so the caller owns it.
  CPlcObject* CreateCopy() const override { return new Owner(*this); }
};

// The type is given as text, so "STRING[80]" sets the length along with the type, and a name that
// is no elementary type, such as "Motor", makes the variable a complex one.
CPlcVar MakeVar(const wchar_t* name, const wchar_t* type) {
  CPlcVar v;
  v.SetName(name);
  v.GetType().SetType(type);
  return v;
}

TEST(PlcVarDefaults, FreshVariable) {
  CPlcVar v;
  EXPECT_EQ(v.GetObjectType(), PLCOBJ_VAR);
  EXPECT_EQ(v.GetType().GetType(), TYVAR_NONE);
  EXPECT_EQ(v.GetClass(), CLASSVAR_LOCAL);
  EXPECT_EQ(v.GetAttr(), ATTVAR_NONE);
  // -1 marks a variable without bit access.
  EXPECT_EQ(v.GetBitAccessIndex(), -1);
  EXPECT_FALSE(v.IsBitAccessIndex());
  EXPECT_EQ(v.StrAddress(), L"Auto");
  EXPECT_FALSE(v.IsComplex());
  EXPECT_FALSE(v.IsArray());
  EXPECT_EQ(v.GetNumDependencies(), 0);
  // Reading past the end gives an empty identifier, so callers may probe an index without checking
  // the count first.
  EXPECT_TRUE(v.GetDependency(0).IsEmpty());
  // The initial value points back at the variable that holds it, so every copy has to bind it
  // anew.
  EXPECT_EQ(v.GetInit().GetBoundVar(), &v);
  EXPECT_FALSE(v.HasInitValues());
  EXPECT_EQ(v.GetParentGroup(), nullptr);
}

TEST(PlcVarTooltip, BlockOwnerLocationTypeGroupAndDescription) {
  Owner fb(PLCOBJ_FB, L"FB1");
  CPlcVar x = MakeVar(L"x", L"INT");
  x.SetOwner(&fb);
  x.SetClass(CLASSVAR_INPUT);
  EXPECT_EQ(x.GetTooltipInfo(), L"VAR_INPUT FB1.x : INT");

  CPlcVar g = MakeVar(L"g", L"BOOL");
  ASSERT_TRUE(g.SetLocation(CString(L"%IX0.1")));
  // Without an owner the class reads VAR_GLOBAL, although a fresh variable is CLASSVAR_LOCAL.
  // After a location the colon follows without a space.
  EXPECT_EQ(g.GetTooltipInfo(), L"VAR_GLOBAL g AT %IX0.1: BOOL");
  g.SetClass(CLASSVAR_EXTERNAL);  // an external shows no location
  g.SetOwner(&fb);
  EXPECT_EQ(g.GetTooltipInfo(), L"VAR_EXTERNAL FB1.g : BOOL");

  CPlcVar t = MakeVar(L"t", L"INT");
  t.SetAttr(ATTVAR_CONSTANT);
  // A count of 10 becomes the bounds 0..9; the zeros leave the second and third dimension unused.
  t.SetNumberOfElements(10, 0, 0);
  EXPECT_EQ(t.GetTooltipInfo(), L"VAR_GLOBAL [CONSTANT] t : ARRAY[0..9] OF INT");

  CPlcVar s = MakeVar(L"s", L"STRING[80]");
  s.SetAttr(ATTVAR_RETAIN);
  s.SetGroup(L"G1");
  // Ten characters over the limit: the tooltip keeps the first 50 and appends three dots.
  const CString sixty(L'd', 60);
  s.SetDescription(sixty);
  EXPECT_EQ(s.GetTooltipInfo(), L"VAR_GLOBAL [RETAIN] s : STRING[ 80 ]\nGroup: G1\n" + CString(L'd', 50) + L"...");

  // No type is set here, so the type stays TYVAR_NONE and is shown as "Undefined".
  CPlcVar u;
  u.SetName(L"u");
  EXPECT_EQ(u.GetTooltipInfo(), L"VAR_GLOBAL u : Undefined");
}

TEST(PlcVarTexts, DimensionsAndAddressStrings) {
  CPlcVar a = MakeVar(L"a", L"INT");
  a.GetDims()[0].SetDimension(10);
  a.GetDims()[1].SetMinIndex(1, false);
  a.GetDims()[1].SetMaxIndex(3, false);
  EXPECT_EQ(a.GetDimensionsString(true), L"[0..9, 1..3]");
  EXPECT_EQ(a.GetDimensionsString(false), L"0..9, 1..3");

  CPlcVar s = MakeVar(L"s", L"STRING[80]");
  // For a single string the length stands where an array has its bounds, while a plain INT gives
  // an empty text even with brackets requested.
  EXPECT_EQ(s.GetDimensionsString(true), L"[80]");
  EXPECT_EQ(MakeVar(L"i", L"INT").GetDimensionsString(true), L"");

  CPlcVar g = MakeVar(L"g", L"BOOL");
  g.SetLocation(CString(L"%QX0.1.7"));
  EXPECT_EQ(g.GetAddressString(false), L"g AT %QX0.1.7");
}

// The last subscript runs fastest, and subscripts are offsets from zero that leave out the lower
// bound. In the 2 x 3 array, 4 = 1 * 3 + 1 gives "1,1" although the first dimension starts at 1.
TEST(PlcVarSubscripts, FlatIndexToSubscripts) {
  CPlcVar a = MakeVar(L"a", L"INT");
  a.GetDims()[0].SetMinIndex(1, false);
  a.GetDims()[0].SetMaxIndex(2, false);
  a.GetDims()[1].SetDimension(3);
  EXPECT_EQ(a.GetSubscriptString(4), L"1,1");
  EXPECT_EQ(a.GetSubscriptString(5), L"1,2");
  // Valid flat indexes are 0 to 5; one past the end gives a marker text instead of a subscript.
  EXPECT_EQ(a.GetSubscriptString(6), L"###");

  a.GetDims()[2].SetDimension(2);  // 2 x 3 x 2
  // 7 = 1 * 6 + 0 * 2 + 1, where 6 and 2 are the elements below the first and second dimension.
  EXPECT_EQ(a.GetSubscriptString(7), L"1,0,1");
  a.SetNumberOfElements(5, 0, 0);
  EXPECT_EQ(a.GetSubscriptString(3), L"3");
  // One element counts as no array, so there is no subscript to show; the characters of a string
  // get none either.
  a.SetNumberOfElements(1, 0, 0);
  EXPECT_EQ(a.GetSubscriptString(0), L"");
  EXPECT_EQ(MakeVar(L"s", L"STRING[8]").GetSubscriptString(0), L"");
}

TEST(PlcVarSize, CommaListsAndStringLengths) {
  CPlcVar v = MakeVar(L"v", L"INT");
  EXPECT_TRUE(v.SetSize(L"3,4"));
  EXPECT_EQ(v.GetDims()[0].GetMaxIndex(), 2);
  EXPECT_EQ(v.GetDims()[1].GetMaxIndex(), 3);
  EXPECT_EQ(v.GetArrayElements(), 12);
  // A list that fails to parse must leave the old sizes alone: the valid 3 in front is not
  // applied, and the count stays 12.
  EXPECT_FALSE(v.SetSize(L"3,x"));
  EXPECT_EQ(v.GetArrayElements(), 12);
  EXPECT_FALSE(v.SetSize(L"1,2,3,4"));
  EXPECT_FALSE(v.SetSize(nullptr));
  // An empty text is valid and removes the dimensions, whereas a null pointer is refused.
  EXPECT_TRUE(v.SetSize(L""));
  EXPECT_FALSE(v.IsArray());

  CPlcVar s = MakeVar(L"s", L"STRING");
  s.SetNumberOfElements(4, 0, 0);
  // On a string type the size is the length, not a dimension, and setting it also removes the
  // array of 4. Hence a list of two numbers is refused.
  EXPECT_TRUE(s.SetSize(L"80"));
  EXPECT_EQ(s.GetType().GetStrLen(), 80);
  EXPECT_FALSE(s.IsArray());
  EXPECT_FALSE(s.SetSize(L"1,2"));
}

TEST(PlcVarStringLength, ParseAndSetStringLength) {
  CPlcVar v = MakeVar(L"v", L"STRING[80]");
  // The value is there to show which type changes drop it and which keep it.
  v.GetInit().SetInitString(L"'abc'");
  ASSERT_FALSE(v.GetInit().IsEmpty());

  EXPECT_TRUE(v.ParseAndSetStringLength(L"STRING"));  // the same type again: default 32
  EXPECT_EQ(v.GetType().GetStrLen(), 32);
  EXPECT_FALSE(v.GetInit().IsEmpty());

  // Back to 80 first, so that a kept length can be told from the default of 32.
  v.ParseAndSetStringLength(L"STRING[80]");
  EXPECT_TRUE(v.ParseAndSetStringLength(L"WSTRING"));  // another string type: keeps the length, drops the value
  EXPECT_EQ(v.GetType().GetType(), TYVAR_WSTRING);
  EXPECT_EQ(v.GetType().GetStrLen(), 80);
  EXPECT_TRUE(v.GetInit().IsEmpty());

  // Case and blanks do not matter, and the stored type name is the bare "STRING" without its
  // length.
  EXPECT_TRUE(v.ParseAndSetStringLength(L"string[ 10 ]"));
  EXPECT_EQ(v.GetType().GetType(), TYVAR_STRING);
  EXPECT_EQ(v.GetType().GetStrLen(), 10);
  EXPECT_EQ(v.GetType().GetName().Get(), L"STRING");

  // The length may be the name of a constant; it is then read as text through GetStrLen_Str.
  EXPECT_TRUE(v.ParseAndSetStringLength(L"STRING[LEN]"));
  EXPECT_EQ(v.GetType().GetStrLen_Str(), L"LEN");

  // Refused texts change nothing, so the length is still LEN afterwards.
  EXPECT_FALSE(v.ParseAndSetStringLength(L"STRING(10)"));
  EXPECT_FALSE(v.ParseAndSetStringLength(L"CHAR"));
  EXPECT_EQ(v.GetType().GetStrLen_Str(), L"LEN");

  CPlcVar i = MakeVar(L"i", L"INT");
  // An INT has no string length to hand on, so the default applies.
  EXPECT_TRUE(i.ParseAndSetStringLength(L"WSTRING"));
  EXPECT_EQ(i.GetType().GetStrLen(), 32);
}

TEST(PlcVarParams, DefaultArgumentTexts) {
  Owner fn(PLCOBJ_FUNCTION, L"F");
  Owner fb(PLCOBJ_FB, L"FB");

  CPlcVar i = MakeVar(L"i", L"INT");
  i.SetOwner(&fb);
  i.SetClass(CLASSVAR_INPUT);
  // A written initial value takes precedence over the default of the type.
  i.GetInit().SetInitString(L"5");
  EXPECT_EQ(i.GetFunctionParamInitValue(), L"5");

  struct Case {
    const wchar_t* type;
    const wchar_t* text;
  };
  const Case cases[] = {{L"BOOL", L"FALSE"}, {L"REAL", L"0.0"},  {L"LREAL", L"0.0"},
                        {L"STRING", L"''"},  {L"WSTRING", L"\"\""}, {L"DINT", L"0"}};
  for (const Case& c : cases) {
    CPlcVar p = MakeVar(L"p", c.type);
    p.SetOwner(&fb);
    p.SetClass(CLASSVAR_INPUT);
    EXPECT_EQ(p.GetFunctionParamInitValue(), c.text);
  }

  CPlcVar inst = MakeVar(L"inst", L"Motor");
  inst.SetOwner(&fb);
  EXPECT_TRUE(inst.IsComplex());
  // A composite value has no literal to stand for it, so the text is empty.
  EXPECT_EQ(inst.GetFunctionParamInitValue(), L"");

  CPlcVar out = MakeVar(L"o", L"INT");
  out.SetClass(CLASSVAR_OUTPUT);
  out.SetOwner(&fn);
  EXPECT_EQ(out.GetFunctionParamInitValue(), L"NULL");
  out.SetOwner(&fb);
  EXPECT_EQ(out.GetFunctionParamInitValue(), L"0");

  // The rule depends on the kind of owner, so asking without one is an internal error, reported
  // once and answered with an empty text.
  ProgramErrorCapture capture;
  out.SetOwner(nullptr);
  EXPECT_EQ(out.GetFunctionParamInitValue(), L"");
  EXPECT_EQ(capture.Count(), 1u);

  // An array passed by reference to a function is no composite value.
  CPlcVar arr = MakeVar(L"arr", L"INT");
  arr.SetNumberOfElements(4, 0, 0);
  arr.SetClass(CLASSVAR_INOUT);
  arr.SetOwner(&fn);
  EXPECT_TRUE(arr.IsArrayByReference());
  EXPECT_FALSE(arr.IsComplex());
  arr.SetOwner(&fb);
  EXPECT_FALSE(arr.IsArrayByReference());
  EXPECT_TRUE(arr.IsComplex());
}

TEST(PlcVarCompare, FieldKeys) {
  CPlcVar a = MakeVar(L"v", L"INT");
  // The names differ only in case, which is no difference: no name key is expected below.
  CPlcVar b = MakeVar(L"V", L"DINT");
  b.SetAttr(ATTVAR_RETAIN);
  b.SetClass(CLASSVAR_INPUT);
  b.SetAsVarIO(true);
  b.SetAsVarIORetain(true);
  b.SetLocation(CString(L"%MW1.2"));
  b.GetInit().SetInitString(L"3");
  b.SetNumberOfElements(2, 0, 0);
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  const int count = a.Compare(b, COMPARE_FLAT, fields, items);
  EXPECT_EQ(count, static_cast<int>(fields.size()));
  std::vector<CString> keys;
  for (const CCompareDiffField& f : fields) keys.push_back(f.GetKey());
  // The order counts as well, since the location is picked as the sixth entry below. Turning a
  // scalar into an array of 2 reports both bounds, not just the upper one.
  const std::vector<CString> expected = {L"type_",        L"attr",      L"class_",     L"varIO_",
                                         L"varIORetain_", L"loc_",      L"iMinIndex_", L"iMaxIndex_",
                                         L"m_initString"};
  EXPECT_EQ(keys, expected);
  const CCompareDiffField& loc = *std::next(fields.begin(), 5);
  EXPECT_EQ(loc.GetFirst().GetText(), L"Auto");
  EXPECT_EQ(loc.GetSecond().GetText(), L"%MW1.2");

  fields.clear();
  CPlcVar copy(a);
  EXPECT_EQ(a.Compare(copy, COMPARE_FLAT, fields, items), 0);

  // An object of another class can be compared too; the result is then a difference and not an
  // error.
  CPlcType notAVar(L"INT");
  fields.clear();
  const int baseOnly = a.Compare(notAVar, COMPARE_FLAT, fields, items);
  EXPECT_EQ(baseOnly, static_cast<int>(fields.size()));
  EXPECT_GT(baseOnly, 0);  // the kinds differ
}

TEST(PlcVarCopy, CopiesEverythingButTheGroupLink) {
  CPlcVar a = MakeVar(L"a", L"STRING[20]");
  a.SetGroup(L"G");
  a.SetAttr(ATTVAR_CONSTANT);
  a.SetLocation(CString(L"%IB1.2"));
  a.GetInit().SetInitString(L"'x'");
  a.AddDependency(CPlcIdent(L"N"));
  a.MarkTemp();
  a.SetBitAccessIndex(3);
  CPlcVar b;
  // Assigns to an existing variable; the copy constructor is covered further down with c.
  b = a;
  EXPECT_EQ(b.GetName().Get(), L"a");
  EXPECT_EQ(b.GetGroup(), L"G");
  EXPECT_EQ(b.GetType().GetStrLen(), 20);
  EXPECT_EQ(b.StrAddress(), L"%IB1.2");
  EXPECT_EQ(b.GetInit().GetInitString(), L"'x'");
  // A plain memberwise copy would leave this pointing at a.
  EXPECT_EQ(b.GetInit().GetBoundVar(), &b);
  EXPECT_EQ(b.GetNumDependencies(), 1);
  EXPECT_TRUE(b.IsTemp());
  EXPECT_EQ(b.GetBitAccessIndex(), 3);
  a.RemoveDependency(0);
  EXPECT_EQ(b.GetNumDependencies(), 1);  // an own copy
  EXPECT_TRUE(a.IsEqualDefinition(b));  // dependencies are no part of the definition
  CPlcVar c(b);
  EXPECT_TRUE(c.IsEqualDefinition(b));
  // The string length belongs to the definition, unlike the dependencies.
  c.GetType().SetStrLen(30);
  EXPECT_FALSE(c.IsEqualDefinition(b));
}

// A variable given its own dependencies appends a copy of them: inserting a
// vector's own range into it is not allowed.
TEST(PlcVarDependencies, OwnDependenciesAppendedOnce) {
  CPlcVar v;
  v.AddDependency(CPlcIdent(L"A"));
  v.AddDependency(CPlcIdent(L"B"));
  v.AddDependency(&v);
  ASSERT_EQ(v.GetNumDependencies(), 4);
  EXPECT_EQ(v.GetDependency(2).Get(), L"A");
  EXPECT_EQ(v.GetDependency(3).Get(), L"B");
}

TEST(PlcVarDependencies, AddReplaceRemove) {
  CPlcVar v;
  v.AddDependency(CPlcIdent(L"A"));
  v.AddDependency(CPlcIdent(L"B"));
  CPlcVar w;
  w.AddDependency(&v);
  // Duplicates are kept: the list is now A, B, A, B. Replacing index 1 gives A, C, A, B, and
  // removing index 0 leaves C, A, B.
  w.AddDependency(&v);
  EXPECT_EQ(w.GetNumDependencies(), 4);
  w.ReplaceDependency(1, CPlcIdent(L"C"));
  EXPECT_EQ(w.GetDependency(1).Get(), L"C");
  w.RemoveDependency(0);
  EXPECT_EQ(w.GetDependency(0).Get(), L"C");
  // Removing past the end does nothing.
  w.RemoveDependency(10);
  EXPECT_EQ(w.GetNumDependencies(), 3);
  EXPECT_TRUE(w.GetDependency(10).IsEmpty());
}

TEST(PlcVarBits, BitAccessSizes) {
  CPlcVar d = MakeVar(L"d", L"DINT");
  d.SetBitAccessIndex(3);
  // -1 means that no bit access applies: here the type is signed, next an unsigned type lacks a
  // bit index, and later a BOOL has no location.
  EXPECT_EQ(d.GetBitAccessDataSize(), -1);
  CPlcVar u = MakeVar(L"u", L"UDINT");
  EXPECT_EQ(u.GetBitAccessDataSize(), -1);
  u.SetBitAccessIndex(BITACCESS_VARIABLE);
  EXPECT_EQ(u.GetBitAccessDataSize(), 32);
  EXPECT_TRUE(u.IsBitAccessVariableIndex());
  EXPECT_FALSE(u.IsBitAccessConstIndex());
  CPlcVar b = MakeVar(L"b", L"BOOL");
  b.SetBitAccessIndex(2);
  EXPECT_EQ(b.GetBitAccessDataSize(), -1);
  // For a located BOOL the width comes from the address, not from the type: %IW is a word, so 16
  // bits.
  b.SetLocation(CString(L"%IW0.1"));
  EXPECT_EQ(b.GetBitAccessDataSize(), 16);
}

// Records the renames reported to the declaration holder.
struct RenameLog {
  // The hook is a plain function pointer with no context argument, so the log has to be static and
  // must be cleared before use.
  static std::vector<CString>& Entries() {
    static std::vector<CString> entries;
    return entries;
  }
  // The variable already carries the new name when this is called; the old one is available only
  // through the argument.
  static void Update(CPlcObject& holder, CPlcVar& var, const CPlcIdent& oldName) {
    Entries().push_back(holder.GetName().Get() + L":" + oldName.Get() + L"->" + var.GetName().Get());
  }
};

TEST(PlcVarRename, PatchesTheHolderOnlyWhenItShould) {
  const CPlcVar::DeclarationServices saved = CPlcVar::GetDeclarationServices();
  CPlcVar::DeclarationServices services;
  services.pfnUpdateVarIECDeclaration = &RenameLog::Update;
  CPlcVar::InstallDeclarationServices(services);
  RenameLog::Entries().clear();

  Owner prg(PLCOBJ_PROGRAM, L"Prg");
  Owner itf(PLCOBJ_INTERFACE, L"Itf");
  CPlcVar v;
  v.SetOwner(&prg);
  v.SetName(L"motor");  // empty old name: nothing to patch
  v.SetName(L"MOTOR");  // the same key: nothing happens
  EXPECT_EQ(v.GetName().Get(), L"motor");
  // The one rename that is reported: a program as holder, an old name that is not empty and a new
  // key. The result variable and the interface holder below stay silent.
  v.SetName(L"pump");
  v.SetClass(CLASSVAR_RESULT);
  v.SetName(L"result");
  v.SetClass(CLASSVAR_LOCAL);
  v.SetOwner(&itf);
  v.SetName(L"other");
  // The log is copied and the hook restored before the first ASSERT, because a failing ASSERT
  // leaves the function and would keep the hook installed for later tests.
  const std::vector<CString> entries = RenameLog::Entries();
  CPlcVar::InstallDeclarationServices(saved);

  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], L"Prg:motor->pump");
  EXPECT_EQ(v.GetName().Get(), L"other");
}

TEST(PlcVarRename, RenameInAnOwningListKeepsTheIndex) {
  CPlcObjList list(false, true, L"vars");
  CPlcVar* v = new CPlcVar();
  v->SetName(L"a");
  // The list takes the variable over, so it is not deleted here.
  ASSERT_TRUE(list.AddTail(v));
  v->SetName(L"b");
  EXPECT_EQ(v->GetName().Get(), L"b");
  // The list must move its index entry along with the rename: the new name finds the same object
  // and the old one finds nothing.
  EXPECT_EQ(list.FindByName(L"b"), v);
  EXPECT_EQ(list.FindByName(L"a"), nullptr);
}

TEST(PlcVarCounts, ElementsAndStringSizes) {
  CPlcVar s = MakeVar(L"s", L"WSTRING[10]");
  EXPECT_EQ(s.GetNumberOfElements(), 10);
  // Allocation counts one more character for each string: 11 characters of 2 bytes make 22 bytes,
  // and an array of three needs 3 * 11 = 33.
  EXPECT_EQ(s.GetNumberOfAllocationElements(), 11);
  EXPECT_EQ(s.GetStringSizeInBytes(), 22);
  EXPECT_EQ(s.GetStringSimpleVarAllocBytes(), 22);
  s.SetNumberOfElements(3, 0, 0);
  EXPECT_EQ(s.GetNumberOfElements(), 30);
  EXPECT_EQ(s.GetNumberOfAllocationElements(), 33);
  CPlcVar i = MakeVar(L"i", L"INT");
  i.SetNumberOfElements(2, 3, 0);
  // An unused dimension of 0 is skipped and does not turn the product into 0.
  EXPECT_EQ(i.GetNumberOfElements(), 6);
  EXPECT_EQ(i.GetStringSizeInBytes(), 0);
  EXPECT_EQ(i.NumBits(CPUADDR_SIZE_32), 16);
}

}  // namespace
