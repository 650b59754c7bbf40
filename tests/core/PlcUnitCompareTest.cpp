// Compares of programs, function blocks and functions: their fields, their
// bodies as text, and the graphical bodies network by network (FBD, LD2) and
// chart by chart (SFC).

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "core/CompareDiff.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcProgram.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

namespace {

// Keys and texts are compared as UTF-8 strings because GoogleTest prints those readably when a
// check fails.
std::string Narrow(const CString& text) { return WideToUtf8(text.GetString(), text.GetLength()); }

// Returns a new variable that the tests pass straight to AddVar and do not delete themselves.
CPlcVar* Var(const wchar_t* name, CLASSVAR cls = CLASSVAR_LOCAL, const wchar_t* type = L"INT") {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->SetClass(cls);
  var->GetType().SetType(type);
  return var;
}

// A template, so that programs, function blocks, functions and methods are filled alike. Both
// sides of a compare get the same name, which keeps the name out of the differences.
template <typename Unit>
void Fill(Unit& unit, const wchar_t* name, TYSOURCE language, const CString& body) {
  unit.SetName(name);
  unit.SetSourceType(language);
  unit.SetSourceCode(body);
}

// The count is what Compare returned and can be larger than the two lists together, because
// differences inside items and their sub-items count as well.
struct CompareResult {
  int count = 0;
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
};

// Function blocks, functions and methods' owners are passed as programs too, and their own compare
// still runs. The items point at objects inside the two units, so both units must outlive the
// result.
CompareResult CompareUnits(const CPlcProgram& a, const CPlcProgram& b) {
  CompareResult r;
  r.count = a.Compare(b, COMPARE_FLAT, r.fields, r.items);
  return r;
}

// Keeps the order of the fields, so a test can check the order as well as the keys.
std::vector<std::string> Keys(const std::list<CCompareDiffField>& fields) {
  std::vector<std::string> keys;
  for (const CCompareDiffField& field : fields) keys.push_back(Narrow(field.GetKey()));
  return keys;
}

using Keys_ = std::vector<std::string>;

// ---- FBD, LD2 and SFC body texts ------------------------------------------------------

struct Net {
  const wchar_t* order;
  const wchar_t* label = L"";
  bool disabled = false;
  const wchar_t* variable = nullptr;  // the name of the network's one variable box, if any
};

CString FBD(const std::vector<Net>& networks) {
  CString text = L"<FBD>";
  for (const Net& n : networks) {
    CString network;
    // The label takes three placeholders: the attribute's opening, its text and the closing quote.
    // For an empty label all three are empty and the attribute is absent. The entry "2", "top",
    // true gives disabled="true" and label="top".
    network.Format(L"<network order=\"N:%s\" disabled=\"%s\" width=\"10\" height=\"10\"%s%s%s>", n.order,
                   n.disabled ? L"true" : L"false", *n.label ? L" label=\"" : L"", n.label, *n.label ? L"\"" : L"");
    text += network;
    if (n.variable != nullptr) {
      CString variable;
      variable.Format(L"<var id=\"V:1\" name=\"%s\" type=\"Input\" x=\"0\" y=\"0\"><pin/></var>", n.variable);
      text += variable;
    }
    text += L"</network>";
  }
  return text + L"</FBD>";
}

CString LD2(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& networks) {
  CString text = L"<LD2 version=\"1\">";
  for (const auto& [id, contact] : networks) {
    CString network;
    // Apart from the network id and the contact name the text is fixed, so a difference between
    // two such bodies comes from one of these.
    network.Format(L"<network id=\"%s\"><assignment fromTmpVar=\"\"><input><contact name=\"%s\" type=\"Normal\" "
                   L"id=\"2\"/></input><outputs><coil name=\"q\" type=\"Normal\" id=\"3\"/></outputs>"
                   L"</assignment></network>",
                   id, contact);
    text += network;
  }
  return text + L"</LD2>";
}

// One chart network holding one step with an action of the given name.
CString ChartNetwork(const wchar_t* name, const wchar_t* action) {
  CString text;
  text.Format(L"<network order=\"N:%s\" error=\"false\" width=\"10\" height=\"10\"><step id=\"ACT:S1\" "
              L"error=\"false\" type=\"Init\" x=\"0\" y=\"0\"><action name=\"%s\" type=\"N\"/></step></network>",
              name, action);
  return text;
}

// CDATA lets the ST text contain characters such as "<" without escaping.
CString StepBody(const wchar_t* name, const wchar_t* st) {
  CString text;
  text.Format(L"<step name=\"%s\"><sourceCode type=\"ST\"><![CDATA[%s]]></sourceCode></step>", name, st);
  return text;
}

CString TransitionBody(const wchar_t* name, const wchar_t* st) {
  CString text;
  text.Format(L"<transition name=\"%s\"><sourceCode type=\"ST\"><![CDATA[%s]]></sourceCode></transition>", name,
              st);
  return text;
}

// Empty step and transition texts leave their sections out altogether, so a chart without bodies
// has no empty sections.
CString SFC(const CString& networks, const CString& steps = CString(), const CString& transitions = CString()) {
  CString text = L"<SFC>" + networks;
  if (!steps.IsEmpty()) text += L"<steps>" + steps + L"</steps>";
  if (!transitions.IsEmpty()) text += L"<transitions>" + transitions + L"</transitions>";
  return text + L"</SFC>";
}

// ---- the unit's own fields and text bodies --------------------------------------------

TEST(UnitCompare, FieldsAndTextBodies) {
  struct Case {
    const char* what;
    TYSOURCE languageA;
    const wchar_t* bodyA;
    TYSOURCE languageB;
    const wchar_t* bodyB;
    bool encodedA;
    int count;
    Keys_ keys;
  };
  // The second and the last row have different bodies as well, yet one field is expected. Once the
  // language or the encoded flag differs, the bodies are not compared any more. For LD the text
  // counts exactly: one blank more is a difference.
  const Case cases[] = {
      {"equal units", TYSOURCE_ST, L"x := 1;", TYSOURCE_ST, L"x := 1;", false, 0, {}},
      {"ST against FBD", TYSOURCE_ST, L"x := 1;", TYSOURCE_FBD, L"<FBD/>", false, 1, {"srcType"}},
      {"LD bodies differing in white space", TYSOURCE_LD, L"a b", TYSOURCE_LD, L"a  b", false, 1, {"sourceCode"}},
      {"IL bodies", TYSOURCE_IL, L"LD a", TYSOURCE_IL, L"LD b", false, 1, {"sourceCode"}},
      {"encoded against plain", TYSOURCE_ST, L"x := 1;", TYSOURCE_ST, L"x := 2;", true, 1, {"m_bEncoded"}},
  };
  for (const Case& c : cases) {
    // New units for each row, because the encoded and read-only flags of one row must not reach
    // the next.
    CPlcProgram a, b;
    Fill(a, L"P", c.languageA, c.bodyA);
    Fill(b, L"P", c.languageB, c.bodyB);
    // An encoded unit is read-only: the plain one is made so too, to leave the
    // encoded flag as the one difference.
    if (c.encodedA) {
      a.SetEncoded(true, L"alg", L"info");
      b.SetReadOnly(true);
    }
    CompareResult r = CompareUnits(a, b);
    EXPECT_EQ(r.count, c.count) << c.what;
    EXPECT_EQ(Keys(r.fields), c.keys) << c.what;
    EXPECT_TRUE(r.items.empty()) << c.what;
  }
}

TEST(UnitCompare, SourceTypesAreIntegerValuesAndTheEncodedFlagBoolean) {
  CPlcProgram st, fbd;
  Fill(st, L"P", TYSOURCE_ST, L"");
  Fill(fbd, L"P", TYSOURCE_FBD, L"");
  CompareResult r = CompareUnits(st, fbd);
  ASSERT_EQ(r.fields.size(), 1u);
  // The record holds the numeric values of the language enum, 3 for ST and 1 for FBD, not their
  // names.
  EXPECT_EQ(r.fields.front().GetFirst(), CCompareValue(3));
  EXPECT_EQ(r.fields.front().GetSecond(), CCompareValue(1));

  CPlcProgram encoded, plain;
  Fill(encoded, L"P", TYSOURCE_ST, L"");
  Fill(plain, L"P", TYSOURCE_ST, L"");
  encoded.SetEncoded(true, L"alg", L"info");
  plain.SetReadOnly(true);
  r = CompareUnits(encoded, plain);
  ASSERT_EQ(r.fields.size(), 1u);
  EXPECT_EQ(r.fields.front().GetFirst(), CCompareValue(true));
  EXPECT_EQ(r.fields.front().GetSecond(), CCompareValue(false));
}

TEST(UnitCompare, EncodedUnitsCompareTheirEncodedTexts) {
  CPlcProgram a, b;
  Fill(a, L"P", TYSOURCE_ST, L"");
  Fill(b, L"P", TYSOURCE_ST, L"");
  a.SetEncoded(true, L"alg", L"info");
  b.SetEncoded(true, L"alg", L"info");
  // The plain bodies are both empty and the encoded texts differ in the last character. The one
  // field found must therefore come from the encoded texts.
  a.SetEncodedSourceCode(L"QUJD");
  b.SetEncodedSourceCode(L"QUJE");
  CompareResult r = CompareUnits(a, b);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(Keys(r.fields), Keys_{"m_strEncodedCode"});
}

TEST(UnitCompare, VariablesPairByNameIntoObjectItems) {
  CPlcProgram a, b;
  Fill(a, L"P", TYSOURCE_ST, L"");
  Fill(b, L"P", TYSOURCE_ST, L"");
  a.AddVar(Var(L"X"));
  a.AddVar(Var(L"Y"));
  // The variables are added in the opposite order. X still finds its partner and gives no item, so
  // local variables pair by name; Y remains because INT stands against DINT.
  b.AddVar(Var(L"Y", CLASSVAR_LOCAL, L"DINT"));
  b.AddVar(Var(L"X"));
  CompareResult r = CompareUnits(a, b);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items.front().GetType(), DIFF_OBJECT);
  EXPECT_EQ(r.items.front().GetPlcObject1()->GetName().Get(), CString(L"Y"));
  EXPECT_EQ(r.count, 1);
}

TEST(UnitCompare, OtherObjectGivesTheObjectBaseOnly) {
  CPlcProgram a;
  Fill(a, L"P", TYSOURCE_ST, L"x := 1;");
  CPlcVar var;
  // Both objects are called P, so the name cannot be the difference. With an object of another
  // kind the compare ends after the common part and does not reach the body.
  var.SetName(L"P");
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  const int count = a.Compare(var, COMPARE_FLAT, fields, items);
  EXPECT_EQ(count, static_cast<int>(fields.size()));
  for (const std::string& key : Keys(fields)) EXPECT_NE(key, "sourceCode");
}

// ---- function blocks --------------------------------------------------------------------

TEST(UnitCompare, FunctionBlockOutputsPairByPosition) {
  CPlcFunctionBlock a, b;
  Fill(a, L"FB", TYSOURCE_ST, L"");
  Fill(b, L"FB", TYSOURCE_ST, L"");
  a.AddVar(Var(L"Q", CLASSVAR_OUTPUT));
  b.AddVar(Var(L"R", CLASSVAR_OUTPUT));
  CompareResult r = CompareUnits(a, b);
  // One item with Q on one side and R on the other shows pairing by position. Pairing by name
  // would give two items, each with one side missing.
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items.front().GetType(), DIFF_OBJECT);
  EXPECT_EQ(r.items.front().GetPlcObject1()->GetName().Get(), CString(L"Q"));
  EXPECT_EQ(r.items.front().GetPlcObject2()->GetName().Get(), CString(L"R"));
  EXPECT_EQ(r.count, 1);
}

TEST(UnitCompare, FunctionBlockInputsByPositionAndExtends) {
  CPlcFunctionBlock a, b;
  Fill(a, L"FB", TYSOURCE_ST, L"");
  Fill(b, L"FB", TYSOURCE_ST, L"");
  a.AddVar(Var(L"I1", CLASSVAR_INPUT));
  // Both blocks have the same two inputs, only swapped. By position I1 meets I2 and I2 meets I1,
  // so each pair differs in its name.
  a.AddVar(Var(L"I2", CLASSVAR_INPUT));
  b.AddVar(Var(L"I2", CLASSVAR_INPUT));
  b.AddVar(Var(L"I1", CLASSVAR_INPUT));
  a.SetExtends(CPlcIdent(L"Base"));
  b.SetExtends(CPlcIdent(L"Other"));
  CompareResult r = CompareUnits(a, b);
  // Two swapped inputs give two items; EXTENDS one field.
  EXPECT_EQ(r.items.size(), 2u);
  ASSERT_EQ(r.fields.size(), 1u);
  EXPECT_EQ(r.fields.front().GetFirst(), CCompareValue(L"Base"));
  EXPECT_EQ(r.fields.front().GetSecond(), CCompareValue(L"Other"));
  // The field for EXTENDS has an empty key, so code that looks fields up by key cannot tell it
  // apart by name; the values are what identifies it.
  EXPECT_EQ(r.fields.front().GetKey(), CString(L""));
}

TEST(UnitCompare, ImplementedInterfacesOnOneSideOnly) {
  struct Case {
    std::vector<const wchar_t*> mine;
    std::vector<const wchar_t*> theirs;
    // The expected fields as pairs of first and second text. The side that lacks the interface has
    // an empty text.
    std::vector<std::pair<std::string, std::string>> values;
  };
  // In the first row I1 is on both sides and gives nothing; I2 and I3 give one field each, this
  // side's name before the other's. Names found on both sides are not recorded.
  const Case cases[] = {
      {{L"I1", L"I2"}, {L"I1", L"I3"}, {{"I2", ""}, {"", "I3"}}},
      {{L"I1", L"I2"}, {L"I1", L"I2", L"I3"}, {{"", "I3"}}},
      {{L"I1", L"I2", L"I3"}, {L"I1"}, {{"I2", ""}, {"I3", ""}}},
      {{L"I1"}, {L"I1"}, {}},
  };
  for (const Case& c : cases) {
    CPlcFunctionBlock a, b;
    Fill(a, L"FB", TYSOURCE_ST, L"");
    Fill(b, L"FB", TYSOURCE_ST, L"");
    for (const wchar_t* name : c.mine) a.AccessImplementedInterfaces().emplace_back(name);
    for (const wchar_t* name : c.theirs) b.AccessImplementedInterfaces().emplace_back(name);
    CompareResult r = CompareUnits(a, b);
    std::vector<std::pair<std::string, std::string>> values;
    for (const CCompareDiffField& field : r.fields) {
      EXPECT_EQ(field.GetKey(), CString(L"implementsNames"));
      values.emplace_back(Narrow(field.GetFirst().GetText()), Narrow(field.GetSecond().GetText()));
    }
    EXPECT_EQ(values, c.values) << c.mine.size() << " / " << c.theirs.size();
    EXPECT_EQ(r.count, static_cast<int>(c.values.size()));
  }
}

TEST(UnitCompare, MethodsPairByNameAndCompareAsFunctions) {
  CPlcFunctionBlock a, b;
  Fill(a, L"FB", TYSOURCE_ST, L"");
  Fill(b, L"FB", TYSOURCE_ST, L"");
  // The method is told its function block on construction and is added to that same block below.
  auto* mine = new CPlcMethod(&a);
  Fill(*mine, L"Run", TYSOURCE_ST, L"x := 1;");
  mine->AddVar(Var(L"I", CLASSVAR_INPUT));
  auto* theirs = new CPlcMethod(&b);
  Fill(*theirs, L"Run", TYSOURCE_ST, L"x := 2;");
  theirs->AddVar(Var(L"J", CLASSVAR_INPUT));
  // Fatal, because without both methods in place the item looked at below would not describe a
  // pair.
  ASSERT_TRUE(a.AddMethod(mine));
  ASSERT_TRUE(b.AddMethod(theirs));
  CompareResult r = CompareUnits(a, b);
  ASSERT_EQ(r.items.size(), 1u);
  const CCompareDiffItem& method = r.items.front();
  EXPECT_EQ(method.GetPlcObject1(), mine);
  EXPECT_EQ(method.GetPlcObject2(), theirs);
  EXPECT_EQ(Keys(method.GetFields()), Keys_{"sourceCode"});
  // The inputs pair by position, as a function's do.
  ASSERT_EQ(method.GetSubItems().size(), 1u);
  EXPECT_EQ(method.GetSubItems().front().GetPlcObject1()->GetName().Get(), CString(L"I"));
  EXPECT_EQ(r.count, 2);
}

// ---- functions --------------------------------------------------------------------------

TEST(UnitCompare, FunctionResultsAndOutputs) {
  CPlcFunction a, b;
  Fill(a, L"F", TYSOURCE_ST, L"");
  Fill(b, L"F", TYSOURCE_ST, L"");
  a.AccessResultVar().GetType().SetType(L"INT");
  b.AccessResultVar().GetType().SetType(L"DINT");
  CompareResult r = CompareUnits(a, b);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items.front().GetType(), DIFF_OBJECT);
  // The item points at the result variables inside the two functions, not at copies, so it stays
  // valid only as long as the functions do.
  EXPECT_EQ(r.items.front().GetPlcObject1(), &a.GetResultVar());
  EXPECT_EQ(r.items.front().GetPlcObject2(), &b.GetResultVar());
  EXPECT_FALSE(r.items.front().GetFields().empty());
  // A different result type is reported as an item for the result variable, not as a field of the
  // function.
  EXPECT_TRUE(r.fields.empty());

  CPlcFunction c, d;
  Fill(c, L"F", TYSOURCE_ST, L"");
  Fill(d, L"F", TYSOURCE_ST, L"");
  c.AddVar(Var(L"Q", CLASSVAR_OUTPUT));
  d.AddVar(Var(L"R", CLASSVAR_OUTPUT));
  // A second pair of functions keeps the result variable out of this part: the one item left is
  // the output pair, matched by position as for function blocks.
  r = CompareUnits(c, d);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items.front().GetPlcObject1()->GetName().Get(), CString(L"Q"));
}

// ---- FBD bodies -------------------------------------------------------------------------

TEST(UnitCompare, FBDBodiesNetworkByNetwork) {
  CPlcProgram a, b;
  Fill(a, L"P", TYSOURCE_FBD, FBD({{L"1"}, {L"2"}, {L"3"}}));
  // Network 2 gets a label and is disabled, and networks 4 and 5 exist on this side only. Networks
  // 1 and 3 are equal and must not show up.
  Fill(b, L"P", TYSOURCE_FBD, FBD({{L"1"}, {L"2", L"top", true}, {L"3"}, {L"4"}, {L"5"}}));
  CompareResult r = CompareUnits(a, b);
  EXPECT_TRUE(r.fields.empty());
  ASSERT_EQ(r.items.size(), 3u);
  auto it = r.items.begin();
  EXPECT_EQ(it->GetType(), DIFF_NETWORK);
  EXPECT_EQ(it->GetID1(), 2);
  EXPECT_EQ(it->GetID2(), 2);
  EXPECT_EQ(Keys(it->GetFields()), (Keys_{"label", "m_disabled"}));
  EXPECT_EQ(it->GetFields().back().GetFirst(), CCompareValue(false));
  EXPECT_EQ(it->GetFields().back().GetSecond(), CCompareValue(true));
  ++it;
  // A missing network has the number 0 on its side; the status says which side has it.
  EXPECT_EQ(it->GetID1(), 0);
  EXPECT_EQ(it->GetID2(), 4);
  EXPECT_EQ(it->GetDiffStatus(), COMPARE_ONLY_SECOND);
  ++it;
  EXPECT_EQ(it->GetID2(), 5);
  // Network 2 counts twice, for label and disabled flag, and the two extra networks once each: 2 +
  // 1 + 1 = 4.
  EXPECT_EQ(r.count, 4);

  // The other way round the extra networks are this side's.
  r = CompareUnits(b, a);
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items.back().GetID1(), 5);
  EXPECT_EQ(r.items.back().GetID2(), 0);
}

TEST(UnitCompare, FBDNetworkNumbersReadAsCNumbers) {
  struct Case {
    const wchar_t* mine;
    const wchar_t* theirs;
    int id1;
    int id2;
  };
  // A leading 0x means hexadecimal and a leading 0 octal, so "0x10" is 16 and "010" is 8. Text
  // that is no number reads as 0. An id of 0 therefore does not prove that a network is missing.
  const Case cases[] = {{L"0x10", L"16", 16, 16}, {L"010", L"8", 8, 8}, {L"7", L"x", 7, 0}};
  for (const Case& c : cases) {
    CPlcProgram a, b;
    // The labels differ so that there is an item to read the numbers from. In the last row 7 and 0
    // still end up in one item, so equal numbers are not needed for a pair.
    Fill(a, L"P", TYSOURCE_FBD, FBD({{c.mine, L"one"}}));
    Fill(b, L"P", TYSOURCE_FBD, FBD({{c.theirs, L"two"}}));
    CompareResult r = CompareUnits(a, b);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items.front().GetID1(), c.id1);
    EXPECT_EQ(r.items.front().GetID2(), c.id2);
  }
}

TEST(UnitCompare, FBDNetworkContentAndConditionFields) {
  CPlcProgram a, b;
  Fill(a, L"P", TYSOURCE_FBD, FBD({{L"1", L"", false, L"a"}}));
  Fill(b, L"P", TYSOURCE_FBD, FBD({{L"1", L"", false, L"b"}}));
  CompareResult r = CompareUnits(a, b);
  ASSERT_EQ(r.items.size(), 1u);
  // The key is the same as for a whole text body, but it belongs to the network's item: other
  // content in a network is reported there and not on the program.
  EXPECT_EQ(Keys(r.items.front().GetFields()), Keys_{"sourceCode"});
  EXPECT_EQ(r.count, 1);

  CPlcProgram c, d;
  CString text = FBD({{L"1"}});
  Fill(c, L"P", TYSOURCE_FBD, text);
  // Adds the condition to an otherwise identical text, which leaves it as the one difference.
  text.Replace(L"disabled=\"false\"", L"disabled=\"false\" disableCondition=\"SIM\"");
  Fill(d, L"P", TYSOURCE_FBD, text);
  r = CompareUnits(c, d);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(Keys(r.items.front().GetFields()), Keys_{"m_disableIfNotDef"});
}

TEST(UnitCompare, UnreadableFBDBodyComparesAsText) {
  CPlcProgram a, b;
  // The network element is never closed, so this is not well-formed XML. One unreadable side is
  // enough to compare both bodies as text, and this must happen without a program error.
  Fill(a, L"P", TYSOURCE_FBD, L"<FBD><network></FBD>");
  Fill(b, L"P", TYSOURCE_FBD, FBD({{L"1"}}));
  ProgramErrorCapture errors;
  CompareResult r = CompareUnits(a, b);
  EXPECT_EQ(Keys(r.fields), Keys_{"sourceCode"});
  EXPECT_TRUE(r.items.empty());
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(errors.Count(), 0u);
}

// ---- LD2 bodies -------------------------------------------------------------------------

TEST(UnitCompare, LD2BodiesNetworkByNetwork) {
  CPlcProgram a, b;
  // "0x2" here and "2" on the other side are the same number 2. The pair gives one difference, the
  // contact y against z.
  Fill(a, L"P", TYSOURCE_LD2, LD2({{L"1", L"x"}, {L"0x2", L"y"}}));
  Fill(b, L"P", TYSOURCE_LD2, LD2({{L"1", L"x"}, {L"2", L"z"}, {L"3", L"w"}}));
  CompareResult r = CompareUnits(a, b);
  EXPECT_TRUE(r.fields.empty());
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items.front().GetID1(), 2);
  EXPECT_EQ(r.items.front().GetID2(), 2);
  EXPECT_EQ(Keys(r.items.front().GetFields()), Keys_{"sourceCode"});
  EXPECT_EQ(r.items.back().GetID1(), 0);
  EXPECT_EQ(r.items.back().GetID2(), 3);
  // One for the content of network 2 and one for network 3, which exists in the second program
  // only.
  EXPECT_EQ(r.count, 2);

  CPlcProgram c;
  Fill(c, L"P", TYSOURCE_LD2, LD2({{L"1", L"x"}, {L"0x2", L"y"}}));
  EXPECT_EQ(CompareUnits(a, c).count, 0);
}

TEST(UnitCompare, NewerLD2VersionWarnsThroughTheHostAndCompares) {
  std::vector<std::wstring> shown;
  // The message box is replaced for the duration of the compare; the callback collects the texts
  // and answers OK.
  MessageBoxCallback previous = SetMessageBoxCallback([&](const CString& text, const CString&, UINT) {
    shown.push_back(text.str());
    return IDOK;
  });
  CString newer = LD2({{L"1", L"x"}});
  newer.Replace(L"version=\"1\"", L"version=\"2\"");
  CPlcProgram a, b;
  Fill(a, L"P", TYSOURCE_LD2, newer);
  Fill(b, L"P", TYSOURCE_LD2, LD2({{L"1", L"y"}}));
  CompareResult r = CompareUnits(a, b);
  // Put back before the checks: a failing ASSERT leaves the test at once, and the callback would
  // then stay installed with a reference to a vector that no longer exists.
  SetMessageBoxCallback(previous);
  // One message for the whole compare. The newer version is a warning and not a reason to fall
  // back to text, as the network item below shows.
  EXPECT_EQ(shown.size(), 1u);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(Keys(r.items.front().GetFields()), Keys_{"sourceCode"});
}

TEST(UnitCompare, UnreadableLD2BodyComparesAsText) {
  // Two ways to be unreadable: the first text is no XML at all, the second is well-formed but has
  // an element inside the input that the reader does not know. Both lead to the text compare.
  const wchar_t* unreadable[] = {L"not xml", L"<LD2><network><assignment><input><bogus/></input></assignment>"
                                             L"</network></LD2>"};
  for (const wchar_t* text : unreadable) {
    CPlcProgram a, b;
    Fill(a, L"P", TYSOURCE_LD2, text);
    Fill(b, L"P", TYSOURCE_LD2, LD2({{L"1", L"x"}}));
    ProgramErrorCapture errors;
    CompareResult r = CompareUnits(a, b);
    EXPECT_EQ(Keys(r.fields), Keys_{"sourceCode"}) << Narrow(text);
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(errors.Count(), 0u);
  }
}

// ---- SFC bodies -------------------------------------------------------------------------

TEST(UnitCompare, SFCCharts) {
  struct Case {
    const char* what;
    CString mine;
    CString theirs;
    int count;
    Keys_ keys;
  };
  const CString net1 = ChartNetwork(L"Net1", L"A0");
  // The chart itself gives at most one field and no items. A change in the first network counts,
  // while one in the second network gives 0. A chart without networks differs from a filled one
  // but is still readable, so the key is sfcSourceCode and not sourceCode.
  const Case cases[] = {
      {"equal charts", SFC(net1), SFC(net1), 0, {}},
      {"first networks differ", SFC(net1), SFC(ChartNetwork(L"Net1", L"A1")), 1, {"sfcSourceCode"}},
      {"second networks differ", SFC(net1 + ChartNetwork(L"Net2", L"B0")), SFC(net1 + ChartNetwork(L"Net2", L"B1")),
       0, {}},
      {"empty chart against a filled one", SFC(CString()), SFC(net1), 1, {"sfcSourceCode"}},
  };
  for (const Case& c : cases) {
    CPlcProgram a, b;
    Fill(a, L"P", TYSOURCE_SFC, c.mine);
    Fill(b, L"P", TYSOURCE_SFC, c.theirs);
    ProgramErrorCapture errors;
    CompareResult r = CompareUnits(a, b);
    EXPECT_EQ(r.count, c.count) << c.what;
    EXPECT_EQ(Keys(r.fields), c.keys) << c.what;
    EXPECT_TRUE(r.items.empty()) << c.what;
    EXPECT_EQ(errors.Count(), 0u) << c.what;
  }
}

TEST(UnitCompare, SFCStepAndTransitionBodies) {
  const CString net = ChartNetwork(L"Net1", L"A0");
  CPlcProgram a, b;
  Fill(a, L"P", TYSOURCE_SFC, SFC(net, StepBody(L"A0", L"x := 1;")));
  // The networks are equal, so the differences come from the bodies alone: a changed step A0 and a
  // transition that only this side has.
  Fill(b, L"P", TYSOURCE_SFC, SFC(net, StepBody(L"A0", L"x := 2;"), TransitionBody(L"T1", L"bGo")));
  CompareResult r = CompareUnits(a, b);
  EXPECT_TRUE(r.fields.empty());
  ASSERT_EQ(r.items.size(), 2u);
  const CCompareDiffItem& step = r.items.front();
  EXPECT_EQ(step.GetType(), DIFF_SFC_STEP);
  EXPECT_EQ(Keys(step.GetFields()), Keys_{"sourceCode"});
  const CCompareDiffItem& transition = r.items.back();
  EXPECT_EQ(transition.GetType(), DIFF_SFC_TRANSITION);
  EXPECT_EQ(transition.GetDiffStatus(), COMPARE_ONLY_SECOND);
  EXPECT_EQ(r.count, 2);

  // The bodies the records point at are still there after the compare.
  const auto* mine = static_cast<const CPlcObject*>(step.GetObject1());
  const auto* theirs = static_cast<const CPlcObject*>(step.GetObject2());
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(mine->GetName().Get(), CString(L"A0"));
  ASSERT_NE(mine->GetAsPOU(), nullptr);
  EXPECT_EQ(mine->GetAsPOU()->GetSourceCode(), CString(L"x := 1;"));
  EXPECT_EQ(theirs->GetAsPOU()->GetSourceCode(), CString(L"x := 2;"));
  const auto* onlyTheirs = static_cast<const CPlcObject*>(transition.GetObject2());
  ASSERT_NE(onlyTheirs, nullptr);
  EXPECT_EQ(onlyTheirs->GetAsPOU()->GetSourceCode(), CString(L"bGo"));

  // A second compare of another unit leaves these records alone.
  CPlcProgram c;
  Fill(c, L"P", TYSOURCE_SFC, SFC(net));
  // The result of this compare is a temporary, so r stays as it is. Program c has no bodies, which
  // leaves the step and the transition of b as two one-sided items.
  EXPECT_EQ(CompareUnits(b, c).items.size(), 2u);
  EXPECT_EQ(mine->GetAsPOU()->GetSourceCode(), CString(L"x := 1;"));
}

TEST(UnitCompare, NestedSFCStepBodiesStayReadable) {
  const CString inner = SFC(ChartNetwork(L"In", L"IA"), StepBody(L"IA", L"z := 1;"));
  const CString innerChanged = SFC(ChartNetwork(L"In", L"IA"), StepBody(L"IA", L"z := 2;"));
  // Wraps a whole chart as the body of step SUB. The inner chart is placed as nested XML and not
  // as CDATA, so it is part of the same document.
  auto outer = [](const CString& body) {
    return L"<SFC>" + ChartNetwork(L"Net1", L"SUB") + L"<steps><step name=\"SUB\"><sourceCode type=\"SFC\">" + body +
           L"</sourceCode></step></steps></SFC>";
  };
  CPlcProgram a, b;
  Fill(a, L"P", TYSOURCE_SFC, outer(inner));
  Fill(b, L"P", TYSOURCE_SFC, outer(innerChanged));
  CompareResult r = CompareUnits(a, b);
  ASSERT_EQ(r.items.size(), 1u);
  const CCompareDiffItem& sub = r.items.front();
  EXPECT_EQ(sub.GetType(), DIFF_SFC_STEP);
  // The body of SUB is itself a chart, so its differences are not reported as one changed text but
  // as sub-items, built in the same way as on the outer level.
  ASSERT_EQ(sub.GetSubItems().size(), 1u);
  const CCompareDiffItem& nested = sub.GetSubItems().front();
  EXPECT_EQ(nested.GetType(), DIFF_SFC_STEP);
  EXPECT_EQ(Keys(nested.GetFields()), Keys_{"sourceCode"});
  const auto* body = static_cast<const CPlcObject*>(nested.GetObject1());
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetAsPOU()->GetSourceCode(), CString(L"z := 1;"));
  // Only the innermost body differs. The step around it carries the sub-item but does not count
  // again.
  EXPECT_EQ(r.count, 1);
}

TEST(UnitCompare, UnreadableSFCBodyComparesAsText) {
  CPlcProgram a, b;
  Fill(a, L"P", TYSOURCE_SFC, L"<SFC><network></SFC>");
  Fill(b, L"P", TYSOURCE_SFC, SFC(ChartNetwork(L"Net1", L"A0")));
  ProgramErrorCapture errors;
  CompareResult r = CompareUnits(a, b);
  EXPECT_EQ(Keys(r.fields), Keys_{"sourceCode"});
  EXPECT_TRUE(r.items.empty());
  EXPECT_EQ(r.count, 1);
  // Weaker than for FBD and LD2: program errors may be recorded while the chart is read, but none
  // of them may be reported under PlcProgram.
  for (const ProgramErrorRecord& record : errors.Records()) EXPECT_NE(record.file, "PlcProgram");
}

}  // namespace
