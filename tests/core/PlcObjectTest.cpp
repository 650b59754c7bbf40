/*
 * Checks the base behaviour of CPlcObject with GoogleTest, using TestObject as the concrete class
 * so that kind, source type and owner can be chosen freely. The tests start with object
 * identifiers and links, which are built from the owner chain and parsed back, and go on to the
 * kind table, keywords, comparison, copying, list membership, tooltips and defaults. Two settings
 * reach beyond a single object: case sensitivity, switched by CaseSensitivityGuard, and the unit
 * services, which TestUnitServices supplies and which must be alive before SFC owners are
 * recognised. Refused operations are checked through ProgramErrorCapture, which has to exist
 * before the call that reports.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "PlcObjectTestSupport.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"

using rktest::CaseSensitivityGuard;
using rktest::TestObject;
using rktest::TestUnitServices;

// ---- object identifiers and links ---------------------------------------------------

TEST(PlcObjectSID, MakeObjectSIDUpperCasesUnlessCaseSensitive) {
  // An identifier is prefix, module and path joined by colons. An empty or null module name falls
  // back to MAIN.
  EXPECT_EQ(CPlcObject::MakeObjectSID(PLCOBJ_PROGRAM, L"", L"Main_Prg"), L"P:MAIN:MAIN_PRG");
  EXPECT_EQ(CPlcObject::MakeObjectSID(PLCOBJ_PROGRAM, nullptr, L"Main_Prg"), L"P:MAIN:MAIN_PRG");
  EXPECT_EQ(CPlcObject::MakeObjectSID(PLCOBJ_FB, L"Lib", L"fb1.x"), L"FB:LIB:FB1.X");
  // In case-sensitive mode the name keeps its spelling, so Main_Prg is no longer turned into
  // MAIN_PRG.
  CaseSensitivityGuard sensitive(true);
  EXPECT_EQ(CPlcObject::MakeObjectSID(PLCOBJ_PROGRAM, L"", L"Main_Prg"), L"P:MAIN:Main_Prg");
}

// The path comes from the owner chain and keeps its spelling, while the identifier is upper-cased:
// Prg.X becomes PRG.X. The module LIB is taken from the source name of the object's own reference.
TEST(PlcObjectSID, VariableOfProgramGivesPathSIDAndLink) {
  TestObject prg(L"Prg", PLCOBJ_PROGRAM);
  TestObject x(L"X", PLCOBJ_VAR);
  x.SetOwner(&prg);
  x.AccessSourceRef().SetSourceName(L"Lib");
  EXPECT_EQ(x.GetFullObjPath(), L"Prg.X");
  EXPECT_EQ(x.GetObjectSID(), L"V:LIB:PRG.X");

  // The same reference is changed step by step to show which position wins in the link: the code
  // reference first, then m_nSrcLine, then m_nLine. A header position adds "!" at the end.
  CSourceRef ref;
  ref.m_nSrcLine = 12;
  ref.m_nLine = 3;
  ref.SetHeader(true);
  // Both lines are set, and m_nSrcLine wins: 12 is written and 3 is ignored.
  EXPECT_EQ(x.GetPLCLink(ref), L"V:LIB:PRG.X#12!");

  ref.m_nSrcLine = 0;
  ref.SetHeader(false);
  EXPECT_EQ(x.GetPLCLink(ref), L"V:LIB:PRG.X#3");  // the line when there is no source line

  ref.SetCodeRef(L"N1.3");
  // The marker changes as well: "^" introduces a code reference, "#" a line number. m_nLine is
  // still 3 here but no longer appears.
  EXPECT_EQ(x.GetPLCLink(ref), L"V:LIB:PRG.X^N1.3");  // a code reference wins over the line

  CSourceRef none;
  // A reference without any position adds no marker, so the link equals the plain object
  // identifier.
  EXPECT_EQ(x.GetPLCLink(none), L"V:LIB:PRG.X");
}

TEST(PlcObjectSID, SfcChildrenUseSlashAndTheOutermostKind) {
  // Must stay alive during the checks. Without the services an SFC owner is not recognised and the
  // units would join with "." instead of "/".
  TestUnitServices services;
  TestObject task(L"Task1", PLCOBJ_TASK);
  TestObject prog(L"Prog", PLCOBJ_PROGRAM, TYSOURCE_SFC);
  TestObject action(L"Action", PLCOBJ_PROGRAM, TYSOURCE_ST);
  TestObject var(L"Var", PLCOBJ_VAR);
  prog.SetOwner(&task);
  action.SetOwner(&prog);
  var.SetOwner(&action);

  EXPECT_EQ(action.GetFullObjPath(), L"Prog/Action");  // the task ends the walk
  EXPECT_TRUE(action.HasSFCParent());
  // prog is SFC itself, but what counts is the owner, and a task is not an SFC unit.
  EXPECT_FALSE(prog.HasSFCParent());
  EXPECT_FALSE(var.HasSFCParent());  // not a unit
  // The separator depends on the object the path is asked for. Action alone gives Prog/Action, yet
  // the same pair inside the variable's path is joined with a dot.
  EXPECT_EQ(var.GetFullObjPath(), L"Prog.Action.Var");  // only units join with "/"
  EXPECT_EQ(action.GetObjectSID(), L"P:MAIN:PROG/ACTION");

  // An action of an SFC function block takes the function block's kind.
  TestObject fb(L"Fb", PLCOBJ_FB, TYSOURCE_SFC);
  TestObject fbAction(L"Step1_Act", PLCOBJ_PROGRAM, TYSOURCE_IL);
  fbAction.SetOwner(&fb);
  // fbAction is declared as a program, but the prefix comes from the outermost unit, so it is FB
  // and not P.
  EXPECT_EQ(fbAction.GetObjectSID(), L"FB:MAIN:FB/STEP1_ACT");

  // A source name with "/" that begins with the path replaces it.
  CSourceRef ref;
  // The object's path is Fb/Step1_Act. This source name starts with it, so the longer text is used
  // as the path; Other/Step1_Act below does not start with it and is ignored. The module stays
  // MAIN in both cases.
  ref.SetSourceName(L"Fb/Step1_Act/Sub");
  EXPECT_EQ(fbAction.GetObjectSID(&ref), L"FB:MAIN:FB/STEP1_ACT/SUB");
  ref.SetSourceName(L"Other/Step1_Act");
  EXPECT_EQ(fbAction.GetObjectSID(&ref), L"FB:MAIN:FB/STEP1_ACT");
}

// Same owner relation as in the SFC test, but no TestUnitServices is created. The code must fall
// back to the dot and not fail.
TEST(PlcObjectSID, WithoutTheUnitServiceNoOwnerCountsAsSfc) {
  TestObject prog(L"Prog", PLCOBJ_PROGRAM, TYSOURCE_SFC);
  TestObject action(L"Action", PLCOBJ_PROGRAM);
  action.SetOwner(&prog);
  EXPECT_EQ(action.GetFullObjPath(), L"Prog.Action");
  EXPECT_FALSE(action.HasSFCParent());
}

// A and B own each other, so a walk without a stop condition would never return. Starting at A it
// takes B, meets A again and ends, which gives B/A with each name once.
TEST(PlcObjectSID, OwnerCycleEndsTheWalk) {
  TestUnitServices services;
  TestObject a(L"A", PLCOBJ_PROGRAM, TYSOURCE_SFC);
  TestObject b(L"B", PLCOBJ_PROGRAM, TYSOURCE_SFC);
  a.SetOwner(&b);
  b.SetOwner(&a);
  EXPECT_EQ(a.GetFullObjPath(), L"B/A");
  EXPECT_TRUE(a.HasSFCParent());
  EXPECT_EQ(a.GetObjectSID(), L"P:MAIN:B/A");
}

// One link text and the parts expected from parsing it. The fields from type to header match those
// of CPLCLinkInfo.
struct LinkCase {
  const wchar_t* text;
  enuPLCObjType type;
  const wchar_t* module;
  const wchar_t* path;
  const wchar_t* name;
  int line;
  const wchar_t* codeRef;
  bool header;
};

TEST(PlcObjectLink, ParsePLCLinkCases) {
  // The name is the part of the path after the last dot, so FB1.X gives X, while PROG/ACT stays
  // whole because "/" does not split it. A malformed link leaves all parts empty, but an unknown
  // prefix in a well-formed link clears just the type and keeps module, path and name.
  const LinkCase cases[] = {
      {L"P:MAIN:PRG#12", PLCOBJ_PROGRAM, L"MAIN", L"PRG", L"PRG", 12, L"", false},
      {L"FB::A.B^N1", PLCOBJ_FB, L"", L"A.B", L"B", 0, L"N1", false},
      {L"V:LIB:FB1.X!", PLCOBJ_NULL, L"", L"", L"", 0, L"", false},  // "!" without "#" or "^"
      {L"V:LIB:FB1.X#7!", PLCOBJ_VAR, L"LIB", L"FB1.X", L"X", 7, L"", true},
      {L"P:MAIN:PROG/ACT^N1.3", PLCOBJ_PROGRAM, L"MAIN", L"PROG/ACT", L"PROG/ACT", 0, L"N1.3", false},
      {L"X:M:P", PLCOBJ_NULL, L"M", L"P", L"P", 0, L"", false},  // unknown prefix
      {L"VG:LIB:G1", PLCOBJ_VARGROUP, L"LIB", L"G1", L"G1", 0, L"", false},
      {L"P:MAIN", PLCOBJ_NULL, L"", L"", L"", 0, L"", false},  // three tokens
      {L"P#MAIN:X:Y", PLCOBJ_NULL, L"", L"", L"", 0, L"", false},  // second token no colon
      {L"P:MAIN:PRG#", PLCOBJ_NULL, L"", L"", L"", 0, L"", false},  // marker with nothing after it
      {L"P:MAIN:PRG:X", PLCOBJ_NULL, L"", L"", L"", 0, L"", false},  // no position marker after the path
      {L"P:MAIN:X", PLCOBJ_PROGRAM, L"MAIN", L"X", L"X", 0, L"", false},
      {L"", PLCOBJ_NULL, L"", L"", L"", 0, L"", false},
  };
  for (const LinkCase& c : cases) {
    // Adds the link text to failure messages, since every row runs through the same checks.
    SCOPED_TRACE(testing::Message() << CStringToStdString(c.text));
    const CPLCLinkInfo info = CPlcObject::ParsePLCLink(c.text);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.module, c.module);
    EXPECT_EQ(info.path, c.path);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.line, c.line);
    EXPECT_EQ(info.codeRef, c.codeRef);
    EXPECT_EQ(info.header, c.header);
  }
  EXPECT_EQ(CPlcObject::ParsePLCLink(nullptr).type, PLCOBJ_NULL);
}

// Round trip: the reference has m_nLine 41 and the header flag, so the link is P:MAIN:PRG#41! and
// its parts come back. The path returns as PRG, because the spelling of Prg is lost when the
// identifier is upper-cased.
TEST(PlcObjectLink, LinkOfAnObjectParsesBack) {
  TestObject prg(L"Prg", PLCOBJ_PROGRAM);
  CSourceRef ref;
  ref.m_nLine = 41;
  ref.SetHeader(true);
  const CPLCLinkInfo info = CPlcObject::ParsePLCLink(prg.GetPLCLink(ref));
  EXPECT_EQ(info.type, PLCOBJ_PROGRAM);
  EXPECT_EQ(info.module, L"MAIN");
  EXPECT_EQ(info.path, L"PRG");
  EXPECT_EQ(info.line, 41);
  EXPECT_TRUE(info.header);
}

// ---- kind table ------------------------------------------------------------------------------

struct KindCase {
  // Held as a plain number so that the table can also contain values that are no single kind, such
  // as 3.
  unsigned value;
  const wchar_t* typeName;
  const wchar_t* name;
  const wchar_t* sid;
};

TEST(PlcObjectKinds, TableTexts) {
  // Kinds are single bits. The rows also cover gaps such as 4 and 0x10000, the combination 3 and
  // the bit above the last kind; these must give UNKNOWN OBJECT and empty texts. REFERENCE and
  // INSTRUCTION have a type name but neither a short name nor a prefix.
  const KindCase cases[] = {
      {0, L"NULL OBJECT", L"", L""},
      {1, L"REFERENCE", L"", L""},
      {2, L"VARIABLE", L"VAR", L"V"},
      {4, L"UNKNOWN OBJECT", L"", L""},
      {8, L"PROGRAM", L"PROGRAM", L"P"},
      {16, L"INSTRUCTION", L"", L""},
      {32, L"LABEL", L"", L""},
      {64, L"FUNCTION BLOCK", L"FUNCTIONBLOCK", L"FB"},
      {128, L"FUNCTION", L"FUNCTION", L"F"},
      {256, L"TASK", L"TASK", L"T"},
      {512, L"OPERATOR", L"OPERATOR", L"O"},
      {1024, L"TYPE", L"TYPE", L""},
      {2048, L"MACRO", L"MACRO", L"MAC"},
      {4096, L"ENUM", L"ENUM", L"EN"},
      {8192, L"STRUCT", L"STRUCT", L"STRU"},
      {16384, L"SUBRANGE", L"SUBRANGE", L"SUBR"},
      {32768, L"TYPEDEF", L"TYPEDEF", L"TD"},
      {0x10000, L"UNKNOWN OBJECT", L"", L""},
      {0x20000, L"METHOD", L"METHOD", L"M"},
      {0x40000, L"INTERFACE", L"INTERFACE", L"I"},
      {0x80000, L"METHOD PROTOTYPE", L"METHODPROTOTYPE", L"MP"},
      {0x100000, L"VARIABLES GROUP", L"VARGROUP", L"VG"},
      {3, L"UNKNOWN OBJECT", L"", L""},
      {0x200000, L"UNKNOWN OBJECT", L"", L""},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.value);
    const auto type = static_cast<enuPLCObjType>(c.value);
    TestObject obj(L"o", type);
    // Filled beforehand to prove that TypeName replaces the text and does not append to it. The
    // call returns the string it was given.
    CString out = L"junk";
    EXPECT_EQ(&obj.TypeName(out), &out);
    EXPECT_EQ(out, c.typeName);
    EXPECT_EQ(CPlcObject::GetNameFromObjType(type), c.name);
    EXPECT_EQ(CPlcObject::GetSIDTypeFromObjType(type), c.sid);
    // Kinds without a prefix, TYPE among them, cannot be found again from it; an empty prefix
    // gives PLCOBJ_NULL, as checked after the loop.
    if (*c.sid != 0) {
      EXPECT_EQ(CPlcObject::GetObjTypeFromSIDType(c.sid), type);
    }
  }
  EXPECT_EQ(CPlcObject::GetObjTypeFromSIDType(L"fb"), PLCOBJ_NULL);  // prefixes match exactly
  EXPECT_EQ(CPlcObject::GetObjTypeFromSIDType(L"Q"), PLCOBJ_NULL);
  EXPECT_EQ(CPlcObject::GetObjTypeFromSIDType(L""), PLCOBJ_NULL);
}

// Group membership is easy to mix up for methods: a METHOD is a POU, but its prototype is a
// definition and not a POU. TYPE is not a definition either, although TYPEDEF is.
TEST(PlcObjectKinds, GroupsAndKindTests) {
  for (enuPLCObjType t : {PLCOBJ_PROGRAM, PLCOBJ_FB, PLCOBJ_FUNCTION, PLCOBJ_METHOD}) EXPECT_TRUE(CPlcObject::IsPOUType(t));
  for (enuPLCObjType t : {PLCOBJ_METHODPROTOTYPE, PLCOBJ_INTERFACE, PLCOBJ_TASK, PLCOBJ_VAR})
    EXPECT_FALSE(CPlcObject::IsPOUType(t));
  for (enuPLCObjType t : {PLCOBJ_TYPEDEF, PLCOBJ_STRUCT, PLCOBJ_ENUM, PLCOBJ_SUBRANGE, PLCOBJ_INTERFACE, PLCOBJ_MACRO,
                          PLCOBJ_METHODPROTOTYPE})
    EXPECT_TRUE(CPlcObject::IsDefinitionType(t));
  EXPECT_FALSE(CPlcObject::IsDefinitionType(PLCOBJ_TYPE));

  TestObject prg(L"P", PLCOBJ_PROGRAM), st(L"S", PLCOBJ_STRUCT), en(L"E", PLCOBJ_ENUM);
  // Four plain variables whose role depends on the owner alone: none makes a global variable, a
  // program a local one, a structure a member and an enum an element.
  TestObject global(L"G"), local(L"L"), member(L"M"), element(L"X");
  local.SetOwner(&prg);
  member.SetOwner(&st);
  element.SetOwner(&en);
  EXPECT_TRUE(global.IsGlobalVar());
  EXPECT_FALSE(local.IsGlobalVar());
  EXPECT_TRUE(local.IsLocalVar());
  EXPECT_TRUE(member.IsStructElement());
  EXPECT_FALSE(member.IsLocalVar());
  EXPECT_TRUE(element.IsEnumElement());
  // The static tests accept a null pointer and answer false, so callers may pass the result of a
  // lookup directly.
  EXPECT_FALSE(CPlcObject::IsVar(nullptr));
  EXPECT_FALSE(CPlcObject::IsPOU(nullptr));
  EXPECT_TRUE(CPlcObject::IsProgram(&prg));

  TestObject fb(L"F", PLCOBJ_FB), fn(L"F", PLCOBJ_FUNCTION), group(L"G", PLCOBJ_VARGROUP);
  EXPECT_TRUE(fb.HasImagesSupport());
  EXPECT_TRUE(fn.HasImagesSupport());
  EXPECT_TRUE(group.HasImagesSupport());
  EXPECT_FALSE(prg.HasImagesSupport());  // programs carry no pictures

  // Checked casts give the object only for exactly its kind.
  EXPECT_EQ(global.GetAsVar<TestObject>(), &global);
  EXPECT_EQ(global.GetAsGlobalVar<TestObject>(), &global);
  EXPECT_EQ(local.GetAsGlobalVar<TestObject>(), nullptr);
  EXPECT_EQ(prg.GetAsVar<TestObject>(), nullptr);
  // The POU cast covers a group of kinds, so a function block passes it but fails the program
  // cast.
  EXPECT_EQ(fb.GetAsPOU<TestObject>(), &fb);
  EXPECT_EQ(fb.GetAsProgram<TestObject>(), nullptr);
  // The static form takes a base pointer, and a null pointer simply comes back as null.
  EXPECT_EQ(CPlcObject::GetAsStruct<TestObject>(static_cast<CPlcObject*>(&st)), &st);
  EXPECT_EQ(CPlcObject::GetAsStruct<TestObject>(static_cast<CPlcObject*>(nullptr)), nullptr);
  const CPlcObject& constEnum = en;
  EXPECT_EQ(constEnum.GetAsEnum<TestObject>(), &en);
  // The accumulator is told apart by its class, not only by its kind.
  EXPECT_EQ(global.GetAsAccumulator<TestObject>(), &global);
}

// ---- keywords and name comparison -----------------------------------------------------------

TEST(PlcObjectKeywords, TablesHoldTheirWords) {
  // Counts words up to the null pointer that ends each table. A table without that end mark would
  // let the loop run past it.
  auto count = [](TYKEYWD t) {
    int n = 0;
    for (const wchar_t* const* w = CPlcObject::GetKeywords(t); *w; ++w) ++n;
    return n;
  };
  EXPECT_EQ(count(TYKEYWD_FBD), 20);
  EXPECT_EQ(count(TYKEYWD_ST), 31);
  EXPECT_EQ(count(TYKEYWD_ST_EXT), 33);
  EXPECT_EQ(count(TYKEYWD_SFC), 18);
  EXPECT_EQ(count(TYKEYWD_DECL), 20);
  // The extended table has two words more than the 31 of the plain ST table. WAITING and
  // END_WAITING are expected right after END_WHILE, so inserting a word earlier in the table
  // breaks these index checks.
  EXPECT_STREQ(CPlcObject::GetKeywords(TYKEYWD_ST_EXT)[19], L"WAITING");
  EXPECT_STREQ(CPlcObject::GetKeywords(TYKEYWD_ST_EXT)[20], L"END_WAITING");
  EXPECT_STREQ(CPlcObject::GetKeywords(TYKEYWD_ST_EXT)[18], L"END_WHILE");

  // A value outside the known tables gives null and one program error, so callers have to check
  // the result before walking it.
  ProgramErrorCapture capture;
  EXPECT_EQ(CPlcObject::GetKeywords(static_cast<TYKEYWD>(7)), nullptr);
  EXPECT_EQ(capture.Count(), 1u);
}

// The whole text must match a word: END_IFX and "IF x" both fail. Operators and a line break count
// as keywords too, an empty text does not.
TEST(PlcObjectKeywords, IsKeywordCases) {
  struct Case {
    const wchar_t* text;
    bool keyword;
  } cases[] = {
      {L"end_if", true},   {L"END_IF", true},     {L"WAITING", false},  // not in a searched table
      {L"END_IFX", false}, {L"IF x", false},      {L"var_input", true},  {L"$fb", true},
      {L"{ CODE:", true},  {L"initial_step", true}, {L":=", true},       {L"\n", true},
      {L"", false},        {L"Motor", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CPlcObject::IsKeyword(c.text), c.keyword) << CStringToStdString(c.text);

  // The words are stored in upper case, so in case-sensitive mode the lower-case spelling is an
  // ordinary name.
  CaseSensitivityGuard sensitive(true);
  EXPECT_FALSE(CPlcObject::IsKeyword(L"end_if"));
  EXPECT_TRUE(CPlcObject::IsKeyword(L"END_IF"));
}

TEST(PlcObjectKeywords, NameChecksRefuseKeywords) {
  EXPECT_FALSE(CPlcIdent::CheckName(L"end_var"));
  EXPECT_TRUE(CPlcIdent::CheckName(L"Motor_1"));
}

TEST(PlcObjectKeywords, CompareStringsAndCaseTransform) {
  EXPECT_TRUE(CPlcObject::CompareStrings(L"abc", L"ABC"));
  // Text in single quotes is a literal and is compared exactly, even while names ignore case.
  EXPECT_FALSE(CPlcObject::CompareStrings(L"'abc'", L"'ABC'"));
  EXPECT_TRUE(CPlcObject::CompareStrings(L"'abc'", L"'abc'"));
  // Null is equal to nothing, not even to another null.
  EXPECT_FALSE(CPlcObject::CompareStrings(nullptr, nullptr));
  EXPECT_FALSE(CPlcObject::CompareStrings(L"a", nullptr));
  CString text = L"Motor_1";
  // Works in place, and follows the case mode: the second call below, under the guard, leaves the
  // text as it was.
  CPlcObject::CaseTransformString(text);
  EXPECT_EQ(text, L"MOTOR_1");

  CaseSensitivityGuard sensitive(true);
  EXPECT_FALSE(CPlcObject::CompareStrings(L"abc", L"ABC"));
  text = L"Motor_1";
  CPlcObject::CaseTransformString(text);
  EXPECT_EQ(text, L"Motor_1");
}

// ---- compare ----------------------------------------------------------------------------------

TEST(PlcObjectCompare, BaseFieldsInOrderWithTypedValues) {
  // The two objects are set up to differ in each of the nine base fields expected below. Fields
  // set on one side are compared with the default on the other.
  TestObject a(L"A", PLCOBJ_VAR), b(L"B", PLCOBJ_PROGRAM);
  b.AccessVersion().SetVersion(L"2.1.0");
  a.SetDescription(L"first");
  a.SetGroup(L"g1");
  b.SetReadOnly(true);
  b.SetHidden(true);
  a.SetTitle(L"t");
  b.SetExcludeFromBuild(true);

  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  // The result is the number of differences, equal to the entries added to fields. A flat
  // comparison of these objects adds no child items.
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 9);
  EXPECT_TRUE(items.empty());
  // The order is part of the expected result, since the checks below step through the list by
  // position.
  const std::vector<CString> keys = {L"objType", L"m_version", L"descr",   L"group",           L"name_",
                                     L"readonly_", L"hidden_",  L"title_", L"excludeFromBuild_"};
  ASSERT_EQ(fields.size(), keys.size());
  auto f = fields.begin();
  for (const CString& key : keys) EXPECT_EQ((f++)->GetKey(), key);

  f = fields.begin();
  EXPECT_EQ(f->GetFirst().GetKind(), CCompareValue::UInt);
  // The kinds are stored as numbers: 2 for the variable and 8 for the program.
  EXPECT_EQ(f->GetFirst().GetUInt(), 2u);
  EXPECT_EQ(f->GetSecond().GetUInt(), 8u);
  ++f;
  EXPECT_EQ(f->GetFirst().GetText(), L"1.0.0");
  EXPECT_EQ(f->GetSecond().GetText(), L"2.1.0");
  ++f;
  EXPECT_EQ(f->GetFirst().GetText(), L"first");
  EXPECT_EQ(f->GetSecond().GetText(), L"");
  // Moves from the description over the group to the name.
  std::advance(f, 2);
  EXPECT_EQ(f->GetFirst().GetText(), L"A");  // names as written
  ++f;
  EXPECT_EQ(f->GetFirst().GetKind(), CCompareValue::Bool);
  EXPECT_FALSE(f->GetFirst().GetBool());
  EXPECT_TRUE(f->GetSecond().GetBool());
}

// Names that differ just in case are equal while case is ignored, so motor and MOTOR give no
// difference. In case-sensitive mode they give one.
TEST(PlcObjectCompare, NamesCompareByKey) {
  TestObject a(L"motor"), b(L"MOTOR");
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 0);
  EXPECT_TRUE(fields.empty());
  CaseSensitivityGuard sensitive(true);
  // Created after the guard, so both the building and the comparing of these names happen in
  // case-sensitive mode. fields is still empty from the first call, so the one entry belongs to
  // the second.
  TestObject c(L"motor"), d(L"MOTOR");
  EXPECT_EQ(c.Compare(d, COMPARE_FLAT, fields, items), 1);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.front().GetKey(), L"name_");
}

// ---- copy, names, parent lists ----------------------------------------------------------------

TEST(PlcObjectCopy, CopyBelongsToNoListAndLeavesTheGroup) {
  // The first argument false makes an owning list. That is why the object is created with new and
  // never deleted by the test.
  CPlcObjList list(false, L"owner");
  auto* obj = new TestObject(L"Pump", PLCOBJ_FB);
  obj->SetGroup(L"Drives");
  obj->SetTitle(L"Title");
  obj->SetDescription(L"Text");
  obj->SetReadOnly(true);
  obj->SetHidden(true);
  obj->SetExcludeFromBuild(true);
  obj->SetExcludeFromBuildIfNotDefString(L"SIM");
  obj->AccessAddr().SetAbsoluteAddress(CPlcAddrBase(0x100u));
  ASSERT_TRUE(list.AddTail(obj));

  TestObject copy(*obj);
  EXPECT_EQ(copy.GetParentList(), nullptr);
  EXPECT_EQ(copy.GetName().Get(), L"Pump");
  EXPECT_EQ(copy.GetObjectType(), PLCOBJ_FB);
  EXPECT_TRUE(copy.IsReadOnly());
  EXPECT_TRUE(copy.IsHidden());
  EXPECT_TRUE(copy.GetExcludeFromBuild());
  EXPECT_EQ(copy.GetExcludeFromBuildIfNotDefString(), L"SIM");
  EXPECT_EQ(copy.GetTitle(), L"Title");
  EXPECT_EQ(copy.GetDescription(), L"Text");
  // The original is in group Drives, but a copy starts without a group, just as it starts without
  // a list.
  EXPECT_EQ(copy.GetGroup(), L"");
  EXPECT_TRUE(copy.GetAddr() == obj->GetAddr());
  EXPECT_EQ(copy.GetSourceRef().m_pObject, &copy);  // the copy's own position
  EXPECT_EQ(obj->GetSourceRef().m_pObject, obj);

  // A source reference that belongs to another object is copied as it is.
  TestObject other(L"Other");
  TestObject third(L"Third");
  // The position refers to a different object than its holder, so copying must not redirect it.
  // Only a reference to the holder itself is moved to the copy.
  third.AccessSourceRef().m_pObject = &other;
  TestObject thirdCopy(third);
  EXPECT_EQ(thirdCopy.GetSourceRef().m_pObject, &other);
}

// Assigning a plain object over one with texts, address and version gives
// the defaults back, but the group stays; and the other way round.
TEST(PlcObjectCopy, AssigningAPlainObjectResetsAllButTheGroup) {
  TestObject rich(L"Rich");
  rich.SetGroup(L"Drives");
  rich.SetTitle(L"Title");
  rich.SetDescription(L"Text");
  rich.SetExcludeFromBuildIfNotDefString(L"SIM");
  rich.AccessAddr().SetAbsoluteAddress(CPlcAddrBase(0x100u));
  rich.AccessVersion().SetVersion(L"2.3.4");
  const TestObject plain(L"Plain");
  // The cast selects the assignment of the base class, so its own handling of texts, address,
  // version and group is what gets tested.
  static_cast<CPlcObject&>(rich) = plain;
  EXPECT_EQ(rich.GetGroup(), L"Drives");
  EXPECT_EQ(rich.GetTitle(), L"");
  EXPECT_EQ(rich.GetDescription(), L"");
  EXPECT_EQ(rich.GetExcludeFromBuildIfNotDefString(), L"");
  EXPECT_TRUE(rich.GetAddr() == plain.GetAddr());
  EXPECT_EQ(rich.GetVersion().ToString(), L"1.0.0");

  TestObject target(L"Target");
  TestObject source(L"Source");
  source.SetDescription(L"Text");
  // Changes the first part of the default version, so 1.0.0 becomes 7.0.0.
  source.AccessVersion().SetPart(0, 7);
  static_cast<CPlcObject&>(target) = source;
  EXPECT_EQ(target.GetDescription(), L"Text");
  EXPECT_EQ(target.GetVersion().ToString(), L"7.0.0");
  EXPECT_EQ(target.GetGroup(), L"");
  // Emptying a text of an object that has none changes nothing.
  TestObject empty(L"Empty");
  empty.SetDescription(L"");
  empty.SetGroup(CString());
  EXPECT_EQ(empty.GetDescription(), L"");
  EXPECT_EQ(empty.GetVersion(), CNumericVersion());
}

// Assignment brings a new name but not a new list: the object stays in its list, which must now
// find it under B and no longer under A. A stale key would make lookups return an object with a
// different name.
TEST(PlcObjectCopy, AssigningIntoAListedObjectKeepsItsListInStep) {
  CPlcObjList list(false, true, L"owner");
  auto* obj = new TestObject(L"A");
  ASSERT_TRUE(list.AddTail(obj));
  TestObject source(L"B");
  *obj = source;
  EXPECT_EQ(obj->GetParentList(), &list);
  EXPECT_EQ(list.FindByName(L"B"), obj);
  EXPECT_EQ(list.FindByName(L"A"), nullptr);
}

// Renaming a listed object has to update the key in its list. The lookups use another case than
// the names, which works because names ignore case by default.
TEST(PlcObjectNames, SetNameThroughTheParentListRekeysIt) {
  CPlcObjList list(false, true, L"owner");
  auto* obj = new TestObject(L"Old");
  ASSERT_TRUE(list.AddTail(obj));
  obj->SetName(L"New");
  EXPECT_EQ(obj->GetName().Get(), L"New");
  EXPECT_EQ(obj->GetParentList(), &list);
  EXPECT_EQ(list.FindByName(L"new"), obj);
  EXPECT_EQ(list.FindByName(L"old"), nullptr);

  // A formatted name takes the same care of the list: Item_7 is found as ITEM_7.
  obj->FormatName(L"Item_%d", 7);
  EXPECT_EQ(list.FindByName(L"ITEM_7"), obj);
}

TEST(PlcObjectLists, SecondOwningListAndReferenceListAreRefused) {
  // The first argument true makes ref a reference list. Locals are destroyed in reverse order, so
  // ref goes before a, the list that owns the object.
  CPlcObjList a(false, L"a"), b(false, L"b"), ref(true, L"r");
  auto* obj = new TestObject(L"X");
  ASSERT_TRUE(a.AddTail(obj));
  {
    ProgramErrorCapture capture;
    EXPECT_FALSE(b.AddTail(obj));  // an object added to a second owning list stays with the first
    EXPECT_EQ(capture.Count(), 1u);
    // The record's line is compared by exact value, so changing the number in the reporting code
    // means changing it here too.
    EXPECT_EQ(capture.Records()[0].line, 1403);
  }
  EXPECT_EQ(obj->GetParentList(), &a);
  EXPECT_TRUE(b.IsEmpty());

  {
    ProgramErrorCapture capture;
    // Setting the parent directly is refused in the same way while the object still belongs to
    // another list; the old parent stays and one error is reported.
    obj->SetParentList(&b);
    EXPECT_EQ(obj->GetParentList(), &a);
    EXPECT_EQ(capture.Count(), 1u);
  }
  TestObject loose(L"Loose");
  {
    ProgramErrorCapture capture;
    // This object has no parent yet, so the refusal here is caused by the kind of list alone: a
    // reference list cannot be a parent.
    loose.SetParentList(&ref);
    EXPECT_EQ(loose.GetParentList(), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Records()[0].line, 1405);
  }
  EXPECT_TRUE(ref.AddTail(obj));  // a reference list may point at it
  EXPECT_EQ(obj->GetParentList(), &a);
}

// Deleting an object that is still listed is reported as a program error, but the object also
// removes itself, so the list keeps no pointer to freed memory.
TEST(PlcObjectLists, DestroyedObjectLeavesItsList) {
  CPlcObjList list(false, L"owner");
  auto* keep = new TestObject(L"Keep");
  auto* gone = new TestObject(L"Gone");
  ASSERT_TRUE(list.AddTail(keep));
  ASSERT_TRUE(list.AddTail(gone));
  {
    ProgramErrorCapture capture;
    delete gone;
    // Stops the test if nothing was captured, because the next line reads the first record.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Records()[0].line, 282);
  }
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.FindByName(L"Gone"), nullptr);
  EXPECT_EQ(list[0], keep);
  // An index past the end gives null, so the gap is not kept and the remaining object stays at
  // index 0.
  EXPECT_EQ(list[1], nullptr);
}

// ---- tooltip and description ----------------------------------------------------------------

TEST(PlcObjectTooltip, TypeTitleOrDescriptionAndPrototype) {
  TestObject var(L"V");
  EXPECT_EQ(var.GetTooltipInfo(), L"Type: VARIABLE");
  var.SetDescription(L"speed");
  EXPECT_EQ(var.GetTooltipInfo(), L"Type: VARIABLE\nDescription: speed");
  var.SetTitle(L"Speed");
  EXPECT_EQ(var.GetTooltipInfo(), L"Type: VARIABLE\nTitle: Speed");  // the title wins

  // Functions, methods and method prototypes get an extra prototype line, whose text in these
  // tests is the name in brackets. A program gets none, although it is a POU.
  TestUnitServices services;
  TestObject fn(L"Fn", PLCOBJ_FUNCTION), method(L"M", PLCOBJ_METHOD), proto(L"MP", PLCOBJ_METHODPROTOTYPE);
  TestObject prg(L"P", PLCOBJ_PROGRAM);
  EXPECT_EQ(fn.GetTooltipInfo(), L"Type: FUNCTION\nPrototype: (Fn)");
  EXPECT_EQ(method.GetTooltipInfo(), L"Type: METHOD\nPrototype: (M)");
  EXPECT_EQ(proto.GetTooltipInfo(), L"Type: METHOD PROTOTYPE\nPrototype: (MP)");
  EXPECT_EQ(prg.GetTooltipInfo(), L"Type: PROGRAM");
}

// Each control character becomes one space and runs are not merged: the pair \r\n gives two spaces
// and the tab one.
TEST(PlcObjectTooltip, SingleLineDescription) {
  TestObject obj(L"O");
  obj.SetDescription(L"a\r\nb\tc");
  EXPECT_EQ(obj.GetSingleLineDescription(), L"a  b c");
}

// ---- base defaults ---------------------------------------------------------------------------

TEST(PlcObjectBase, NewObjectDefaults) {
  TestObject obj;
  EXPECT_EQ(obj.GetVersion().ToString(), L"1.0.0");
  EXPECT_FALSE(obj.IsEncoded());
  EXPECT_FALSE(obj.GetAddr().IsAlloc());
  EXPECT_EQ(obj.GetOwner(), nullptr);
  EXPECT_EQ(obj.GetSourceObject(), nullptr);
  // The source reference points at its own object from the start, which is what copying later
  // relies on to tell an own position from a foreign one.
  EXPECT_EQ(obj.GetSourceRef().m_pObject, &obj);
  // A reference list, so collecting children would not take ownership of them. The base object has
  // no children and leaves it empty.
  CPlcObjList target(true, L"t");
  obj.GetAllChildrenObjects(target, true);
  EXPECT_TRUE(target.IsEmpty());
}

namespace {
// Raises one shared counter in each overload, so a visit is noticed whichever kind it is sent to.
class CountingVisitor : public plc::CPlcObjectVisitor {
 public:
  int visits = 0;
  void Visit(CPlcVarGroup&) override { ++visits; }
  void Visit(CPlcVar&) override { ++visits; }
  void Visit(CPlcTypeDef&) override { ++visits; }
  void Visit(CPlcType&) override { ++visits; }
  void Visit(CPlcTask&) override { ++visits; }
  void Visit(CPlcSubrange&) override { ++visits; }
  void Visit(CPlcStruct&) override { ++visits; }
  void Visit(CPlcFunctionBlock&) override { ++visits; }
  void Visit(CPlcMethodPrototype&) override { ++visits; }
  void Visit(CPlcMethod&) override { ++visits; }
  void Visit(CPlcFunction&) override { ++visits; }
  void Visit(CPlcProgram&) override { ++visits; }
  void Visit(CPlcOprRef&) override { ++visits; }
  void Visit(CPlcOperator&) override { ++visits; }
  void Visit(CPlcMacro&) override { ++visits; }
  void Visit(CPlcLabel&) override { ++visits; }
  void Visit(CPlcInterface&) override { ++visits; }
  void Visit(CPlcInstr&) override { ++visits; }
  void Visit(CPlcIndexRef&) override { ++visits; }
  void Visit(CPlcEnum&) override { ++visits; }
};
}  // namespace

// The base Accept has no concrete kind to pass to a visitor. It reports a program error and calls
// no Visit, which shows up when a derived class does not override it.
TEST(PlcObjectBase, AcceptWithoutOverrideReportsAndVisitsNothing) {
  TestObject obj(L"O");
  CountingVisitor visitor;
  ProgramErrorCapture capture;
  obj.Accept(visitor);
  EXPECT_EQ(visitor.visits, 0);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Records()[0].file, "PlcObject");
  EXPECT_EQ(capture.Records()[0].line, 126);
}
