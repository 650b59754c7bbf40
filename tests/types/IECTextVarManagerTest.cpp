// The declaration text manager: commits of texts into units, groups and
// types (with the model kept on failure), generated texts, in-place edits
// that keep the user's layout, and the hooks the objects reach it through.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestCaseName.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "parse/ParserDeclException.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/IECTextVarManager.h"
#include "types/PlcEnum.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

using plc::CIECTextVarManager;

// Unlike a variable read from a declaration, the new one has no owner and no block; the tests pass
// it to a unit, group or type, or keep it in a unique_ptr.
CPlcVar* NewVar(const wchar_t* name, const wchar_t* type = L"INT", ATTVAR attr = ATTVAR_NONE) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetAttr(attr);
  return var;
}

// Turns a list into plain strings in list order, so one comparison covers the number, the names
// and the order of the variables.
std::vector<std::wstring> Names(const CPlcObjList& list) {
  std::vector<std::wstring> names;
  for (const CPlcObject* obj : list) names.emplace_back(obj->GetName().Get().GetString());
  return names;
}

// Runs f, which must throw a parser exception, and gives it.
template <class F>
parser::CParserException Thrown(F f) {
  try {
    f();
  } catch (const parser::CParserException& e) {
    return e;
  }
  // The failure is recorded and the test goes on, so an exception with an empty message is
  // returned for the checks that follow.
  ADD_FAILURE() << "no parser exception";
  return parser::CParserException("", -1, -1, -1, -1, -1);
}

// Every test sees the manager behind the object hooks, whatever an earlier
// test installed.
class TextManager : public ::testing::Test {
 protected:
  void SetUp() override { CIECTextVarManager::InstallServices(); }
  // gtest builds a new fixture for each test, so a name callback set on this manager does not
  // reach the next test.
  CIECTextVarManager manager;
};

// ---------------------------------------------------------------------------
// Units

TEST_F(TextManager, ProgramRefusesInputBlocksAndKeepsItsVariables) {
  CPlcProgram prg;
  prg.SetName(L"Main");
  // A variable the text does not contain. If it is still there after the failed commit, the lists
  // were not touched.
  prg.AddVar(NewVar(L"old"));
  const CString text = L"PROGRAM Main\nVAR_INPUT\n\tx : INT;\nEND_VAR\nVAR\n\ty : BOOL;\nEND_VAR\n";
  // The class of the block is checked while the unit still has its old variables, so a refusal
  // leaves the model as it was.
  const parser::CParserException e = Thrown([&] { manager.Commit(text, &prg); });
  EXPECT_EQ(e.GetErrorMessage(), "Invalid variable class");
  EXPECT_EQ(e.GetErrorCode(), 0);
  EXPECT_EQ(e.GetLineStart(), 3);
  EXPECT_EQ(e.GetLineEnd(), 3);
  EXPECT_EQ(e.GetColStart(), 2);
  EXPECT_EQ(Names(prg.GetVarList()), std::vector<std::wstring>{L"old"});

  CPlcFunctionBlock fb;
  fb.SetName(L"Main");
  // The same text, its PROGRAM keyword included, is accepted for a function block: the name in the
  // header has to match, and an input block is allowed here.
  manager.Commit(text, &fb);
  EXPECT_EQ(Names(fb.GetInputVars()), std::vector<std::wstring>{L"x"});
  EXPECT_EQ(Names(fb.GetVarList()), std::vector<std::wstring>{L"y"});
  const CPlcVar* x = CPlcObject::GetAsVar(fb.GetInputVars().front());
  // The commit also ties each new variable to its unit and gives it the class of its block; later
  // renames depend on that owner.
  EXPECT_EQ(x->GetOwner(), &fb);
  EXPECT_EQ(x->GetClass(), CLASSVAR_INPUT);
}

TEST_F(TextManager, ProgramListsByBlockAndRepeatedCommitsReplace) {
  CPlcProgram prg;
  prg.SetName(L"P");
  // The attribute of the block picks the list: k goes to the constants, a and b to the variables,
  // in the order of the text.
  manager.Commit(L"PROGRAM P\nVAR CONSTANT\n\tk : INT := 4;\nEND_VAR\nVAR\n\ta : INT;\n\tb : BOOL;\nEND_VAR\n", &prg);
  EXPECT_EQ(Names(prg.GetConstList()), std::vector<std::wstring>{L"k"});
  EXPECT_EQ(Names(prg.GetVarList()), (std::vector<std::wstring>{L"a", L"b"}));
  manager.Commit(L"PROGRAM P\nVAR\n\tc : INT;\nEND_VAR\n", &prg);
  // The second text has no constant block, so the constant list is emptied. A commit replaces all
  // lists and does not merge.
  EXPECT_TRUE(prg.GetConstList().IsEmpty());
  EXPECT_EQ(Names(prg.GetVarList()), std::vector<std::wstring>{L"c"});
}

TEST_F(TextManager, FunctionResults) {
  CPlcFunction f;
  f.SetName(L"F");
  manager.Commit(L"FUNCTION F : REAL\nVAR_INPUT\n\ti : INT;\nEND_VAR\nVAR_OUTPUT\n\to : INT;\nEND_VAR\n", &f);
  // The type behind the name in the header becomes the result variable, which belongs to the
  // function and has the result class.
  EXPECT_EQ(f.GetResultVar().GetType().GetType(), TYVAR_REAL);
  EXPECT_EQ(f.GetResultVar().GetClass(), CLASSVAR_RESULT);
  EXPECT_EQ(f.GetResultVar().GetOwner(), &f);
  EXPECT_EQ(Names(f.GetInputVars()), std::vector<std::wstring>{L"i"});
  EXPECT_EQ(Names(f.GetOutputVars()), std::vector<std::wstring>{L"o"});

  manager.Commit(L"FUNCTION F\nVAR_INPUT\n\ti : INT;\nEND_VAR\n", &f);
  // A header without a type makes the result void again, and the missing output block empties the
  // outputs of the first commit.
  EXPECT_TRUE(f.GetResultVar().IsVoidResult());
  EXPECT_TRUE(f.GetOutputVars().IsEmpty());
  // The header FUNCTION F has 10 characters and two line feeds follow, hence the 12.
  EXPECT_EQ(manager.Update(&f).Left(12), CString(L"FUNCTION F\n\n"));

  // Methods take the same blocks through their own header.
  CPlcMethod method(nullptr);
  method.SetName(L"Run");
  // This call goes through the method's own hook, which returns success as a bool and lets the
  // caller pass null if no error text is wanted.
  ASSERT_TRUE(method.SetIECDeclarationWithCommit(L"METHOD Run : BOOL\nVAR_IN_OUT\n\tio : INT;\nEND_VAR\n", nullptr, {}));
  EXPECT_EQ(method.GetResultVar().GetType().GetType(), TYVAR_BOOL);
  EXPECT_EQ(Names(method.GetInOutVars()), std::vector<std::wstring>{L"io"});
}

TEST_F(TextManager, HeaderOfAnotherUnitIsRefused) {
  CPlcProgram prg;
  prg.SetName(L"Main");
  // The variables are valid; the name in the header alone stops the commit. It is compared with
  // the object's name before anything is taken over.
  const parser::CParserException e = Thrown([&] { manager.Commit(L"PROGRAM Other\nVAR\n\ta : INT;\nEND_VAR\n", &prg); });
  EXPECT_EQ(e.GetErrorCode(), 16393);
  EXPECT_EQ(e.GetErrorMessage(), "Other");
}

TEST_F(TextManager, NameValidityCallback) {
  CPlcProgram prg;
  prg.SetName(L"P");
  // Names that start with an underscore are refused. The empty name is accepted first, so that
  // name[0] is not read from an empty string.
  manager.SetNameValidityCallback([](const CString& name) { return name.IsEmpty() || name[0] != L'_'; });
  const parser::CParserException e =
      Thrown([&] { manager.Commit(L"PROGRAM P\nVAR\n\tok : INT;\n\t_x : INT;\nEND_VAR\n", &prg); });
  EXPECT_EQ(e.GetErrorMessage(), "duplicated or invalid variable name \"_x\"");
  EXPECT_EQ(e.GetLineStart(), 4);
  EXPECT_TRUE(prg.GetVarList().IsEmpty());

  // A copy carries the callback.
  CIECTextVarManager copy(manager);
  CPlcVarGroup group(L"G");
  // The copy never had a callback set itself, so the exception shows that it was copied along, and
  // that it applies to groups as well as to units.
  EXPECT_THROW(copy.Commit(L"VAR_GLOBAL\n\t_g : INT;\nEND_VAR\n", &group), parser::CParserException);
}

TEST_F(TextManager, InvalidArraySizeKeepsTheUnit) {
  CPlcProgram prg;
  prg.SetName(L"P");
  prg.AddVar(NewVar(L"keep"));
  // The lower bound 5 lies above the upper bound 2. The declaration before it is fine, but it must
  // not get into the unit on its own.
  const parser::CParserException e =
      Thrown([&] { manager.Commit(L"PROGRAM P\nVAR\n\tok : INT;\n\ta : ARRAY[5..2] OF INT;\nEND_VAR\n", &prg); });
  EXPECT_EQ(e.GetErrorMessage(), "Invalid array size");
  EXPECT_EQ(Names(prg.GetVarList()), std::vector<std::wstring>{L"keep"});
}

TEST_F(TextManager, InitialValuesKeepTheUsersText) {
  CPlcProgram prg;
  prg.SetName(L"P");
  manager.Commit(L"PROGRAM P\nVAR\n\ta : ARRAY[0..2] OF INT := [1, 2, (* x *) 3];\nEND_VAR\n", &prg);
  const CPlcVar* a = CPlcObject::GetAsVar(prg.GetVarList().front());
  ASSERT_NE(a, nullptr);
  // The initial value is cut from the text as typed, with its blanks and its comment, not rebuilt
  // from the parsed numbers.
  EXPECT_EQ(a->GetInit().GetInitString(), CString(L"[1, 2, (* x *) 3]"));
}

TEST_F(TextManager, UpdateOfAUnit) {
  CPlcFunctionBlock fb;
  fb.SetName(L"Fb");
  // The text has the inputs first. The generated text further down puts the variables first, so
  // the order of the blocks is not kept by Update.
  manager.Commit(L"FUNCTION_BLOCK Fb\nVAR_INPUT\n\tin : INT;\nEND_VAR\nVAR\n\tlocal : BOOL;\nEND_VAR\n", &fb);
  const CString text = manager.Update(&fb);
  EXPECT_EQ(text.Find(L"FUNCTION_BLOCK Fb\n\n"), 0) << text.GetString();
  const int local = text.Find(L"\tlocal : BOOL;");
  const int input = text.Find(L"\tin : INT;");
  EXPECT_GT(local, 0);
  EXPECT_GT(input, local);  // variables before inputs
  // The generated text commits back to the same model.
  CPlcFunctionBlock again;
  again.SetName(L"Fb");
  // The changed order of the blocks does no harm, because the keyword of a block decides which
  // list its variables go to.
  manager.Commit(text, &again);
  EXPECT_EQ(Names(again.GetInputVars()), std::vector<std::wstring>{L"in"});
  EXPECT_EQ(Names(again.GetVarList()), std::vector<std::wstring>{L"local"});

  ProgramErrorCapture capture;
  // The casts choose the overload, since a bare null would fit more than one object type. A null
  // unit gives an empty text here and a commit without effect below, each with a report instead of
  // an exception.
  EXPECT_TRUE(manager.Update(static_cast<const CPlcProgram*>(nullptr)).IsEmpty());
  manager.Commit(L"VAR\n\ta : INT;\nEND_VAR\n", static_cast<CPlcProgram*>(nullptr));
  EXPECT_EQ(capture.Count(), 2u);
}

// Switches extended (non-ASCII) identifiers on for one test.
class ExtendedNames {
 public:
  // The member is set before the body runs, so it holds the old mode; the destructor puts that
  // back even if the test ends early.
  ExtendedNames() : previous_(CPlcIdent::GetExtendedIdNames()) { CPlcIdent::SetExtendedIdNames(true); }
  ~ExtendedNames() { CPlcIdent::SetExtendedIdNames(previous_); }

 private:
  bool previous_;
};

TEST_F(TextManager, NonAsciiNamesThroughCommitRenameAndDelete) {
  ExtendedNames extended;
  CPlcProgram prg;
  prg.SetName(L"Pr\u00FCf");
  // Four letters before the name ä take two bytes in UTF-8: ü, ö, ß and Ä. Its byte offset is
  // therefore 4 above its character index, and an edit that confused the two would change the
  // wrong place.
  const CString text =
      L"PROGRAM Pr\u00FCf\nVAR\n\tgr\u00F6\u00DFe : INT := 5; (* \u00C4 *)\n\t\u00E4 : BOOL;\nEND_VAR\n";
  manager.Commit(text, &prg);
  EXPECT_EQ(Names(prg.GetVarList()), (std::vector<std::wstring>{L"gr\u00F6\u00DFe", L"\u00E4"}));
  const CString renamed = manager.RenameVar(text, L"\u00E4", L"\u00FCber", &prg);
  EXPECT_EQ(renamed, CString(L"PROGRAM Pr\u00FCf\nVAR\n\tgr\u00F6\u00DFe : INT := 5; (* \u00C4 *)\n\t\u00FCber : "
                             L"BOOL;\nEND_VAR\n"));
  // Works on the already renamed text, so the positions must come from a new parse of that text,
  // not from the commit above.
  const CString deleted = manager.DeleteVar(renamed, L"gr\u00F6\u00DFe");
  EXPECT_EQ(deleted.Find(L"gr\u00F6\u00DFe"), -1);
  EXPECT_GE(deleted.Find(L"\t\u00FCber : BOOL;"), 0);
}

// ---------------------------------------------------------------------------
// Variable groups

TEST_F(TextManager, GroupTakesOnlyGlobalBlocks) {
  CPlcVarGroup group(L"Motors");
  group.AddVar(NewVar(L"kept"));
  // A plain VAR block is valid for a unit but not for a group. The refusal leaves the group's
  // variables in place.
  const parser::CParserException e = Thrown([&] { manager.Commit(L"VAR\n\tv : INT;\nEND_VAR\n", &group); });
  EXPECT_EQ(e.GetErrorMessage(), "Invalid variable class");
  EXPECT_EQ(Names(*group.GetVarList()), std::vector<std::wstring>{L"kept"});

  // All blocks feed the one list of the group, so the attribute stored with each variable is what
  // still tells the blocks apart.
  manager.Commit(L"VAR_GLOBAL CONSTANT\n\tc : INT := 3;\nEND_VAR\nVAR_GLOBAL CONSTANT RETAIN\n\tcr : INT := 1;\nEND_VAR\n"
                 L"VAR_GLOBAL RETAIN\n\tr : INT;\nEND_VAR\n",
                 &group);
  ASSERT_EQ(Names(*group.GetVarList()), (std::vector<std::wstring>{L"c", L"cr", L"r"}));
  const CPlcVar* c = CPlcObject::GetAsVar(group.GetVarList()->front());
  EXPECT_EQ(c->GetAttr(), ATTVAR_CONSTANT);
  // The variable knows its group in two ways, by name and by pointer, and the commit sets both.
  EXPECT_EQ(c->GetGroup(), CString(L"Motors"));
  EXPECT_EQ(c->GetParentGroup(), &group);
  EXPECT_EQ(c->GetInit().GetInitString(), CString(L"3"));
  // cr comes from a CONSTANT RETAIN block. An attribute holds one of the two, and constant wins.
  EXPECT_EQ(CPlcObject::GetAsVar(*std::next(group.GetVarList()->begin()))->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_EQ(CPlcObject::GetAsVar(group.GetVarList()->back())->GetAttr(), ATTVAR_RETAIN);
}

TEST_F(TextManager, UpdateOfAGroupWritesThreeBlocksInOrder) {
  CPlcVarGroup group(L"G");
  // Added in the order retain, constant, plain, the reverse of what the text must show in part, so
  // the order of the list cannot produce the expected result.
  group.AddVar(NewVar(L"r", L"INT", ATTVAR_RETAIN));
  group.AddVar(NewVar(L"c", L"INT", ATTVAR_CONSTANT));
  group.AddVar(NewVar(L"p", L"BOOL"));
  const CString text = manager.Update(&group);
  // The line feed belongs to the search text; without it the search would also match VAR_GLOBAL
  // CONSTANT and VAR_GLOBAL RETAIN.
  const int plain = text.Find(L"VAR_GLOBAL\n");
  const int constant = text.Find(L"VAR_GLOBAL CONSTANT\n");
  const int retain = text.Find(L"VAR_GLOBAL RETAIN\n");
  EXPECT_EQ(plain, 0) << text.GetString();
  EXPECT_GT(constant, plain);
  EXPECT_GT(retain, constant);
  EXPECT_GT(text.Find(L"\tp : BOOL;"), plain);
  EXPECT_LT(text.Find(L"\tp : BOOL;"), constant);
}

TEST_F(TextManager, GroupCommitNamesVariablesHeldByAnotherGroup) {
  CPlcGlobalVars globals;
  auto* motors = new CPlcVarGroup(L"Motors");
  motors->AddVar(NewVar(L"speed"));
  auto* valves = new CPlcVarGroup(L"Valves");
  valves->AddVar(NewVar(L"open", L"BOOL"));
  // Both groups must be in the same global list, because that is where a commit looks for names
  // used elsewhere.
  ASSERT_EQ(globals.AddGroup(motors), GLOBALVARS_OK);
  ASSERT_EQ(globals.AddGroup(valves), GLOBALVARS_OK);

  const parser::CParserException e = Thrown([&] {
    manager.Commit(L"VAR_GLOBAL\n\topen : BOOL;\n\tspeed : INT;\n\tnew1 : INT;\nEND_VAR\n", valves);
  });
  EXPECT_EQ(e.GetErrorMessage(), "Variable names used by another group of the global list: speed");
  EXPECT_EQ(e.GetLineStart(), 3);
  // Neither group has changed: new1 was not added and speed was not moved.
  EXPECT_EQ(Names(*valves->GetVarList()), std::vector<std::wstring>{L"open"});
  EXPECT_EQ(Names(*motors->GetVarList()), std::vector<std::wstring>{L"speed"});

  // Its own names are no clash.
  manager.Commit(L"VAR_GLOBAL\n\topen : BOOL;\n\tnew1 : INT;\nEND_VAR\n", valves);
  EXPECT_EQ(Names(*valves->GetVarList()), (std::vector<std::wstring>{L"open", L"new1"}));
  // The commit also makes the new variable known to the global list, which finds it by name.
  EXPECT_NE(globals.FindByName(L"new1"), nullptr);
}

// ---------------------------------------------------------------------------
// Structures and enumerations

struct LocationCase {
  // The text behind AT, used to build the declaration and again as the end of the expected
  // message.
  const wchar_t* at;
  // The start of the message; the test adds the location to it.
  const char* error;  // null: accepted
};

// gtest finds this function by the parameter type and uses it to describe a failing case readably.
void PrintTo(const LocationCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.at) << (c.error != nullptr ? " refused" : " accepted");
}

class StructLocations : public TextManager, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(StructLocations, MemberLocationsAreChecked) {
  CPlcStruct s;
  s.SetName(L"S");
  s.AddVar(NewVar(L"old"));
  const CString text = CString(L"S : STRUCT\n\tm AT ") + GetParam().at + L" : BOOL;\nEND_STRUCT;\n";
  if (GetParam().error == nullptr) {
    manager.Commit(text, &s);
    ASSERT_EQ(Names(s.GetElementsList()), std::vector<std::wstring>{L"m"});
    EXPECT_EQ(CPlcObject::GetAsVar(s.GetElementsList().front())->GetOwner(), &s);
    // The accepted forms, %X1.3 and %B3, name no input or output area, so they count as relative
    // to the start of the structure.
    EXPECT_TRUE(CPlcObject::GetAsVar(s.GetElementsList().front())->GetLocation().IsRelative());
  } else {
    const parser::CParserException e = Thrown([&] { manager.Commit(text, &s); });
    EXPECT_EQ(e.GetErrorMessage(), std::string(GetParam().error) + TStringToUtf8(CString(GetParam().at)));
    EXPECT_EQ(e.GetLineStart(), 2);
    // A refused location keeps the old member, so the members are replaced after all locations
    // have been checked.
    EXPECT_EQ(Names(s.GetElementsList()), std::vector<std::wstring>{L"old"});
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, StructLocations,
                         ::testing::Values(LocationCase{L"%IW2.0", "Invalid datablock location: "},
                                           LocationCase{L"%QX0.1", "Invalid datablock location: "},
                                           LocationCase{L"%X1.3", nullptr}, LocationCase{L"%B3", nullptr}),
                         [](const ::testing::TestParamInfo<LocationCase>& info) {
                           // gtest allows just letters, digits and underscores in such names,
                           // while the locations contain a percent sign and dots.
                           return testcase::Name(info.param.at);
                         });

TEST_F(TextManager, StructureCommitAndOverlap) {
  CPlcStruct s;
  s.SetName(L"Pt");
  // OVERLAP belongs to the structure as a whole and is kept as a flag of the object, not with the
  // members.
  manager.Commit(L"Pt : STRUCT OVERLAP\n\tx : INT;\n\ty : INT := 2;\nEND_STRUCT;\n", &s);
  EXPECT_TRUE(s.IsOverlapped());
  EXPECT_EQ(Names(s.GetElementsList()), (std::vector<std::wstring>{L"x", L"y"}));
  const CString generated = manager.Update(&s);
  EXPECT_GE(generated.Find(L"Pt"), 0) << generated.GetString();
  EXPECT_GE(generated.Find(L"y : INT := 2;"), 0) << generated.GetString();
}

TEST_F(TextManager, EnumerationCommit) {
  CPlcEnum e;
  e.SetName(L"Colour");
  // The base type stands between the name and the list; each enumerator takes it over.
  manager.Commit(L"Colour : INT (RED, GREEN := 5, BLUE);\n", &e);
  EXPECT_EQ(e.GetBaseType(), TYVAR_INT);
  ASSERT_EQ(Names(e.GetElementsList()), (std::vector<std::wstring>{L"RED", L"GREEN", L"BLUE"}));
  const CPlcVar* green = CPlcObject::GetAsVar(*std::next(e.GetElementsList().begin()));
  // An enumerator is a constant with two type details: the base type INT as its kind and the name
  // of the enumeration as its type name.
  EXPECT_EQ(green->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_EQ(green->GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(green->GetType().GetName().Get(), CString(L"Colour"));
  EXPECT_EQ(green->GetInit().GetInitString(), CString(L"5"));
  EXPECT_EQ(green->GetOwner(), &e);

  manager.Commit(L"Colour : (A, B);\n", &e);
  // Without a base type in the text the result is DINT. The INT of the first commit does not carry
  // over.
  EXPECT_EQ(e.GetBaseType(), TYVAR_DINT);
  EXPECT_EQ(Names(e.GetElementsList()), (std::vector<std::wstring>{L"A", L"B"}));
}

TEST_F(TextManager, TypedefAndSubrangeCommits) {
  CPlcTypeDef t;
  t.SetName(L"Vec");
  // 4(0.0) repeats the value four times, one for each of the elements 0 to 3.
  manager.Commit(L"Vec : ARRAY[0..3] OF REAL := [4(0.0)];\n", &t);
  EXPECT_EQ(t.GetType().GetType(), TYVAR_REAL);
  EXPECT_EQ(t.GetArrayDimensions(), 1);
  EXPECT_FALSE(t.GetInit().GetInitString().IsEmpty());
  manager.Commit(L"Vec : INT;\n", &t);
  EXPECT_EQ(t.GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(t.GetArrayDimensions(), 0);  // the new definition replaces the old one whole
  EXPECT_TRUE(t.GetInit().IsEmpty());

  CPlcSubrange r;
  r.SetName(L"Percent");
  // The name matches although its case differs, and the object then takes over the spelling of the
  // text.
  manager.Commit(L"PERCENT : INT (0..100);\n", &r);
  EXPECT_EQ(r.GetName().Get(), CString(L"PERCENT"));
  EXPECT_EQ(r.GetBaseType().GetType(), TYVAR_INT);
  EXPECT_EQ(r.GetValMin().GetInitString(), CString(L"0"));
  EXPECT_EQ(r.GetValMax().GetInitString(), CString(L"100"));
}

// ---------------------------------------------------------------------------
// Edits

TEST_F(TextManager, RenameVarByIdentifierKeepsTheLayout) {
  const CString text = L"VAR\n\t(* speed is the set point *)\n\tSPEED : INT; (* rpm *)\n\tspeedMax : INT;\nEND_VAR\n";
  // The search ignores the case and finds SPEED. The word in the comment and the longer name
  // speedMax stay, because a declared identifier is replaced, not each matching piece of text.
  EXPECT_EQ(manager.RenameVar(text, L"speed", L"velocity", nullptr),
            CString(L"VAR\n\t(* speed is the set point *)\n\tvelocity : INT; (* rpm *)\n\tspeedMax : INT;\nEND_VAR\n"));
  // A text that declares a name twice is refused before anything is renamed.
  const CString twice = L"VAR_INPUT\n\ta : INT;\nEND_VAR\nVAR\n\ta : INT;\nEND_VAR\n";
  // Replacing one of two equal names would leave it open which was meant. The duplicate check of
  // the parse stops this, with its code 4102.
  EXPECT_EQ(Thrown([&] { manager.RenameVar(twice, L"A", L"b", nullptr); }).GetErrorCode(), 4102);
}

TEST_F(TextManager, EditsOfUnknownNamesThrow) {
  const CString text = L"VAR\n\ta : INT;\nEND_VAR\n";
  // An unknown name is an error, not a silent return of the old text; the message ends with the
  // name that was looked for.
  EXPECT_EQ(Thrown([&] { manager.RenameVar(text, L"nope", L"x", nullptr); }).GetErrorMessage(),
            "Could not find variable to rename: nope");
  EXPECT_EQ(Thrown([&] { manager.DeleteVar(text, L"nope"); }).GetErrorMessage(),
            "Could not find variable to delete: nope");
  CPlcStruct s;
  s.SetName(L"S");
  // With a structure as the last argument the text is read as a type definition, and its members
  // are searched: there is an m but no a.
  EXPECT_EQ(Thrown([&] { manager.RenameVar(L"S : STRUCT\n\tm : INT;\nEND_STRUCT;\n", L"a", L"b", &s); })
                .GetErrorMessage(),
            "Could not find variable to rename: a");
}

TEST_F(TextManager, AddAndDeleteKeepComments) {
  const CString text = L"VAR_GLOBAL\n\t(* keep me *)\n\ta : INT;\nEND_VAR\n";
  std::unique_ptr<CPlcVar> b(NewVar(L"b", L"BOOL"));
  // b has no owner and no attribute, so it counts as a plain global and fits the existing
  // VAR_GLOBAL block instead of getting a new one.
  const CString added = manager.AddVar(text, b.get());
  EXPECT_GE(added.Find(L"(* keep me *)"), 0);
  // The order of the three places shows that the new line stands behind the last variable and
  // still inside the block.
  EXPECT_GT(added.Find(L"\tb : BOOL;"), added.Find(L"\ta : INT;")) << added.GetString();
  EXPECT_LT(added.Find(L"\tb : BOOL;"), added.Find(L"END_VAR")) << added.GetString();
  const CString deleted = manager.DeleteVar(added, L"b");
  EXPECT_EQ(deleted.Find(L"b : BOOL"), -1);
  // After adding and deleting, the comment and the line below it are still next to each other as
  // at the start.
  EXPECT_GE(deleted.Find(L"(* keep me *)\n\ta : INT;"), 0) << deleted.GetString();
}

TEST_F(TextManager, RenameObjectReplacesWholeIdentifiersOnly) {
  CPlcStruct t;
  t.SetName(L"T");
  // The name is a single letter that also occurs in TYPE, TIME and Tx and on its own in both
  // comments. Just the T that is being declared may change.
  const CString text = L"(* TYPE of T *)\nT : STRUCT\n\tTx : TIME; (* T *)\nEND_STRUCT;\n";
  EXPECT_EQ(manager.RenameObject(text, L"Point", &t),
            CString(L"(* TYPE of T *)\nPoint : STRUCT\n\tTx : TIME; (* T *)\nEND_STRUCT;\n"));

  CPlcProgram prg;
  prg.SetName(L"Main");
  // Main1 starts with the old name but is a longer identifier, so it stays.
  EXPECT_EQ(manager.RenameObject(L"PROGRAM Main\nVAR\n\tMain1 : INT;\nEND_VAR\n", L"Other", &prg),
            CString(L"PROGRAM Other\nVAR\n\tMain1 : INT;\nEND_VAR\n"));

  ProgramErrorCapture capture;
  // Without an object there is no old name to look for: the text comes back as it was, with one
  // report.
  EXPECT_EQ(manager.RenameObject(text, L"X", nullptr), text);
  EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(TextManager, SetEnumBaseTypeKeepsTheName) {
  CPlcEnum e;
  e.SetName(L"PRINTMODE");
  // INT also stands in the comment before the declaration, so a plain search for the first match
  // would change the wrong word.
  const CString text = L"(* INT until now *)\nPRINTMODE : INT (DRAFT, FINAL);\n";
  EXPECT_EQ(manager.SetEnumBaseType(text, TYVAR_DINT, &e), CString(L"(* INT until now *)\nPRINTMODE : DINT (DRAFT, FINAL);\n"));

  // A text that names no base type comes back unchanged, reported.
  ProgramErrorCapture capture;
  // There is no type name to replace here, and the method does not insert one.
  const CString bare = L"PRINTMODE : (DRAFT, FINAL);\n";
  EXPECT_EQ(manager.SetEnumBaseType(bare, TYVAR_INT, &e), bare);
  EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(TextManager, SourceReferenceOfADeclaration) {
  const CString text = L"PROGRAM P\nVAR\n\ta : INT;\n\tb : BOOL;\nEND_VAR\n";
  const CSourceRef ref = manager.GetSourceReference(text, L"B");
  EXPECT_EQ(ref.m_nSrcLine, 4);
  EXPECT_EQ(ref.m_nCol, 2);
  EXPECT_GT(ref.m_nEndCol, ref.m_nCol);
  EXPECT_TRUE(ref.IsHeader());
  // The name is kept as the caller wrote it, not as the text spells it.
  EXPECT_EQ(ref.GetNameInfo(), CString(L"B"));
  const CSourceRef none = manager.GetSourceReference(text, L"zz");
  EXPECT_EQ(none.m_nSrcLine, 0);
  EXPECT_FALSE(none.IsHeader());
}

// ---------------------------------------------------------------------------
// The objects' hooks

TEST_F(TextManager, FailedCommitOfAUnitKeepsItsVariables) {
  CPlcProgram prg;
  prg.SetName(L"P");
  ASSERT_TRUE(prg.SetIECDeclarationWithCommit(L"PROGRAM P\nVAR\n\ta : INT;\nEND_VAR\n", nullptr, {}));
  CString error;
  const CString broken = L"PROGRAM P\nVAR\n\ta : INT;\n\tb ! INT;\nEND_VAR\n";
  // The hook turns the parser's exception into false and an error text. The broken text is stored
  // all the same, so the user can go on editing it, while the variables stay those of the last
  // good commit.
  EXPECT_FALSE(prg.SetIECDeclarationWithCommit(broken, &error, {}));
  EXPECT_EQ(Names(prg.GetVarList()), std::vector<std::wstring>{L"a"});
  EXPECT_TRUE(prg.GetIECDeclaration().GetIECDeclarationHasErrors());
  EXPECT_EQ(prg.GetIECDeclarationString(), broken);
  EXPECT_GE(error.Find(L"near line 4"), 0) << error.GetString();
}

TEST_F(TextManager, RenamingAVariableOfAnActiveUnitRewritesItsText) {
  CPlcProgram prg;
  prg.SetName(L"P");
  const CString text = L"PROGRAM P\n(* motor data *)\nVAR\n\tspeed : INT := 3; (* set point *)\n\n\tload : INT;\nEND_VAR\n";
  ASSERT_TRUE(prg.SetIECDeclarationWithCommit(text, nullptr, {}));
  CPlcVar* speed = prg.FindVariable(L"speed");
  ASSERT_NE(speed, nullptr);
  // The variable reaches the text through its owner: the new name is patched into the stored
  // declaration, and the comments, the initial value and the empty line stay.
  speed->SetName(L"rpm");
  EXPECT_EQ(prg.GetIECDeclarationString(),
            CString(L"PROGRAM P\n(* motor data *)\nVAR\n\trpm : INT := 3; (* set point *)\n\n\tload : INT;\nEND_VAR\n"));

  // An inactive text is regenerated instead.
  CPlcProgram fresh;
  fresh.SetName(L"Q");
  // Added straight to the model, without a commit, so this unit has no active text; its
  // declaration is written from the variables when it is read.
  fresh.AddVar(NewVar(L"v"));
  CPlcVar* v = fresh.FindVariable(L"v");
  v->SetName(L"w");
  EXPECT_FALSE(fresh.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_GE(fresh.GetIECDeclarationString().Find(L"\tw : INT;"), 0);

  // The unit's own name follows a rename as well.
  prg.SetName(L"Renamed");
  // PROGRAM, a blank, the new name with 7 characters and the line feed make 16. Line comments of
  // the user follow behind that.
  EXPECT_EQ(prg.GetIECDeclarationString().Left(16), CString(L"PROGRAM Renamed\n"));
}

TEST_F(TextManager, RenamingAStructureNamedTLeavesTypeAlone) {
  CPlcStruct s;
  s.SetName(L"T");
  // The old name T is also part of TYPE and TIME and stands alone in the comment; none of these
  // may change with the structure.
  const CString text = L"(* TYPE T *)\nT : STRUCT\n\ta : TIME;\nEND_STRUCT;\n";
  ASSERT_TRUE(s.SetIECDeclarationWithCommit(text, nullptr, {}));
  s.SetName(L"Point");
  EXPECT_EQ(s.GetName().Get(), CString(L"Point"));
  EXPECT_EQ(s.GetIECDeclarationString(), CString(L"(* TYPE T *)\nPoint : STRUCT\n\ta : TIME;\nEND_STRUCT;\n"));

  // A member rename is patched too.
  CPlcVar* a = s.FindVariable(L"a");
  ASSERT_NE(a, nullptr);
  // The owner is a type here, not a unit, and the member's rename is patched into its text in the
  // same way.
  a->SetName(L"alpha");
  EXPECT_EQ(s.GetIECDeclarationString(), CString(L"(* TYPE T *)\nPoint : STRUCT\n\talpha : TIME;\nEND_STRUCT;\n"));

  // Inside a list the text follows the list's rename.
  CPlcObjList list(false, L"Structs");
  auto* listed = new CPlcStruct();
  listed->SetName(L"T");
  ASSERT_TRUE(listed->SetIECDeclarationWithCommit(text, nullptr, {}));
  list.AddTail(listed);
  // In a list the new name must reach two places, the search by name and the declaration text; the
  // two checks below cover one each.
  listed->SetName(L"U");
  EXPECT_EQ(list.FindByName(L"U"), listed);
  EXPECT_EQ(listed->GetIECDeclarationString(), CString(L"(* TYPE T *)\nU : STRUCT\n\ta : TIME;\nEND_STRUCT;\n"));
}

TEST_F(TextManager, EnumerationHooks) {
  CPlcEnum e;
  e.SetName(L"PRINTMODE");
  ASSERT_TRUE(e.SetIECDeclarationWithCommit(L"PRINTMODE : INT (DRAFT, FINAL);\n", nullptr, {}));
  // With true as second argument the change is also written into the stored text, where INT
  // becomes DINT and the elements stay.
  e.SetBaseType(TYVAR_DINT, true);
  EXPECT_EQ(e.GetBaseType(), TYVAR_DINT);
  EXPECT_EQ(e.GetIECDeclarationString(), CString(L"PRINTMODE : DINT (DRAFT, FINAL);\n"));
  e.SetName(L"MODE");
  EXPECT_EQ(e.GetIECDeclarationString(), CString(L"MODE : DINT (DRAFT, FINAL);\n"));

  // A failed commit keeps elements and base type.
  CString error;
  // The empty place between the commas is a syntax error. The text also says INT, so an unchanged
  // DINT shows that no part of it was taken over.
  EXPECT_FALSE(e.SetIECDeclarationWithCommit(L"MODE : INT (DRAFT,, );\n", &error, {}));
  EXPECT_EQ(e.GetBaseType(), TYVAR_DINT);
  EXPECT_EQ(Names(e.GetElementsList()), (std::vector<std::wstring>{L"DRAFT", L"FINAL"}));
  EXPECT_FALSE(error.IsEmpty());
}

TEST_F(TextManager, SubrangeAndTypedefHooks) {
  CPlcSubrange r;
  r.SetName(L"Pct");
  ASSERT_TRUE(r.SetIECDeclarationWithCommit(L"Pct : INT (0..100);\n", nullptr, {}));
  EXPECT_EQ(r.GetValMax().GetInitString(), CString(L"100"));
  // The upper bound is missing. The model keeps 0..100, while the error mark belongs to the stored
  // text.
  EXPECT_FALSE(r.SetIECDeclarationWithCommit(L"Pct : INT (0..);\n", nullptr, {}));
  EXPECT_EQ(r.GetValMax().GetInitString(), CString(L"100"));  // the previous definition stays
  EXPECT_TRUE(r.GetIECDeclaration().GetIECDeclarationHasErrors());

  CPlcTypeDef t;
  t.SetName(L"Speed");
  ASSERT_TRUE(t.SetIECDeclarationWithCommit(L"Speed : INT;\n", nullptr, {}));
  // The type name is the first word of the stored text and is replaced there, just as with
  // structures and enumerations.
  t.SetName(L"Velocity");
  EXPECT_EQ(t.GetIECDeclarationString(), CString(L"Velocity : INT;\n"));

  // Inactive texts are generated from the model.
  CPlcTypeDef generated;
  generated.SetName(L"Flag");
  EXPECT_GE(generated.GetIECDeclarationString().Find(L"Flag"), 0);
}

TEST_F(TextManager, GroupHooks) {
  CPlcVarGroup group(L"G");
  const CString text = L"VAR_GLOBAL\n\t(* pumps *)\n\tp1 : BOOL;\n\tp2 : BOOL;\nEND_VAR\n";
  ASSERT_TRUE(group.SetIECDeclarationWithCommit(text, nullptr, {}));
  CPlcVar* p1 = CPlcObject::GetAsVar(group.GetVarList()->front());
  // The variable belongs to a group and has no unit as owner, so the rename reaches the text
  // through the group.
  p1->SetName(L"pump1");
  EXPECT_EQ(group.GetIECDeclarationString(), CString(L"VAR_GLOBAL\n\t(* pumps *)\n\tpump1 : BOOL;\n\tp2 : BOOL;\nEND_VAR\n"));

  CString error;
  EXPECT_FALSE(group.SetIECDeclarationWithCommit(L"VAR\n\tx : INT;\nEND_VAR\n", &error, {}));
  // p2 and the renamed pump1 are both still there after the refused text.
  EXPECT_EQ(group.GetVarList()->GetCount(), 2);
  CString expected;
  expected.Format(LoadTranslatedString(1086), L"Invalid variable class", 2, 2);
  EXPECT_EQ(error, expected);
}

TEST_F(TextManager, ChangeGroupMovesTheDeclaration) {
  CPlcGlobalVars globals;
  auto* from = new CPlcVarGroup(L"From");
  auto* to = new CPlcVarGroup(L"To");
  ASSERT_EQ(globals.AddGroup(from), GLOBALVARS_OK);
  ASSERT_EQ(globals.AddGroup(to), GLOBALVARS_OK);
  // Both groups get a committed text, so the move has to edit two texts and not just the lists.
  ASSERT_TRUE(from->SetIECDeclarationWithCommit(L"VAR_GLOBAL\n\ta : INT;\n\tm : BOOL;\nEND_VAR\n", nullptr, {}));
  ASSERT_TRUE(to->SetIECDeclarationWithCommit(L"VAR_GLOBAL\n\tb : INT;\nEND_VAR\n", nullptr, {}));
  CPlcVar* m = CPlcObject::GetAsVar(from->GetVarList()->back());
  // The variable leaves the model and text of one group and enters those of the other; the checks
  // below look for its line in both texts, and for b, which must stay.
  ASSERT_TRUE(from->ChangeGroup(m, to));
  EXPECT_EQ(from->GetIECDeclarationString().Find(L"m : BOOL"), -1);
  EXPECT_GE(to->GetIECDeclarationString().Find(L"\tm : BOOL;"), 0) << to->GetIECDeclarationString().GetString();
  EXPECT_GE(to->GetIECDeclarationString().Find(L"\tb : INT;"), 0);
}

TEST_F(TextManager, LinkOfAVariableCarriesItsSourceLine) {
  CPlcProgram prg;
  prg.SetName(L"Prg");
  ASSERT_TRUE(prg.SetIECDeclarationWithCommit(L"PROGRAM Prg\nVAR\n\ta : INT;\n\tx : BOOL;\nEND_VAR\n", nullptr, {}));
  const CPlcVar* x = prg.FindVariable(L"x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetPLCLink(), CString(L"V:MAIN:PRG.X#4!"));

  // An active text that does not parse gives a link without position.
  prg.AccessIECDeclaration().SetIECDeclarationString(L"VAR x ! END_VAR");
  EXPECT_EQ(x->GetPLCLink(), CString(L"V:MAIN:PRG.X"));
}

TEST_F(TextManager, AddressStringWithType) {
  std::unique_ptr<CPlcVar> a(NewVar(L"a", L"INT"));
  // Setting the bounds of the first dimension is enough to make the variable an array. It has no
  // location, so the AT part is missing from the result.
  a->GetDims()[0].SetMinIndex(0, false);
  a->GetDims()[0].SetMaxIndex(9, true);
  EXPECT_EQ(a->GetAddressString(true), CString(L"a : ARRAY[0..9] OF INT"));
}

}  // namespace
