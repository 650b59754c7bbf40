/*
 * Covers two layers of reading variable references. ResolveReference is called again and again on
 * the same text and hands out one element per call, with the position and some attributes carried
 * over from the call before. CPlcVarInstanceParser finds the names that are variables of a given
 * unit and marks each with (%); GetInstancedVarDef then puts an instance prefix in place of the
 * marks. Name matching depends on the global case setting of CPlcIdent, which the fixture puts
 * back after each test.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "TestCaseName.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcMethod.h"
#include "core/PlcProgram.h"
#include "parse/PlcReferenceParser.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// Turns wide text into UTF-8 for failure messages; the pointer must not be null, since wcslen
// reads it.
std::string Narrow(const wchar_t* text) { return WideToUtf8(text, std::wcslen(text)); }

// One element as ResolveReference reports it: its text and the letters of
// its attributes (I index, P pointer, R reference, A array, C complex,
// E reference to array element, S sub-element).
struct Step {
  std::wstring element;
  std::string attributes;
  // Compares the attribute letters as a string, so their order counts and has to follow that of
  // Letters.
  bool operator==(const Step&) const = default;
};

// GoogleTest uses this operator to print the steps when two walks differ.
std::ostream& operator<<(std::ostream& out, const Step& step) {
  return out << '"' << Narrow(step.element.c_str()) << "\" " << step.attributes;
}

// The letters always come out in the order I, P, R, A, C, E, S, whatever order the attributes were
// set in. An element that is array, reference to array element and sub-element is therefore
// written "AES" in the tables.
std::string Letters(const CReferenceElementAttributes& a) {
  std::string out;
  if (a.IsIndex()) out += 'I';
  if (a.IsPointer()) out += 'P';
  if (a.IsReference()) out += 'R';
  if (a.IsArray()) out += 'A';
  if (a.IsComplex()) out += 'C';
  if (a.IsReferenceToArrayElement()) out += 'E';
  if (a.IsSubElement()) out += 'S';
  return out;
}

// Every element until ResolveReference gives false (at most 20 calls).
std::vector<Step> Walk(const wchar_t* text) {
  // The attributes and the position are declared outside the loop because each call needs what the
  // previous one left in them, such as the index attribute while a bracket is open.
  std::vector<Step> steps;
  CReferenceElementAttributes attributes;
  CString element;
  int position = 0;
  // The limit of 20 ends the walk even if a call keeps returning true without moving on; such a
  // walk then fails by its length.
  for (int i = 0; i < 20 && CPlcReferenceParser::ResolveReference(text, position, element, attributes); ++i)
    steps.push_back({element.str(), Letters(attributes)});
  return steps;
}

struct WalkCase {
  const wchar_t* text;
  std::vector<Step> steps;
};

// Prints the step count instead of the steps, which keeps the parameter short in the test listing.
void PrintTo(const WalkCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " in " << c.steps.size() << " steps";
}

class ReferenceWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ReferenceWalkTest, StepsElementByElement) {
  EXPECT_EQ(Walk(GetParam().text), GetParam().steps) << Narrow(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Elements, ReferenceWalkTest,
    ::testing::Values(WalkCase{L"a.b[i].c", {{L"a", ""}, {L"b", "AS"}, {L"i", "I"}, {L"c", "S"}}},
                      WalkCase{L"a.b[i,2]^.c", {{L"a", ""}, {L"b", "AES"}, {L"i", "I"}, {L"2", "I"}, {L"c", "S"}}},
                      // A decimal point belongs to a number; inside brackets it marks a path.
                      WalkCase{L"1.5", {{L"1.5", ""}}}, WalkCase{L"-2.5", {{L"-2.5", ""}}},
                      WalkCase{L"a[1.5]", {{L"a", "A"}, {L"1.5", "IC"}}},
                      WalkCase{L"a[s.x, j]", {{L"a", "A"}, {L"s.x", "IC"}, {L"j", "I"}}},
                      // Quotes keep everything inside them.
                      WalkCase{L"'x.y,z'", {{L"'x.y,z'", ""}}},
                      // A direct address is one element.
                      WalkCase{L"%MX1.2", {{L"%MX1.2", ""}}}, WalkCase{L"@p.q", {{L"p", "P"}, {L"q", "S"}}},
                      WalkCase{L"p^.m", {{L"p", "R"}, {L"m", "S"}}}, WalkCase{L"  x  ", {{L"x", ""}}},
                      WalkCase{L"", {}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return testcase::Name(info.param.text); });

TEST(ReferenceParserTest, PositionOutsideTheTextReadsNothing) {
  CReferenceElementAttributes attributes;
  attributes.SetIndexAttribute(true);
  attributes.SetArrayAttribute(true);
  CString element = L"old";
  // The text has three characters, so these starts lie before it, just past its end and far
  // beyond. The position must come back unchanged, while the old element text and the array
  // attribute are cleared.
  for (int start : {-1, 4, 1000}) {
    int position = start;
    EXPECT_FALSE(CPlcReferenceParser::ResolveReference(L"abc", position, element, attributes)) << start;
    EXPECT_EQ(position, start);
    EXPECT_TRUE(element.IsEmpty());
    EXPECT_FALSE(attributes.IsArray());
    EXPECT_TRUE(attributes.IsIndex());  // kept from call to call
  }
  int position = 0;
  EXPECT_FALSE(CPlcReferenceParser::ResolveReference(nullptr, position, element, attributes));
}

// The first call stops on the opening bracket at 3. The second steps over it, reads k at 4 and
// stops on the closing bracket at 5. The third finds nothing after that bracket, returns false at
// 6, the length of the text, and drops the index attribute.
TEST(ReferenceParserTest, PositionStaysOnTheBracketThatEndsAnElement) {
  CReferenceElementAttributes attributes;
  CString element;
  int position = 0;
  ASSERT_TRUE(CPlcReferenceParser::ResolveReference(L"arr[k]", position, element, attributes));
  EXPECT_EQ(position, 3);
  ASSERT_TRUE(CPlcReferenceParser::ResolveReference(L"arr[k]", position, element, attributes));
  EXPECT_STREQ(element.GetString(), L"k");
  EXPECT_EQ(position, 5);
  EXPECT_FALSE(CPlcReferenceParser::ResolveReference(L"arr[k]", position, element, attributes));
  EXPECT_FALSE(attributes.IsIndex());
  EXPECT_EQ(position, 6);
}

// ---------------------------------------------------------------------------

CPlcVar* NewVar(const wchar_t* name, CLASSVAR cls = CLASSVAR_LOCAL) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(L"INT");
  var->SetClass(cls);
  return var;
}

// The case setting is static and shared by the whole process. The constructor sets it before the
// variables are added, and the destructor resets it, as one of the tests switches it on.
class VarInstanceParserTest : public ::testing::Test {
 protected:
  VarInstanceParserTest() {
    CPlcIdent::SetCaseSensitivity(false);
    fb_.SetName(L"FB");
    fb_.AddVar(NewVar(L"x"));
    fb_.AddVar(NewVar(L"i"));
    fb_.AddVar(NewVar(L"In1", CLASSVAR_INPUT));
  }
  ~VarInstanceParserTest() override { CPlcIdent::SetCaseSensitivity(false); }

  CPlcFunctionBlock fb_;
};

TEST_F(VarInstanceParserTest, MarksTheUnitsVariablesAndInstancesThem) {
  struct Case {
    const wchar_t* reference;
    const wchar_t* definition;
    const wchar_t* instanced;
  };
  // Only the first component of a path can be a variable of the unit. In x.i[i] the i after the
  // dot is a member and stays bare, while the i in the brackets starts a new path and is marked.
  // With the prefix fb1. the marked text (%)x.i[(%)i] becomes fb1.x.i[fb1.i], and the address sign
  // stays in front of the prefix.
  const Case cases[] = {
      {L"x.y[i]", L"(%)x.y[(%)i]", L"fb1.x.y[fb1.i]"},
      // A member named like a variable stays a member.
      {L"x.i[i]", L"(%)x.i[(%)i]", L"fb1.x.i[fb1.i]"},
      {L"x.x", L"(%)x.x", L"fb1.x.x"},
      // Case does not matter; inputs are variables too.
      {L"IN1", L"(%)IN1", L"fb1.IN1"},
      // An index that is a path is marked by its first component.
      {L"x[i.m, 2]", L"(%)x[(%)i.m, 2]", L"fb1.x[fb1.i.m, 2]"},
      {L"@x^.m", L"@(%)x^.m", L"@fb1.x^.m"},
      // Global variables, literals and other names stay as they are.
      {L"gTotal", L"gTotal", L"gTotal"},
      {L"'x'", L"'x'", L"'x'"},
      {L"arr[x]", L"arr[(%)x]", L"arr[fb1.x]"},
  };
  for (const Case& c : cases) {
    CPlcVarInstanceParser parser(c.reference, &fb_);
    EXPECT_STREQ(parser.GetVarDefinition().GetString(), c.definition) << Narrow(c.reference);
    EXPECT_STREQ(parser.GetInstancedVarDef(L"fb1.").GetString(), c.instanced) << Narrow(c.reference);
    // The parser reports an instance name exactly when marking has changed the text, so comparing
    // both columns gives the expected answer.
    EXPECT_EQ(parser.ContainsInstanceName(), CString(c.reference) != CString(c.definition));
  }
}

TEST_F(VarInstanceParserTest, CaseSensitiveNamesMustMatchExactly) {
  CPlcIdent::SetCaseSensitivity(true);
  // A block of its own, filled after the switch, so that its names are added under the
  // case-sensitive setting.
  CPlcFunctionBlock fb;
  fb.AddVar(NewVar(L"x"));
  CPlcVarInstanceParser parser(L"X", &fb);
  EXPECT_FALSE(parser.ContainsInstanceName());
  // The same parser object is used again; each call replaces the earlier definition and its
  // result.
  EXPECT_TRUE(parser.SetVarDefinition(L"x", &fb));
  EXPECT_TRUE(parser.ContainsInstanceName());
}

TEST_F(VarInstanceParserTest, OnlyBlocksProgramsAndMethodsMarkTheirVariables) {
  CPlcProgram program;
  program.AddVar(NewVar(L"x"));
  CPlcVarInstanceParser parser(L"x", &program);
  EXPECT_STREQ(parser.GetVarDefinition().GetString(), L"(%)x");

  // A function has no instances: nothing is marked.
  CPlcFunction function;
  function.AddVar(NewVar(L"x"));
  // The function does have a variable x, but it is left unmarked. That is a valid outcome, so the
  // call returns true, as it does for a null unit.
  EXPECT_TRUE(parser.SetVarDefinition(L"x", &function));
  EXPECT_STREQ(parser.GetVarDefinition().GetString(), L"x");
  EXPECT_TRUE(parser.SetVarDefinition(L"x", nullptr));
  // Without a mark there is no place for the prefix, and the text comes back unchanged.
  EXPECT_STREQ(parser.GetInstancedVarDef(L"fb1.").GetString(), L"x");
}

TEST_F(VarInstanceParserTest, MethodUsesItsBlocksVariables) {
  auto* method = new CPlcMethod(&fb_);
  method->SetName(L"M");
  method->AddVar(NewVar(L"local"));
  ASSERT_TRUE(fb_.AddMethod(method));
  // The text may be an expression and not just one path. x belongs to the block that owns the
  // method and is marked; local is the method's own variable and has no place in an instance, so
  // it stays bare.
  CPlcVarInstanceParser parser(L"x + local", method);
  EXPECT_STREQ(parser.GetVarDefinition().GetString(), L"(%)x + local");

  // A method whose owner is no function block is an internal error.
  CPlcProgram program;
  program.AddVar(NewVar(L"x"));
  CPlcMethod orphan(nullptr);
  // The owner is a program, which does have a variable x, so the missing mark below shows that the
  // parser gave up on the owner and did not look there.
  orphan.SetOwner(&program);
  ProgramErrorCapture capture;
  EXPECT_FALSE(parser.SetVarDefinition(L"x", &orphan));
  // The failure is reported once as a program error, and the definition falls back to the plain
  // reference text.
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_STREQ(parser.GetVarDefinition().GetString(), L"x");
  EXPECT_FALSE(parser.ContainsInstanceName());
}

}  // namespace
