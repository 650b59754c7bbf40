// Units through the PLCopen project frame: the order in which functions and
// function blocks are created, duplicates, what is reported; and a module
// holding everything the format carries, exported, imported and exported
// again, compared and checked against the published TC6 2.01 schema.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "PLCopenTestSupport.h"
#include "core/CompareDiff.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "exchange/ExternalSourceCode.h"
#include "exchange/XMLHelpers.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/Support.h"
#include "platform/Time.h"
#include "platform/XMLDocument.h"

namespace {

using rktest::MessageKeys;
using Keys = std::vector<std::string>;
using Names = std::vector<std::string>;

// Conversions to and from UTF-8 let the tests compare std::string values, which the test framework
// prints readably when they differ.
std::string Narrow(const CString& text) { return WideToUtf8(text.GetString(), text.GetLength()); }
CString Wide(const std::string& text) { return CString(Utf8ToWide(text.data(), text.size())); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process id and test name keep processes and tests apart, and the suffix separates the files
// of one test. It must be called while a test runs, as current_test_info() is null otherwise.
std::string TempPath(const std::string& suffix) {
  return ::testing::TempDir() + "plcopen_roundtrip_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
}

// A module read through the loader from a text or a file.
struct Loaded {
  // The constructor only creates an empty module. A test then calls Text or File once, and the
  // results stay in these members after the loader is gone.
  CPlcModule module;
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  // Stays false until Text or File has run, so a forgotten call shows up as a failed load.
  bool ok = false;

  explicit Loaded(const CString& name) : module(name.GetString(), PLCMODULE_STANDARD) {}
  void Text(const CString& text) {
    CPPlcModule loader;
    Connect(loader);
    // The module's own name doubles as the source name given to the loader.
    ok = loader.PreProcessModule(text.GetString(), module.GetName().GetString());
  }
  void File(const std::string& path) {
    CPPlcModule loader;
    Connect(loader);
    // Unlike Text, this leaves opening and decoding the file to the loader, so the round trip also
    // covers the bytes on disk.
    ok = loader.PreProcessPlc(Wide(path).GetString());
  }

 private:
  // Has to run before either PreProcess call, since the loader works on the objects it is given
  // here.
  void Connect(CPPlcModule& loader) {
    loader.SetModule(&module);
    loader.SetResource(&resource);
    loader.SetMsgParser(&sink);
    loader.SetErrors(&errors);
  }
};

CString Project(const CString& pous, const CString& addData = CString()) {
  CString text;
  // Both arguments go in as finished markup and nothing is escaped. Without addData the element is
  // still written, only empty.
  text.Format(L"<project xmlns=\"%s\" xmlns:xhtml=\"%s\"><fileHeader productName=\"Test\"/>"
              L"<types><dataTypes/><pous>%s</pous></types><addData>%s</addData></project>",
              PLCOPEN_TC6_0201_NAMESPACE, XHTML_NAMESPACE, pous.GetString(), addData.GetString());
  return text;
}

// A unit with an ST body, an action (reported by name as it is created)
// and the LD blocks it calls.
CString Pou(const wchar_t* name, const wchar_t* kind, std::vector<const wchar_t*> calls = {}) {
  // The list of calls decides the body language: empty gives an ST body with a lone semicolon,
  // otherwise an LD body gets one block for each called name. Pou(L"A", L"functionBlock", {L"B"})
  // thus yields a block with typeName B.
  CString body;
  if (calls.empty()) {
    body = L"<ST><xhtml:p><![CDATA[;]]></xhtml:p></ST>";
  } else {
    body = L"<LD>";
    for (const wchar_t* called : calls) body += CString(L"<block localId=\"1\" typeName=\"") + called + L"\"/>";
    body += L"</LD>";
  }
  CString text;
  // The return type depends on the exact spelling "function", so a unit of kind "Function" is
  // written without one.
  text.Format(L"<pou name=\"%s\" pouType=\"%s\"><interface>%s</interface><actions><action name=\"act\"><body><ST>"
              L"<xhtml:p>;</xhtml:p></ST></body></action></actions><body>%s</body></pou>",
              name, kind, CString(kind) == L"function" ? L"<returnType><INT/></returnType>" : L"", body.GetString());
  return text;
}

// The units in the order they were created: the X0042 of their actions.
Names CreationOrder(const CPlcErrors& errors) {
  Names names;
  // The filter relies on each unit from Pou having an action called act. Other messages, including
  // X0042 for other things, are skipped, and param2 is tested before it is read because a record
  // may lack it.
  for (const PLCERRREC& record : errors)
    if (record.letter == L'X' && record.code == 42 && record.param2 && *record.param2 == L"action act")
      names.push_back(Narrow(*record.param1));
  return names;
}

TEST(PLCopenProjectUnits, FunctionsAndBlocksComeAfterWhatTheirLadderBodiesCall) {
  // A calls B and B calls C, in any file order: C, B, A.
  const CString a = Pou(L"A", L"functionBlock", {L"B"});
  const CString b = Pou(L"B", L"functionBlock", {L"C"});
  const CString c = Pou(L"C", L"functionBlock");
  // The three texts are rotations of one another, so A, B and C each come first once. A loader
  // that simply kept file order would fail all three.
  for (const CString& pous : {a + b + c, c + a + b, b + c + a}) {
    Loaded loaded(L"/data/Order.xml");
    loaded.Text(Project(pous));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(CreationOrder(loaded.errors), (Names{"C", "B", "A"}));
  }
  // No calls: name order, functions and blocks mixed; programs after them.
  Loaded mixed(L"/data/Order.xml");
  // The file order is Main, Zeta, Beta, Mid, Alpha, which differs from the expected order, and the
  // names are chosen so that sorting functions and blocks separately would also give another
  // result.
  mixed.Text(Project(Pou(L"Main", L"program") + Pou(L"Zeta", L"functionBlock") + Pou(L"Beta", L"function") +
                     Pou(L"Mid", L"functionBlock") + Pou(L"Alpha", L"function")));
  EXPECT_EQ(CreationOrder(mixed.errors), (Names{"Alpha", "Beta", "Mid", "Zeta", "Main"}));
  EXPECT_EQ(mixed.module.GetFunctionsList().GetCount(), 2);
  EXPECT_EQ(mixed.module.GetFunctionBlocksList().GetCount(), 2);
  EXPECT_EQ(mixed.module.GetProgramsList().GetCount(), 1);
  // Two blocks calling each other: name order.
  Loaded cycle(L"/data/Order.xml");
  // Y stands first in the file but X must be created first, so the cycle is broken by name and not
  // by position.
  cycle.Text(Project(Pou(L"Y", L"functionBlock", {L"X"}) + Pou(L"X", L"functionBlock", {L"Y"})));
  EXPECT_EQ(CreationOrder(cycle.errors), (Names{"X", "Y"}));
}

TEST(PLCopenProjectUnits, DuplicatesAreReportedAndKeptAndUnknownKindsSaidSo) {
  // The second F does not stand among the pous but in the vendor data, so the duplicate is only
  // found if units from both places are checked together.
  const CString vendorPou = CString(L"<data name=\"") + PLCOPEN_VENDOR_DATA_BASE +
                            L"pou\" handleUnknown=\"implementation\">" + Pou(L"F", L"function") + L"</data>";
  const CString interfaces =
      CString(L"<data name=\"") + PLCOPEN_VENDOR_DATA_BASE +
      L"interface\" handleUnknown=\"implementation\"><Interface name=\"I\"><Methods/></Interface>"
      L"<Interface name=\"i\"><Methods/></Interface></data>";
  Loaded loaded(L"/data/Dup.xml");
  loaded.Text(Project(Pou(L"F", L"function") + Pou(L"B", L"functionBlock") + Pou(L"b", L"functionBlock") +
                          Pou(L"P", L"program") + Pou(L"P", L"program") + Pou(L"G", L"Function"),
                      vendorPou + interfaces));
  ASSERT_TRUE(loaded.ok);
  // Two of each means that a duplicate is reported but not dropped. Both functions are F: G was
  // never created.
  EXPECT_EQ(loaded.module.GetFunctionsList().GetCount(), 2);
  EXPECT_EQ(loaded.module.GetFunctionBlocksList().GetCount(), 2);
  EXPECT_EQ(loaded.module.GetProgramsList().GetCount(), 2);
  EXPECT_EQ(loaded.module.GetInterfacesList().GetCount(), 2);
  Keys errors;
  // The rfind at position 0 tests for the prefix "E:", so only errors remain and the X0042
  // messages for the actions do not disturb the comparison.
  for (const std::string& key : MessageKeys(loaded.errors))
    if (key.rfind("E:", 0) == 0) errors.push_back(key);
  // G's kind first (met while sorting), then the units in creation order.
  EXPECT_EQ(errors, (Keys{"E:X0040", "E:C5376", "E:C5120", "E:C5120", "E:C5120"}));
  // The keys carry no parameters, so a separate pass checks that the X0040 names G as the culprit.
  bool namedG = false;
  for (const PLCERRREC& record : loaded.errors)
    if (record.code == 40 && record.param1 && *record.param1 == L"pou G") namedG = true;
  EXPECT_TRUE(namedG);
}

TEST(PLCopenProjectUnits, AUnitTheXMLLayerCannotReadIsDroppedWithX0040) {
  // A variable without a type makes the variable reader fail.
  const CString bad =
      L"<pou name=\"Bad\" pouType=\"program\"><interface><localVars><variable name=\"v\"/></localVars></interface>"
      L"<body><ST><xhtml:p>;</xhtml:p></ST></body></pou>";
  Loaded loaded(L"/data/Bad.xml");
  // The bad unit comes first, so Good can only arrive if reading goes on after the failure.
  loaded.Text(Project(bad + Pou(L"Good", L"program")));
  ASSERT_TRUE(loaded.ok);
  ASSERT_EQ(loaded.module.GetProgramsList().GetCount(), 1);
  EXPECT_EQ(loaded.module.GetProgramsList().GetHead()->GetName().Get(), CString(L"Good"));
  bool reported = false;
  // The message must name the lost unit, as the user would otherwise not learn that a program is
  // missing.
  for (const PLCERRREC& record : loaded.errors)
    if (record.code == 40 && record.letter == L'X' && record.param1 && *record.param1 == L"pou Bad") reported = true;
  EXPECT_TRUE(reported) << MessageKeys(loaded.errors).size();
}

TEST(PLCopenProjectUnits, CODESYSAndTwinCATFilesHaveTheirBodiesConverted) {
  const CString code = L"IF a THEN\n  b := 1;\nEND_IF\n";
  CExternalSourceCode converter;
  // The expected text comes from the converter itself. This test is about when the conversion is
  // applied, not about what it does to the code.
  const CString converted = converter.ProcessCodesysCode(code);
  // If the sample came through unchanged, the converted and unconverted cases below could not be
  // told apart.
  ASSERT_NE(converted, code);
  struct Case {
    const wchar_t* header;
    bool foreign;
  };
  // Letter case does not matter, but a leading space is enough to prevent the match. Another
  // product, a missing productName or a missing header leaves the body as it is.
  const Case cases[] = {
      {L"<fileHeader productName=\"CODESYS\"/>", true},
      {L"<fileHeader productName=\"codesys\"/>", true},
      {L"<fileHeader productName=\"TwinCAT PLC Control\"/>", true},
      {L"<fileHeader productName=\" CODESYS\"/>", false},
      {L"<fileHeader productName=\"Editor\"/>", false},
      {L"<fileHeader/>", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    CString text;
    text.Format(L"<project xmlns=\"%s\" xmlns:xhtml=\"%s\">%s<types><dataTypes/><pous><pou name=\"P\" "
                L"pouType=\"program\"><interface/><body><ST><xhtml:p><![CDATA[%s]]></xhtml:p></ST></body></pou>"
                L"</pous></types></project>",
                PLCOPEN_TC6_0201_NAMESPACE, XHTML_NAMESPACE, c.header, code.GetString());
    Loaded loaded(L"/data/Foreign.xml");
    loaded.Text(text);
    ASSERT_EQ(loaded.module.GetProgramsList().GetCount(), 1) << Narrow(c.header);
    // The list hands out a more general pointer, so the cast is needed to get at the source code.
    const auto* unit = dynamic_cast<const CPlcProgram*>(loaded.module.GetProgramsList().GetHead());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Narrow(unit->GetSourceCode()), Narrow(c.foreign ? converted : code)) << Narrow(c.header);
  }
}

// ---- round trip ------------------------------------------------------------------------------

std::string Fixture(const char* name) { return std::string(RK_TEST_DATA_DIR) + "/plcopen/" + name; }

std::string Export(const CPlcModule& module, const std::string& path, CPlcErrors* errors = nullptr) {
  // The header values are fixed, so exports of equal modules can match to the byte. EXPECT is used
  // because ASSERT cannot appear in a function that returns a value.
  EXPECT_TRUE(module.SaveToPLCopenXML(CPath(Wide(path)), L"Plant", L"2.0", L"Ann", L"round trip", L"", errors));
  return ReadAll(path);
}

std::string Differences(const CPlcModule& a, const CPlcModule& b) {
  std::list<CCompareDiffItem> items;
  // The comparison both returns a count and fills a tree of items. The tree is turned into text so
  // that a failing test shows what differs.
  const int count = a.CompareModule(b, COMPARE_GROUPED, items);
  std::string out = std::to_string(count) + " differences";
  // The lambda calls itself for the sub-items, which needs a named std::function captured by
  // reference.
  std::function<void(const std::list<CCompareDiffItem>&, int)> walk = [&](const std::list<CCompareDiffItem>& list,
                                                                         int depth) {
    for (const CCompareDiffItem& item : list) {
      const CPlcObject* left = item.GetType() == DIFF_OBJECT ? item.GetPlcObject1() : nullptr;
      const CPlcObject* right = item.GetType() == DIFF_OBJECT ? item.GetPlcObject2() : nullptr;
      // An object present on one side only has a null partner, so the name is taken from whichever
      // side exists.
      const CPlcObject* named = left ? left : right;
      // Each level indents by two spaces. An object at depth 1 that only the first module has
      // appears as two spaces, its name and "(only left)", followed by the keys of its differing
      // fields.
      out += "\n" + std::string(depth * 2, ' ') + (named ? Narrow(named->GetName().Get()) : "item") +
             (left ? "" : " (only right)") + (right ? "" : " (only left)");
      for (const CCompareDiffField& field : item.GetFields()) out += " " + Narrow(field.GetKey());
      walk(item.GetSubItems(), depth + 1);
    }
  };
  walk(items, 0);
  // Equality needs both a zero count and an empty tree, and is returned as an empty string, so
  // callers compare with "".
  return count == 0 && items.empty() ? std::string() : out;
}

// The import creates functions and function blocks in call and name order,
// so the fixture lists them so for the second export to match the first.

// The published schema, beside the repository.
std::string SchemaPath() { return std::string(RK_TEST_DATA_DIR) + "/plcopen/tc6_xml_v201.xsd"; }

// The children of every element of a kind, as the writers order them.
void CheckElementOrders(const CXMLDocument& document) {
  // The paths below use the plcopen prefix, so the caller must have bound it to the document
  // first.
  const CXMLElement root = document.getDocumentElement();
  // The whole list is compared, so all five parts must be present even in the export of an empty
  // module.
  EXPECT_EQ(rktest::ChildNames(root), (Names{"fileHeader", "contentHeader", "types", "instances", "addData"}));
  for (const CXMLElement& pou : root.selectNodes(L"plcopen:types/plcopen:pous/plcopen:pou")) {
    const Names children = rktest::ChildNames(pou);
    // Guards the two index accesses. A failure here leaves only this function, and the calling
    // test goes on.
    ASSERT_GE(children.size(), 2u);
    EXPECT_EQ(children[0], "interface");
    EXPECT_EQ(children[1], "body");
  }
  for (const CXMLElement& dataType : root.selectNodes(L"plcopen:types/plcopen:dataTypes/plcopen:dataType")) {
    const Names children = rktest::ChildNames(dataType);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children[0], "baseType");
  }
}

TEST(PLCopenProjectRoundTrip, WhatTheFormatCarriesComesBackEqualAndWritesTheSameText) {
  // Holds the clock still for the rest of the test, so exports made at different moments can be
  // compared as text. It has to outlive them all.
  const rktest::FixedTime clock(1706951045);
  Loaded original(Wide(Fixture("roundtrip_main.xml")));
  original.File(Fixture("roundtrip_main.xml"));
  ASSERT_TRUE(original.ok);
  // The message after << is evaluated only on failure, so begin() is not dereferenced on an empty
  // list.
  ASSERT_EQ(original.errors.NumErrors(), 0) << Narrow(CString(original.errors.begin()->GetText()));

  const std::string first = TempPath("_1.xml");
  CPlcErrors exportErrors;
  const std::string text = Export(original.module, first, &exportErrors);
  // Not even a warning is accepted here: one would mean that the fixture holds something the
  // format loses, and the comparison below would fail for that reason.
  EXPECT_TRUE(exportErrors.Empty()) << MessageKeys(exportErrors).size();

  Loaded back(Wide(first));
  back.File(first);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.errors.NumErrors(), 0) << Narrow(CString(back.errors.begin()->GetText()));
  // The modules are named after different files, which must not count as a difference.
  EXPECT_EQ(Differences(original.module, back.module), "");

  const std::string second = TempPath("_2.xml");
  // Comparing the text as well catches what the module comparison may pass over, such as a changed
  // order of the units.
  EXPECT_EQ(Export(back.module, second), text);

  // The file is valid TC6 2.01.
  CXMLDocument document;
  ASSERT_TRUE(document.load(Wide(first).GetString()));
  // Must come before both CheckElementOrders and the direct selection of the pous.
  rktest::BindPLCopenPrefix(document);
  CheckElementOrders(document);
  // Programs, then function blocks, then functions.
  Names pous;
  for (const CXMLElement& pou : document.getDocumentElement().selectNodes(L"plcopen:types/plcopen:pous/plcopen:pou"))
    pous.push_back(Narrow(pou.getAttribute(L"name")));
  // This is the order of the writer, not that of creation: the import creates programs last, yet
  // they are written first.
  EXPECT_EQ(pous, (Names{"Main", "Base", "Pump", "AddIL", "Label", "Scale", "Vec"}));
  std::remove(first.c_str());
  std::remove(second.c_str());

  // An empty module's frame, checked as well.
  CPlcModule empty(L"Empty", PLCMODULE_STANDARD);
  const std::string emptyPath = TempPath("_empty.xml");
  // The returned text is not needed, but Export still checks that saving succeeded.
  Export(empty, emptyPath);
  CXMLDocument emptyDocument;
  ASSERT_TRUE(emptyDocument.load(Wide(emptyPath).GetString()));
  std::remove(emptyPath.c_str());
  rktest::BindPLCopenPrefix(emptyDocument);
  CheckElementOrders(emptyDocument);

  // A PLCopen project read in and written out again.
  Loaded project(Wide(Fixture("project_0201.xml")));
  // This project is not compared with its source. It only has to load without errors and give an
  // export of the right shape.
  project.File(Fixture("project_0201.xml"));
  ASSERT_TRUE(project.ok);
  EXPECT_EQ(project.errors.NumErrors(), 0);
  const std::string projectPath = TempPath("_project.xml");
  Export(project.module, projectPath);
  CXMLDocument projectDocument;
  ASSERT_TRUE(projectDocument.load(Wide(projectPath).GetString()));
  std::remove(projectPath.c_str());
  rktest::BindPLCopenPrefix(projectDocument);
  CheckElementOrders(projectDocument);

  // The schema checks come last, so a missing schema file stops the test only after the other
  // checks have run.
  ASSERT_TRUE(std::filesystem::exists(SchemaPath())) << SchemaPath();
  CString errors;
  EXPECT_TRUE(projectDocument.ValidateWithSchema(Wide(SchemaPath()).GetString(), &errors)) << Narrow(errors);
  EXPECT_TRUE(document.ValidateWithSchema(Wide(SchemaPath()).GetString(), &errors))
      << Narrow(errors) << "\n" << text;
  EXPECT_TRUE(emptyDocument.ValidateWithSchema(Wide(SchemaPath()).GetString(), &errors)) << Narrow(errors);
}

TEST(PLCopenProjectRoundTrip, WhatTheFormatCannotCarryIsReported) {
  // The text uses the module's own XML with main as its root, because a PLCopen file could not
  // bring in what this test needs to lose. The ST body of B and the input a are there as things
  // the format does carry, so they must not be reported.
  const CString text =
      L"<main><programs><program name=\"Chart\"><sourceCode type=\"FBD\"><FBD><network order=\"1\"/></FBD>"
      L"</sourceCode></program></programs>"
      L"<functionBlocks><functionBlock name=\"B\"><methods><method name=\"M\"><returnValue>BOOL</returnValue>"
      L"<sourceCode type=\"SFC\"><![CDATA[INITIAL_STEP S1: END_STEP]]></sourceCode></method></methods>"
      L"<sourceCode type=\"ST\"><![CDATA[;]]></sourceCode></functionBlock></functionBlocks>"
      L"<interfaces><interface name=\"I\"><methodPrototypes><methodPrototype name=\"Run\">"
      L"<returnValue>BOOL</returnValue><vars><inputVars><var name=\"a\" type=\"INT\"/></inputVars>"
      L"<outputVars><var name=\"q\" type=\"INT\"/></outputVars><inoutVars><var name=\"io\" type=\"INT\"/></inoutVars>"
      L"</vars></methodPrototype></methodPrototypes></interface></interfaces></main>";
  Loaded loaded(L"/data/Lossy.xml");
  loaded.Text(text);
  ASSERT_TRUE(loaded.ok);
  CPlcErrors errors;
  const std::string path = TempPath(".xml");
  // The file is read back before it is deleted, so the check on its text at the end still works.
  const std::string written = Export(loaded.module, path, &errors);
  std::remove(path.c_str());
  std::vector<std::pair<std::string, std::string>> reported;
  // Each record must be a warning with code 42, so an additional message of another kind fails
  // here and not just in the list comparison.
  for (const PLCERRREC& record : errors) {
    EXPECT_EQ(record.type, MSG_WARNING);
    EXPECT_EQ(record.code, 42);
    reported.emplace_back(Narrow(*record.param1), Narrow(*record.param2));
  }
  // The list is exact in content and order: program, function block, then interface, with the
  // output ahead of the in-out.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Chart", "FBD body"},
      {"B", "SFC body of method M"},
      {"I", "output q of method prototype Run"},
      {"I", "in-out io of method prototype Run"},
  };
  EXPECT_EQ(reported, expected);
  // A program whose body cannot be carried is left out altogether and not written as an empty
  // shell.
  EXPECT_EQ(written.find("name=\"Chart\""), std::string::npos);
}

}  // namespace
