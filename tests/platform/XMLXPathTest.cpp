// XPath selection with prefixes bound per document.
#include <gtest/gtest.h>

#include <string>

#include "platform/XMLDocument.h"

inline void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace {


CString DataPath(const char* name) { return CString((std::string(RK_TEST_DATA_DIR) + "/xml/" + name).c_str()); }

// "name" attributes (or node names when absent) of the selected elements, joined by ",".
CString Names(const CXMLElementList& list) {
  CString out;
  for (const CXMLElement& e : list) {
    if (!out.IsEmpty()) out += L",";
    out += e.HasAttribute(L"name") ? e.getAttribute(L"name") : e.GetNodeName();
  }
  return out;
}

class XMLXPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc.load(DataPath("plcopen_project.xml")));
    doc.setProperty(L"SelectionNamespaces", L"xmlns:plcopen='http://www.plcopen.org/xml/tc6_0201'");
    root = doc.getDocumentElement();
    ASSERT_FALSE(root.empty());
  }
  CXMLDocument doc;
  CXMLElement root;
};

struct PathCase {
  const wchar_t* path;
  const wchar_t* names;
};

}  // namespace

TEST_F(XMLXPath, EveryPathFormSelectsInDocumentOrder) {
  const PathCase cases[] = {
      // child paths with prefixed steps
      {L"plcopen:types/plcopen:pous/plcopen:pou", L"Main,Add2,Motor"},
      {L"plcopen:types/plcopen:dataTypes/plcopen:dataType", L"MyStruct"},
      // attribute predicates
      {L"plcopen:types/plcopen:pous/plcopen:pou[@pouType='function']", L"Add2"},
      {L"plcopen:types/plcopen:pous/plcopen:pou[@pouType = 'program']", L"Main"},
      {L"plcopen:types/plcopen:pous/plcopen:pou[@name='None']", L""},
      // unions, in document order whatever the order of the operands
      {L"plcopen:types/plcopen:pous/plcopen:pou[@pouType='functionBlock']|plcopen:types/plcopen:pous/"
       L"plcopen:pou[@pouType='program']",
       L"Main,Motor"},
      {L"plcopen:types/plcopen:pous/plcopen:pou[1]/plcopen:interface/plcopen:inputVars/plcopen:variable|"
       L"plcopen:types/plcopen:pous/plcopen:pou[1]/plcopen:interface/plcopen:localVars/plcopen:variable",
       L"x,y,start"},
      // "*" and the first child element
      {L"plcopen:types/plcopen:pous/plcopen:pou[1]/plcopen:interface/*/plcopen:variable", L"x,y,start"},
      {L"plcopen:types/plcopen:dataTypes/plcopen:dataType/plcopen:baseType/*[1]", L"struct"},
      {L"./plcopen:fileHeader", L"fileHeader"},
      // descendants anywhere
      {L"//plcopen:addData/plcopen:data[@name = 'http://www.example.com/plcopenxml/excludeFromBuild']",
       L"http://www.example.com/plcopenxml/excludeFromBuild"},
      {L"//plcopen:derived", L"MyEnum"},
      {L".//plcopen:variable[plcopen:type/plcopen:BOOL]", L"x,start,run"},
  };
  for (const PathCase& c : cases) EXPECT_EQ(Names(root.selectNodes(c.path)), CString(c.names)) << CString(c.path).GetString();
}

TEST_F(XMLXPath, RelativeQueriesFromAnElement) {
  CXMLElement pou = root.selectSingleNode(L"plcopen:types/plcopen:pous/plcopen:pou[@name='Main']");
  ASSERT_FALSE(pou.empty());
  CXMLElement docu = pou.selectSingleNode(L"plcopen:documentation");
  CXMLElement first = docu.selectSingleNode(L"./*[1]");
  EXPECT_EQ(first.GetNodeName(), CString(L"xhtml:p")) << "names keep their prefix as written";
  EXPECT_EQ(first.getNamespaceURI(), CString(L"http://www.w3.org/1999/xhtml"));
  EXPECT_EQ(first.GetText(), CString(L"  Main program  "));
  EXPECT_EQ(docu.selectNodes(L"*").size(), 2u);
  CXMLElement exclude = pou.selectSingleNode(L"./plcopen:addData/plcopen:data/plcopen:excludeFromBuild");
  EXPECT_EQ(exclude.getAttribute(L"value"), CString(L"TRUE"));
  EXPECT_TRUE(exclude.HasAttribute(L"excludeFromBuildIfNotDef"));
  EXPECT_EQ(pou.selectSingleNode(L"plcopen:body/*[1]").GetNodeName(), CString(L"ST"));
  EXPECT_EQ(pou.selectSingleNode(L"plcopen:body/plcopen:ST").GetText(), CString(L"x := NOT x;"));
  // "//" starts at the document whatever the context element.
  EXPECT_EQ(pou.selectNodes(L"//plcopen:pou").size(), 3u);
  // The document itself answers queries too.
  EXPECT_EQ(doc.selectSingleNode(L"/plcopen:project/plcopen:contentHeader").getAttribute(L"name"), CString(L"Demo"));
  EXPECT_EQ(doc.selectNodes(L"plcopen:project/plcopen:types/plcopen:pous/plcopen:pou").size(), 3u);
}

TEST_F(XMLXPath, UnprefixedNamesMatchOnlyElementsWithoutNamespace) {
  EXPECT_TRUE(root.selectNodes(L"types/pous/pou").empty());
  EXPECT_TRUE(root.selectSingleNode(L"fileHeader").empty());
  // Attribute and text matches are not elements: they are left out.
  EXPECT_TRUE(root.selectNodes(L"plcopen:fileHeader/@companyName").empty());
}

TEST_F(XMLXPath, BadExpressionsAndUnboundPrefixesRaise) {
  auto code = [&](const wchar_t* path) -> HRESULT {
    try {
      root.selectNodes(path);
    } catch (const CXMLException& e) {
      return e.Error();
    }
    return 0;
  };
  EXPECT_EQ(code(L"plcopen:types["), E_INVALIDARG);
  EXPECT_EQ(code(L"other:types"), E_INVALIDARG);
  EXPECT_EQ(code(L"count(plcopen:types)"), E_INVALIDARG);
  EXPECT_EQ(code(nullptr), E_POINTER);
  auto prop = [&](const wchar_t* value) -> HRESULT {
    try {
      doc.setProperty(L"SelectionNamespaces", value);
    } catch (const CXMLException& e) {
      return e.Error();
    }
    return 0;
  };
  EXPECT_EQ(prop(L"xmlns:plcopen="), E_INVALIDARG);
  EXPECT_EQ(prop(L"xmlns:plcopen='unterminated"), E_INVALIDARG);
  EXPECT_EQ(prop(L"plcopen='urn:x'"), E_INVALIDARG);
  EXPECT_EQ(prop(L"xmlns:1bad='urn:x'"), E_INVALIDARG);
  // A refused value leaves the bindings as they were.
  EXPECT_EQ(root.selectNodes(L"plcopen:types").size(), 1u);
  EXPECT_THROW(doc.setProperty(L"NoSuchProperty", L"x"), CXMLException);
}

TEST_F(XMLXPath, BindingsBelongToTheDocumentAndSurviveReloading) {
  doc.setProperty(L"SelectionNamespaces",
                  L"xmlns:p='http://www.plcopen.org/xml/tc6_0201'  xmlns:h=\"http://www.w3.org/1999/xhtml\"");
  EXPECT_EQ(doc.getProperty(L"SelectionNamespaces"),
            CString(L"xmlns:p='http://www.plcopen.org/xml/tc6_0201'  xmlns:h=\"http://www.w3.org/1999/xhtml\""));
  EXPECT_EQ(root.selectNodes(L"p:types/p:pous/p:pou/p:documentation/h:p").size(), 2u);
  ASSERT_TRUE(doc.loadXML(L"<q:a xmlns:q='http://www.plcopen.org/xml/tc6_0201'><q:b/></q:a>"));
  EXPECT_EQ(doc.selectNodes(L"p:a/p:b").size(), 1u) << "a prefix binds a URI, not the prefix written in the file";
  // Another document has bindings of its own.
  CXMLDocument other;
  ASSERT_TRUE(other.loadXML(L"<a xmlns='http://www.plcopen.org/xml/tc6_0201'/>"));
  EXPECT_THROW(other.selectNodes(L"p:a"), CXMLException);
}

TEST(XMLXPathPlain, NativeDocumentsUsePlainNames) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.loadXML(L"<FBD><network id='1'><box/><box/></network><network id='2'/></FBD>"));
  CXMLElement root = doc.getDocumentElement();
  EXPECT_EQ(root.selectNodes(L"network").size(), 2u);
  EXPECT_EQ(root.selectNodes(L"network/*").size(), 2u);
  EXPECT_EQ(root.selectSingleNode(L"network[@id='2']").getAttribute(L"id"), CString(L"2"));
  EXPECT_TRUE(root.selectSingleNode(L"network[@id='3']").empty());
  // Many different queries on one document (the compiled forms are cached and bounded).
  for (int i = 0; i < 1200; ++i) {
    CString path;
    path.Format(L"network[@id='%d']", i % 3);
    EXPECT_EQ(root.selectNodes(path).size(), (i % 3) ? 1u : 0u);
  }
}
