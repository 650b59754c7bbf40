/*
 * Tests CPlcMacro on its own: reading it from XML, parsing its body, comparing, copying, assigning
 * and visiting it. A macro first gets its language, text and parameters; ProcessMacro then scans
 * the body and fills in the local variables, the end of the declarations and the reference
 * positions. The copy and assignment tests compare these results by value, and the copy test also
 * checks that the objects behind them are separate. XML input comes through LoadRoot or ParseRoot,
 * while most other tests build their macros with MakeMacro and AddParameter.
 */
#include "build/PlcMacro.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PlcVisitor.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

namespace {

// RK_TEST_DATA_DIR has to come from the build as a narrow string; the XML samples lie in its
// xml-macro folder.
CString DataPath(const char* name) {
  return CString((std::string(RK_TEST_DATA_DIR) + "/xml-macro/" + name).c_str());
}

// The caller holds the document, so it stays alive while the returned element is in use. A failed
// load is reported but does not end the test.
CXMLElement LoadRoot(CXMLDocument& doc, const char* file) {
  EXPECT_TRUE(doc.load(DataPath(file).GetString())) << file;
  return doc.getDocumentElement();
}

CXMLElement ParseRoot(CXMLDocument& doc, const wchar_t* text) {
  EXPECT_TRUE(doc.loadXML(text));
  return doc.getDocumentElement();
}

// Has to run before ProcessMacro, which records a reference by the parameter's index in this list.
void AddParameter(CPlcMacro& macro, const wchar_t* name) {
  auto* param = new CPlcVar();
  param->SetOwner(&macro);
  param->SetName(name);
  macro.GetParameters().AddTail(param);
}

// A module stand-in: the reader needs only the module's name.
struct NamedModule {
  CString name;
  const CString& GetName() const { return name; }
};

// Copies the entries out of their pointers, so that == compares values and the result outlives the
// macro. DeepCopySurvivesTheOriginal needs both, as it compares after deleting the original.
std::vector<MacroRefPosition> Positions(const CPlcMacro& macro) {
  std::vector<MacroRefPosition> out;
  for (const auto& p : macro.GetRefPositions()) out.push_back(*p);
  return out;
}

TEST(PlcMacro, NewMacroDefaults) {
  CPlcMacro macro;
  EXPECT_EQ(macro.GetObjectType(), PLCOBJ_MACRO);
  EXPECT_TRUE(macro.IsMacro());
  EXPECT_EQ(macro.GetSourceType(), TYSOURCE_UNSET);
  // -1 means that no declaration has been parsed; a parsed one gives the index of its closing
  // semicolon.
  EXPECT_EQ(macro.GetDeclarationEnd(), -1);
  EXPECT_STREQ(macro.GetSourceTypeString(), L"n/a");
  EXPECT_TRUE(macro.GetSourceText().IsEmpty());
  EXPECT_TRUE(macro.GetParameters().IsEmpty());
  EXPECT_TRUE(macro.GetLocalVars().IsEmpty());
  EXPECT_TRUE(macro.GetRefPositions().empty());
  // The body parser points back at its macro from construction on. Copying and assignment have to
  // keep that link on the macro that owns the parser.
  EXPECT_EQ(macro.GetBodyParser().GetMacro(), &macro);
  EXPECT_EQ(CPlcObject::GetAsMacro(static_cast<CPlcObject*>(&macro)), &macro);
}

TEST(PlcMacro, SourceTypeStrings) {
  struct Case {
    int type;
    const wchar_t* text;
  } cases[] = {{TYSOURCE_IL, L"IL"},   {TYSOURCE_ST, L"ST"},  {TYSOURCE_FBD, L"n/a"},
               {TYSOURCE_SFC, L"n/a"}, {TYSOURCE_UNSET, L"n/a"}, {42, L"n/a"}};
  for (const Case& c : cases) {
    CPlcMacro macro;
    // The cast also lets 42 through, a number outside the languages listed here, to show that
    // whatever is not IL or ST reads as n/a.
    macro.SetSourceType(static_cast<TYSOURCE>(c.type));
    EXPECT_STREQ(macro.GetSourceTypeString(), c.text) << c.type;
  }
}

TEST(PlcMacro, ReadsEveryPartOfTheXMLForm) {
  CXMLDocument doc;
  const CXMLElement root = LoadRoot(doc, "macro_st.xml");
  CPlcMacro macro;
  const NamedModule module{L"LIBMOD"};
  macro.CreateFromXMLNode(root, &module);

  EXPECT_STREQ(macro.GetName().GetString(), L"SWAPM");
  EXPECT_STREQ(macro.GetTitle().GetString(), L"Swap two values");
  EXPECT_STREQ(macro.GetDescription().GetString(), L"Exchanges A and B through a local");
  EXPECT_TRUE(macro.IsHidden());
  EXPECT_TRUE(macro.IsReadOnly());
  EXPECT_TRUE(macro.GetExcludeFromBuild());
  EXPECT_STREQ(macro.GetExcludeFromBuildIfNotDefString().GetString(), L"SIM_TARGET");
  EXPECT_STREQ(macro.GetSourceRef().GetSourceName().GetString(), L"LIBMOD");
  EXPECT_EQ(macro.GetSourceType(), TYSOURCE_ST);
  EXPECT_STREQ(macro.GetSourceTypeString(), L"ST");
  EXPECT_EQ(macro.GetSourceText().str(), std::wstring(L"#defvar T : INT;\nT := A;\nA := B;\nB := T;\n#A_out := 1;"));

  ASSERT_EQ(macro.GetParameters().GetCount(), 2);
  const CPlcObject* a = macro.GetParameters()[0];
  const CPlcObject* b = macro.GetParameters()[1];
  EXPECT_STREQ(a->GetName().GetString(), L"A");
  EXPECT_STREQ(a->GetDescription().GetString(), L"first value");
  EXPECT_STREQ(b->GetName().GetString(), L"B");
  EXPECT_TRUE(b->GetDescription().IsEmpty());
  EXPECT_EQ(a->GetOwner(), &macro);
  // "ro" reaches the parameters read so far.
  EXPECT_TRUE(a->IsReadOnly());
  EXPECT_TRUE(b->IsReadOnly());
  // Local variables and positions are not part of the XML form.
  EXPECT_TRUE(macro.GetLocalVars().IsEmpty());
  EXPECT_TRUE(macro.GetRefPositions().empty());

  // The body parse then supplies them; locals added later keep their default flag.
  ASSERT_TRUE(macro.ProcessMacro());
  ASSERT_EQ(macro.GetLocalVars().GetCount(), 1);
  EXPECT_FALSE(macro.GetLocalVars()[0]->IsReadOnly());
  // Counted from 0, the semicolon that closes "#defvar T : INT;" is character 15.
  EXPECT_EQ(macro.GetDeclarationEnd(), 15);
  const std::vector<MacroRefPosition> expected = {
      {0, 17, 17, false}, {0, 22, 22, true}, {0, 25, 25, true}, {1, 30, 30, true},
      {1, 33, 33, true},  {0, 38, 38, false}, {0, 41, 42, true},
  };
  // An entry holds an index, the first and last character, and true for a parameter or false for a
  // local. So {0, 17, 17, false} is local 0, the T at 17, and {1, 30, 30, true} is parameter 1,
  // the B at 30. In #A_out the entry covers 41 to 42, the # and the A, but not _out: the # marks a
  // parameter inside a longer name.
  EXPECT_EQ(Positions(macro), expected);
}

TEST(PlcMacro, LowerCaseLanguageLeavesItUnsetAndTheBodyParseFails) {
  CXMLDocument doc;
  const CXMLElement root = LoadRoot(doc, "macro_il_lower.xml");
  CPlcMacro macro;
  // The cast selects the form that takes the module's name as text instead of a module; a null
  // name leaves the source name empty.
  macro.CreateFromXMLNode(root, static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(macro.GetSourceType(), TYSOURCE_UNSET);
  EXPECT_STREQ(macro.GetSourceTypeString(), L"n/a");
  EXPECT_FALSE(macro.IsHidden());
  EXPECT_TRUE(macro.GetSourceRef().GetSourceName().IsEmpty());
  // Repeated parameter names are not refused in the XML form.
  EXPECT_EQ(macro.GetParameters().GetCount(), 2);
  EXPECT_STREQ(macro.GetSourceText().GetString(), L"LD X\nST X");

  ProgramErrorCapture capture;
  // Without a language the body cannot be parsed. The call returns false, reports one program
  // error that names the macro and records no positions. The capture has to exist before the call
  // to collect that error.
  EXPECT_FALSE(macro.ProcessMacro());
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_NE(capture.Records()[0].text.find(L"LOWIL"), std::wstring::npos);
  EXPECT_TRUE(macro.GetRefPositions().empty());
}

TEST(PlcMacro, MissingElementsKeepTheDefaults) {
  CXMLDocument doc;
  const CXMLElement root = ParseRoot(doc, L"<macro name='EMPTY'/>");
  CPlcMacro macro;
  // Only the name is in the XML; the source name comes from the second argument, not from the
  // element.
  macro.CreateFromXMLNode(root, L"M1");
  EXPECT_STREQ(macro.GetName().GetString(), L"EMPTY");
  EXPECT_EQ(macro.GetSourceType(), TYSOURCE_UNSET);
  EXPECT_TRUE(macro.GetSourceText().IsEmpty());
  EXPECT_TRUE(macro.GetTitle().IsEmpty());
  EXPECT_TRUE(macro.GetDescription().IsEmpty());
  EXPECT_FALSE(macro.IsHidden());
  EXPECT_FALSE(macro.IsReadOnly());
  EXPECT_FALSE(macro.GetExcludeFromBuild());
  EXPECT_TRUE(macro.GetExcludeFromBuildIfNotDefString().IsEmpty());
  EXPECT_TRUE(macro.GetParameters().IsEmpty());
  EXPECT_STREQ(macro.GetSourceRef().GetSourceName().GetString(), L"M1");
}

// hidden, ro and excludeFromBuild read "true", "yes" and "1" in any case as true.
TEST(PlcMacro, FlagAttributeTexts) {
  struct Case {
    const wchar_t* value;
    bool expected;
  } cases[] = {{L"true", true}, {L"TRUE", true}, {L"yes", true}, {L"Yes", true}, {L"1", true},
               {L"", false},    {L"on", false},  {L"0", false},  {L"no", false}, {L" true", false}};
  for (const wchar_t* attr : {L"hidden", L"ro", L"excludeFromBuild"}) {
    // The text is compared whole, apart from letter case: " true" with its leading blank is false,
    // and so are the empty text and "on".
    for (const Case& c : cases) {
      CString xml;
      xml.Format(L"<macro name='M' %s='%s'><parameters><parameter name='P'/></parameters></macro>", attr, c.value);
      CXMLDocument doc;
      const CXMLElement root = ParseRoot(doc, xml.GetString());
      CPlcMacro macro;
      macro.CreateFromXMLNode(root, L"MOD");
      const std::wstring a(attr);
      const bool got = a == L"hidden" ? macro.IsHidden() : a == L"ro" ? macro.IsReadOnly() : macro.GetExcludeFromBuild();
      EXPECT_EQ(got, c.expected) << a << "='" << c.value << "'";
      // The ro flag is also passed on to the parameters, so it gets a second check that the other
      // two attributes do not need.
      if (a == L"ro") {
        EXPECT_EQ(macro.GetParameters()[0]->IsReadOnly(), c.expected);
      }
    }
  }
}

TEST(PlcMacro, XMLTypeAttributeIsExact) {
  struct Case {
    const wchar_t* type;
    TYSOURCE expected;
  } cases[] = {{L"IL", TYSOURCE_IL}, {L"ST", TYSOURCE_ST}, {L"il", TYSOURCE_UNSET},
               {L"St", TYSOURCE_UNSET}, {L"FBD", TYSOURCE_UNSET}, {L"", TYSOURCE_UNSET}};
  // Unlike the flag attributes, the type is case-sensitive, and FBD is refused although it is a
  // language of the enumeration. The body text is read even when the type is not recognised.
  for (const Case& c : cases) {
    CString xml;
    xml.Format(L"<macro name='M'><sourceCode type='%s'>LD 1</sourceCode></macro>", c.type);
    CXMLDocument doc;
    const CXMLElement root = ParseRoot(doc, xml.GetString());
    CPlcMacro macro;
    macro.CreateFromXMLNode(root, L"MOD");
    EXPECT_EQ(macro.GetSourceType(), c.expected) << c.type;
    // Without CDATA the element's text is the body.
    EXPECT_STREQ(macro.GetSourceText().GetString(), L"LD 1");
  }
}

// The caller owns the macro. The body is not parsed here because parameters have to be added
// first; a test that needs locals or positions calls ProcessMacro itself.
CPlcMacro* MakeMacro(const wchar_t* name, TYSOURCE type, const wchar_t* body) {
  auto* macro = new CPlcMacro();
  macro->SetName(name);
  macro->SetSourceType(type);
  macro->SetSourceText(body);
  return macro;
}

TEST(PlcMacro, CompareLanguageAndSourceText) {
  std::unique_ptr<CPlcMacro> a(MakeMacro(L"M", TYSOURCE_ST, L"x := A;"));
  std::unique_ptr<CPlcMacro> b(MakeMacro(L"M", TYSOURCE_IL, L"x := A;"));
  {
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> items;
    // Compare returns the number of differences. Those in the macro's own values go to fields, and
    // differing child objects go to items.
    EXPECT_EQ(a->Compare(*b, COMPARE_FLAT, fields, items), 1);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_STREQ(fields.front().GetKey().GetString(), L"srcType");
    // The language is reported as its enumeration number, with the macro that Compare is called on
    // first: 3 for ST, 0 for IL.
    EXPECT_EQ(fields.front().GetFirst().GetInt(), 3);
    EXPECT_EQ(fields.front().GetSecond().GetInt(), 0);
    EXPECT_TRUE(items.empty());
  }
  b->SetSourceType(TYSOURCE_ST);
  // Only the letter case of one character differs, which still has to count as a change of the
  // source text.
  b->SetSourceText(L"x := a;");
  {
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> items;
    EXPECT_EQ(a->Compare(*b, COMPARE_FLAT, fields, items), 1);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_STREQ(fields.front().GetKey().GetString(), L"sourceCode");
    EXPECT_STREQ(fields.front().GetFirst().GetText().GetString(), L"x := A;");
    EXPECT_STREQ(fields.front().GetSecond().GetText().GetString(), L"x := a;");
  }
  b->SetSourceText(L"x := A;");
  {
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> items;
    EXPECT_EQ(a->Compare(*b, COMPARE_FLAT, fields, items), 0);
    EXPECT_TRUE(fields.empty());
  }
}

TEST(PlcMacro, CompareParametersByPositionAndLocalsByName) {
  std::unique_ptr<CPlcMacro> a(MakeMacro(L"M", TYSOURCE_ST, L"#defvar T : INT; #defvar U : INT; T := A;"));
  std::unique_ptr<CPlcMacro> b(MakeMacro(L"M", TYSOURCE_ST, L"#defvar T : INT; #defvar U : INT; T := A;"));
  AddParameter(*a, L"A");
  AddParameter(*a, L"B");
  AddParameter(*b, L"A");
  AddParameter(*b, L"B");
  ASSERT_TRUE(a->ProcessMacro());
  ASSERT_TRUE(b->ProcessMacro());
  {
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> items;
    EXPECT_EQ(a->Compare(*b, COMPARE_FLAT, fields, items), 0);
    EXPECT_TRUE(items.empty());
  }
  // A parameter description differs: one item for that parameter pair.
  b->GetParameters()[1]->SetDescription(L"second");
  {
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> items;
    EXPECT_EQ(a->Compare(*b, COMPARE_FLAT, fields, items), 1);
    // The description belongs to the parameter, so the macro's own fields stay empty while the
    // return value still counts it. The item points at the two parameters themselves, not at
    // copies, and can be used only while both macros exist.
    EXPECT_TRUE(fields.empty());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().GetType(), DIFF_OBJECT);
    EXPECT_EQ(items.front().GetPlcObject1(), a->GetParameters()[1]);
    EXPECT_EQ(items.front().GetPlcObject2(), b->GetParameters()[1]);
  }
}

TEST(PlcMacro, CompareWithAnotherKind) {
  CPlcMacro macro;
  macro.SetName(L"M");
  CPlcVar var;
  var.SetName(L"M");
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  const int n = macro.Compare(var, COMPARE_FLAT, fields, items);
  EXPECT_GE(n, 1);  // the kinds differ
  // Language and body text are compared only between two macros, so neither key may appear when
  // the other object is a variable.
  for (const CCompareDiffField& f : fields) {
    EXPECT_STRNE(f.GetKey().GetString(), L"srcType");
    EXPECT_STRNE(f.GetKey().GetString(), L"sourceCode");
  }
}

TEST(PlcMacro, DeepCopySurvivesTheOriginal) {
  auto* original = MakeMacro(L"SWAP", TYSOURCE_ST, L"#defvar T : INT; T := A; A := B; B := T;");
  AddParameter(*original, L"A");
  AddParameter(*original, L"B");
  original->SetDescription(L"swap");
  CSourceRef start;
  // 12 is just a value to recognise in the copy; it has no relation to the body text.
  start.m_nStart = 12;
  original->SetBodyStart(start);
  ASSERT_TRUE(original->ProcessMacro());
  const std::vector<MacroRefPosition> positions = Positions(*original);
  // Three assignments with two names each give six references; the T in the declaration is not one
  // of them.
  ASSERT_EQ(positions.size(), 6u);

  std::unique_ptr<CPlcObject> copyObj(original->CreateCopy());
  CPlcMacro* copy = copyObj->GetAsMacro();
  ASSERT_NE(copy, nullptr);
  // From here on each part of the copy has to be its own: the parser, the parameters, the local
  // and the position entries, with owners that lead to the copy and not to the original.
  EXPECT_EQ(copy->GetBodyParser().GetMacro(), copy);
  ASSERT_EQ(copy->GetParameters().GetCount(), 2);
  ASSERT_EQ(copy->GetLocalVars().GetCount(), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(copy->GetParameters()[i], original->GetParameters()[i]);
    EXPECT_EQ(copy->GetParameters()[i]->GetOwner(), copy);
  }
  EXPECT_NE(copy->GetLocalVars()[0], original->GetLocalVars()[0]);
  EXPECT_EQ(copy->GetLocalVars()[0]->GetOwner(), copy);
  EXPECT_NE(copy->GetRefPositions()[0].get(), original->GetRefPositions()[0].get());

  // With the original gone, the checks below can read only what the copy holds itself; a pointer
  // still shared with it would now dangle.
  delete original;

  EXPECT_STREQ(copy->GetName().GetString(), L"SWAP");
  EXPECT_STREQ(copy->GetDescription().GetString(), L"swap");
  EXPECT_EQ(copy->GetSourceType(), TYSOURCE_ST);
  EXPECT_EQ(copy->GetBodyStart().m_nStart, 12);
  EXPECT_EQ(copy->GetDeclarationEnd(), 15);
  EXPECT_EQ(Positions(*copy), positions);
  EXPECT_STREQ(copy->GetParameters()[1]->GetName().GetString(), L"B");
  EXPECT_STREQ(copy->GetLocalVars()[0]->GetName().GetString(), L"T");
  EXPECT_EQ(copy->GetLocalVars()[0]->GetAsVar()->GetType().GetType(), TYVAR_INT);
  // The copy parses with its own body parser.
  EXPECT_TRUE(copy->ProcessMacro());
  EXPECT_EQ(Positions(*copy), positions);
  EXPECT_EQ(copy->GetLocalVars().GetCount(), 1);
}

TEST(PlcMacro, AssignmentReplacesEverything) {
  std::unique_ptr<CPlcMacro> a(MakeMacro(L"A", TYSOURCE_ST, L"#defvar T : INT; T := P;"));
  AddParameter(*a, L"P");
  ASSERT_TRUE(a->ProcessMacro());
  std::unique_ptr<CPlcMacro> b(MakeMacro(L"B", TYSOURCE_IL, L"LD X\nLD Y"));
  AddParameter(*b, L"X");
  AddParameter(*b, L"Y");
  ASSERT_TRUE(b->ProcessMacro());

  *b = *a;
  EXPECT_STREQ(b->GetName().GetString(), L"A");
  EXPECT_EQ(b->GetSourceType(), TYSOURCE_ST);
  EXPECT_EQ(b->GetParameters().GetCount(), 1);
  EXPECT_EQ(b->GetLocalVars().GetCount(), 1);
  EXPECT_EQ(Positions(*b), Positions(*a));
  // The link from the parser to its macro must not be taken over by the assignment, or b would
  // parse into a.
  EXPECT_EQ(b->GetBodyParser().GetMacro(), b.get());
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(a->Compare(*b, COMPARE_FLAT, fields, items), 0);
}

TEST(PlcMacro, SetReadOnlyMarksParametersAndLocals) {
  std::unique_ptr<CPlcMacro> macro(MakeMacro(L"M", TYSOURCE_ST, L"#defvar T : INT; #defvar U : BOOL; T := A;"));
  AddParameter(*macro, L"A");
  // The locals come into being only in this parse, so it has to precede SetReadOnly for the flag
  // to reach them.
  ASSERT_TRUE(macro->ProcessMacro());
  ASSERT_EQ(macro->GetLocalVars().GetCount(), 2);
  macro->SetReadOnly(true);
  EXPECT_TRUE(macro->IsReadOnly());
  EXPECT_TRUE(macro->GetParameters()[0]->IsReadOnly());
  EXPECT_TRUE(macro->GetLocalVars()[0]->IsReadOnly());
  EXPECT_TRUE(macro->GetLocalVars()[1]->IsReadOnly());
  // Clearing works the same way as setting: the parameter and the locals follow the macro.
  macro->SetReadOnly(false);
  EXPECT_FALSE(macro->IsReadOnly());
  EXPECT_FALSE(macro->GetParameters()[0]->IsReadOnly());
  EXPECT_FALSE(macro->GetLocalVars()[1]->IsReadOnly());
}

TEST(PlcMacro, AcceptVisitsAsMacro) {
  CPlcMacro macro;
  plc::CPlcTypeVisitor visitor;
  // The visitor notes the kind of object it was handed, so the text "macro" shows that Accept
  // passes the macro on as a macro and not as a plain object.
  macro.Accept(visitor);
  EXPECT_STREQ(visitor.GetTypeAsCString().GetString(), L"macro");
}

}  // namespace
