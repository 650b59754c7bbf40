// Damaged and hostile PLCopen files: seeded mutations of a valid project and
// files built to provoke deep nesting, huge numbers, cycles and awkward
// names end with messages (or a clean result), never with a crash, a hang
// or a leak (the suite runs under ASan and UBSan).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PLCopenTestSupport.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "exchange/XMLHelpers.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string rather than an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CString FixtureText(const char* name) {
  const std::string bytes = ReadAll(std::string(RK_TEST_DATA_DIR) + "/plcopen/" + name);
  return CString(Utf8ToWide(bytes.data(), bytes.size()));
}

// Loads the text as plcc does (a text that is no XML is read as module
// text), then exports what came in; returns whether anything was said.
struct HostileRun {
  // The loader is handed pointers to these members, and it is a local of the constructor, so it is
  // gone before any of them is destroyed.
  CPlcModule module{L"/data/Hostile.xml", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  bool loaded = false;

  // The constructor does the whole run, so a test only builds the object and then looks at loaded,
  // errors and module.
  explicit HostileRun(const CString& text) {
    CPPlcModule loader;
    loader.SetModule(&module);
    loader.SetResource(&resource);
    loader.SetMsgParser(&sink);
    loader.SetErrors(&errors);
    loaded = loader.PreProcessModule(text.GetString(), L"/data/Hostile.xml");
    // A refused text leaves no module worth exporting, so no file is written and the messages in
    // errors are all there is to check.
    if (!loaded) return;
    // The process id keeps test processes running side by side apart. Runs within one process
    // share the path, which works because each one deletes its file before it ends.
    const std::string path =
        ::testing::TempDir() + "plcopen_hostile_" + std::to_string(::getpid()) + ".xml";
    // Export messages go to a list of their own, so errors holds only what loading reported and
    // the tests can count on that.
    CPlcErrors exportErrors;
    try {
      // The result is ignored on purpose: for hostile input the export may succeed or fail, it
      // only has to end. An exception of any type other than CXMLException still leaves the
      // constructor.
      module.SaveToPLCopenXML(CPath(CString(Utf8ToWide(path.data(), path.size()))), L"H", L"1", L"", L"", L"",
                              &exportErrors);
    } catch (const CXMLException&) {
      // A name the format cannot hold as an element or attribute name.
    }
    // This also runs after a caught exception. If no file was written, std::remove merely returns
    // an error that nobody reads.
    std::remove(path.c_str());
  }
};

// Every element of the document, in document order.
void Elements(const CXMLNode& node, std::vector<CXMLElement>& out) {
  for (const CXMLNode& child : node.GetChildNodes()) {
    const CXMLElement element(child);
    // A child that is not an element, such as text, converts to an empty CXMLElement and is passed
    // over.
    if (element.empty()) continue;
    // Adding the parent before descending puts it ahead of its children. Called on the document
    // node, this makes index 0 the root element.
    out.push_back(element);
    Elements(element, out);
  }
}

// The unchanged project must load without errors first, otherwise the mutated rounds would say
// nothing about the mutations. The 60 rounds then give 20 of each of the three kinds.
TEST(PLCopenRobustness, SeededMutationsOfAValidProjectEndCleanly) {
  const CString valid = FixtureText("project_0201.xml");
  {
    HostileRun baseline(valid);
    ASSERT_TRUE(baseline.loaded);
    EXPECT_EQ(baseline.errors.NumErrors(), 0) << rktest::MessageKeys(baseline.errors).size();
  }
  // The standard fixes the output of mt19937 for a given seed, and the plain modulo below adds
  // nothing that depends on the library, so a failing round can be repeated.
  std::mt19937 random(20240203);
  for (int round = 0; round < 60; ++round) {
    CXMLDocument document;
    // Each round parses the valid text afresh, so mutations do not pile up.
    ASSERT_TRUE(document.loadXML(valid.GetString()));
    std::vector<CXMLElement> elements;
    Elements(document.GetDocumentNode(), elements);
    ASSERT_GT(elements.size(), 10u);
    // The index runs from 1 to size - 1, which leaves out the root at 0. With 11 elements the
    // modulus is 10 and the result lies in 1 to 10. The size check above also keeps the modulus
    // above zero.
    CXMLElement victim = elements[1 + random() % (elements.size() - 1)];
    CString text;
    switch (round % 3) {
      case 0: {
        // Drop one attribute.
        const CXMLAttributeList attributes = victim.GetAllAttributes();
        // The check for an empty list avoids a modulo by zero. An element without attributes
        // leaves the document as it was, and the round then repeats the valid project.
        if (!attributes.empty()) victim.removeAttribute(attributes[random() % attributes.size()].first.GetString());
        text = document.GetXML();
        break;
      }
      case 1: {
        // Drop one element with what it holds.
        victim.getParentNode().removeChild(victim);
        text = document.GetXML();
        break;
      }
      default: {
        // Cut the text at the start of an element.
        const CString whole = document.GetXML();
        // The scan starts at 1, so the cut text is never empty. In <a><b/></a> the starts are 3
        // and 7, giving <a> or <a><b/>, both without the closing tag of the root.
        std::vector<int> starts;
        for (int i = 1; i < whole.GetLength(); ++i)
          if (whole[i] == L'<') starts.push_back(i);
        text = whole.Left(starts[random() % starts.size()]);
        break;
      }
    }
    HostileRun run(text);
    // The two other kinds still produce XML whose fate depends on what was dropped, so for them
    // reaching the end of the run is the whole check.
    if (round % 3 == 2) {
      // No longer XML: read as module text, which it is not.
      EXPECT_FALSE(run.loaded);
      EXPECT_GT(run.errors.size(), 0);
    }
  }
}

TEST(PLCopenRobustness, HostileNumbersAndNamesGiveMessagesOrValues) {
  // The length has twenty digits and exceeds 64 bits, the upper bound 4294967296 is 2 to the 32nd
  // and would wrap to 0 in 32 bits, and the repetition count uses an exponent. The names hold a
  // quote or the end mark of a CDATA section, and S extends itself.
  const CString types =
      L"<dataType name=\"Long\"><baseType><string length=\"99999999999999999999\"/></baseType></dataType>"
      L"<dataType name=\"Wide\"><baseType><array><dimension lower=\"0\" upper=\"4294967296\"/>"
      L"<baseType><INT/></baseType></array></baseType></dataType>"
      L"<dataType name=\"Many\"><baseType><array><dimension lower=\"1\" upper=\"3\"/><baseType><INT/></baseType>"
      L"</array></baseType><initialValue><arrayValue><value repetitionValue=\"1e9\"><simpleValue value=\"1\"/>"
      L"</value></arrayValue></initialValue></dataType>"
      L"<dataType name=\"O'Brien\"><baseType><INT/></baseType></dataType>"
      L"<dataType name=\"a]]&gt;b\"><baseType><INT/></baseType></dataType>"
      L"<dataType name=\"S\"><baseType><struct><variable name=\"x'y\"><type><INT/></type></variable></struct>"
      L"</baseType><addData><data name=\"http://www.3s-software.com/plcopenxml/datatypeinheritance\" "
      L"handleUnknown=\"implementation\"><Inheritance><Extends>S</Extends></Inheritance></data></addData></dataType>";
  CString text;
  text.Format(L"<project xmlns=\"%s\"><types><dataTypes>%s</dataTypes><pous/></types></project>",
              PLCOPEN_TC6_0201_NAMESPACE, types.GetString());
  HostileRun run(text);
  EXPECT_TRUE(run.loaded);
  // Of the six data types only S is a structure, and it must be kept once in spite of extending
  // itself.
  EXPECT_EQ(run.module.GetStructsList().GetCount(), 1);

  // Units and workspace entries named with quotes and CDATA ends.
  CString units;
  // The body is split over two CDATA sections because one section cannot contain its own end mark.
  // The first holds x := ']] and the second >'; so the parser joins them to x := ']]>';
  units.Format(
      L"<project xmlns=\"%s\" xmlns:xhtml=\"http://www.w3.org/1999/xhtml\"><types><dataTypes/><pous>"
      L"<pou name=\"O'Brien\" pouType=\"program\"><interface><localVars><variable name=\"a']]&gt;\">"
      L"<type><INT/></type></variable></localVars></interface><body><ST><xhtml:p><![CDATA[x := ']]]]><![CDATA[>';]]>"
      L"</xhtml:p></ST></body></pou></pous></types><addData><data name=\"%sprojectstructure\" "
      L"handleUnknown=\"implementation\"><ProjectStructure><Folder Name=\"a']]&gt;&quot;\"><Object Name=\"O'Brien\"/>"
      L"</Folder></ProjectStructure></data></addData></project>",
      PLCOPEN_TC6_0201_NAMESPACE, PLCOPEN_VENDOR_DATA_BASE);
  HostileRun named(units);
  EXPECT_TRUE(named.loaded);
  // This must stop the test on failure, since the next line dereferences the head of the list.
  ASSERT_EQ(named.module.GetProgramsList().GetCount(), 1);
  EXPECT_EQ(named.module.GetProgramsList().GetHead()->GetName().Get(), CString(L"O'Brien"));
  ASSERT_NE(named.module.GetWksDOM(), nullptr);
  // The name must come back with its entities resolved and its quotes, apostrophe and brackets
  // untouched.
  EXPECT_EQ(named.module.GetWksDOM()->getDocumentElement().selectSingleNode(L"folder/folder").getAttribute(L"name"),
            CString(L"a']]>\""));
}

TEST(PLCopenRobustness, CyclesOfCallsAndOfExtendsEndCleanly) {
  const CString vendor = PLCOPEN_VENDOR_DATA_BASE;
  CString pous;
  // A and B call each other in their ladder bodies and extend each other.
  for (const auto& [name, other] : {std::pair<const wchar_t*, const wchar_t*>{L"A", L"B"}, {L"B", L"A"}}) {
    CString pou;
    // The last two arguments are the same name used twice: first as the base in Extends, then as
    // the type of the called block. For A both are B, so the call cycle and the inheritance cycle
    // run over the same pair.
    pou.Format(
        L"<pou name=\"%s\" pouType=\"functionBlock\"><interface><addData><data name=\"%spouinheritance\" "
        L"handleUnknown=\"implementation\"><Inheritance><Extends>%s</Extends><Implements>ISelf</Implements>"
        L"</Inheritance></data></addData></interface><body><LD><leftPowerRail localId=\"1\"/>"
        L"<block localId=\"2\" typeName=\"%s\" instanceName=\"inst\"><inputVariables><variable formalParameter=\"x\">"
        L"<connectionPointIn><connection refLocalId=\"1\"/></connectionPointIn></variable></inputVariables>"
        L"<inOutVariables/><outputVariables><variable formalParameter=\"q\"><connectionPointOut/></variable>"
        L"</outputVariables></block></LD></body></pou>",
        name, vendor.GetString(), other, other);
    pous += pou;
  }
  CString text;
  // ISelf extends itself and both blocks implement it, which adds a third cycle, reached through
  // the interfaces.
  text.Format(L"<project xmlns=\"%s\"><types><dataTypes/><pous>%s</pous></types><addData>"
              L"<data name=\"%sinterface\" handleUnknown=\"implementation\"><Interface name=\"ISelf\"><Inheritance>"
              L"<Extends>ISelf</Extends></Inheritance><Methods/></Interface></data></addData></project>",
              PLCOPEN_TC6_0201_NAMESPACE, pous.GetString(), vendor.GetString());
  HostileRun run(text);
  // Nothing is asserted about messages. A walk without a guard against cycles would never get
  // here.
  EXPECT_TRUE(run.loaded);
}

TEST(PLCopenRobustness, FoldersNestedToTheParsersLimitAndBeyond) {
  // The folders sit under project, addData, data and ProjectStructure, so 250 of them reach
  // element level 254 and 300 reach 304. The test ties no depth to an outcome: it accepts either a
  // loaded workspace or a refusal with messages.
  for (const int depth : {250, 300, 5000}) {
    CString nested;
    for (int i = 0; i < depth; ++i) nested += L"<Folder Name=\"F\">";
    for (int i = 0; i < depth; ++i) nested += L"</Folder>";
    CString text;
    text.Format(L"<project xmlns=\"%s\"><addData><data name=\"%sprojectstructure\" handleUnknown=\"implementation\">"
                L"<ProjectStructure>%s</ProjectStructure></data></addData></project>",
                PLCOPEN_TC6_0201_NAMESPACE, PLCOPEN_VENDOR_DATA_BASE, nested.GetString());
    HostileRun run(text);
    if (run.loaded) {
      EXPECT_NE(run.module.GetWksDOM(), nullptr) << depth;
    } else {
      // Deeper than the parser takes: no XML, and read as module text.
      EXPECT_GT(run.errors.size(), 0) << depth;
    }
  }
}

}  // namespace
