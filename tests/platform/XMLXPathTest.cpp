// XPath selection with prefixes bound per document.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "platform/XMLDocument.h"

// Runs XPath queries through selectNodes and selectSingleNode and compares the results with
// literal lists. Names and Ids join the selected elements into one comma-separated string, so a
// single comparison checks both which nodes came back and their order. The fixture tests load a
// project file and bind a prefix in SetUp before they query from its root. The walk tests parse
// kNested instead and also compare each path with the same path in parentheses. Prefixes are bound
// per document with setProperty, and a query that uses an unbound one throws. PrintTo lets gtest
// show a CString as UTF-8 when a comparison fails.
inline void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace {


// RK_TEST_DATA_DIR must be defined by the build as something std::string can be constructed from.
// The name is appended below its xml folder.
CString DataPath(const char* name) { return CString((std::string(RK_TEST_DATA_DIR) + "/xml/" + name).c_str()); }

// "name" attributes (or node names when absent) of the selected elements, joined by ",".
CString Names(const CXMLElementList& list) {
  CString out;
  for (const CXMLElement& e : list) {
    // The comma depends on the text so far, not on the position, so a first element with an empty
    // name would leave no separator behind it.
    if (!out.IsEmpty()) out += L",";
    // The fallback is what lets elements without a name attribute appear in the tables, such as
    // "struct" and "fileHeader".
    out += e.HasAttribute(L"name") ? e.getAttribute(L"name") : e.GetNodeName();
  }
  return out;
}

class XMLXPath : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so the tests can use doc and root
  // without checking them again.
  void SetUp() override {
    ASSERT_TRUE(doc.load(DataPath("plcopen_project.xml")));
    // The prefix is the tests' own choice and is matched by URI. Without this line the prefixed
    // paths below would raise instead of selecting.
    doc.setProperty(L"SelectionNamespaces", L"xmlns:plcopen='http://www.plcopen.org/xml/tc6_0201'");
    root = doc.getDocumentElement();
    ASSERT_FALSE(root.empty());
  }
  CXMLDocument doc;
  // Taken from doc after loading. It still refers to the first tree when a test loads doc again,
  // so such tests query through doc from then on.
  CXMLElement root;
};

struct PathCase {
  const wchar_t* path;
  const wchar_t* names;
};

}  // namespace

// The paths are evaluated from the document element, so they begin at its children (plcopen:types)
// and do not name plcopen:project.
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
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed path
  // tells which row it was.
  for (const PathCase& c : cases) EXPECT_EQ(Names(root.selectNodes(c.path)), CString(c.names)) << CString(c.path).GetString();
}

TEST_F(XMLXPath, RelativeQueriesFromAnElement) {
  // Picks one pou by predicate as the context node. The relative queries below are answered from
  // it, not from root.
  CXMLElement pou = root.selectSingleNode(L"plcopen:types/plcopen:pous/plcopen:pou[@name='Main']");
  ASSERT_FALSE(pou.empty());
  CXMLElement docu = pou.selectSingleNode(L"plcopen:documentation");
  // Starts from the result of the previous query, so the position counts among the children of
  // this documentation element.
  CXMLElement first = docu.selectSingleNode(L"./*[1]");
  EXPECT_EQ(first.GetNodeName(), CString(L"xhtml:p")) << "names keep their prefix as written";
  EXPECT_EQ(first.getNamespaceURI(), CString(L"http://www.w3.org/1999/xhtml"));
  // The blanks at both ends are part of the expected text: GetText must not trim.
  EXPECT_EQ(first.GetText(), CString(L"  Main program  "));
  // "*" matches elements of any namespace, so the xhtml children count although no prefix is bound
  // for them.
  EXPECT_EQ(docu.selectNodes(L"*").size(), 2u);
  CXMLElement exclude = pou.selectSingleNode(L"./plcopen:addData/plcopen:data/plcopen:excludeFromBuild");
  EXPECT_EQ(exclude.getAttribute(L"value"), CString(L"TRUE"));
  EXPECT_TRUE(exclude.HasAttribute(L"excludeFromBuildIfNotDef"));
  // The first child by position and the child named on the next line are the same ST element,
  // reached in two ways.
  EXPECT_EQ(pou.selectSingleNode(L"plcopen:body/*[1]").GetNodeName(), CString(L"ST"));
  EXPECT_EQ(pou.selectSingleNode(L"plcopen:body/plcopen:ST").GetText(), CString(L"x := NOT x;"));
  // "//" starts at the document whatever the context element.
  EXPECT_EQ(pou.selectNodes(L"//plcopen:pou").size(), 3u);
  // The document itself answers queries too.
  EXPECT_EQ(doc.selectSingleNode(L"/plcopen:project/plcopen:contentHeader").getAttribute(L"name"), CString(L"Demo"));
  // From the document node the document element is itself a child, so the path needs the
  // plcopen:project step that queries from root leave out.
  EXPECT_EQ(doc.selectNodes(L"plcopen:project/plcopen:types/plcopen:pous/plcopen:pou").size(), 3u);
}

// In XPath 1.0 a name without prefix means "no namespace", so it cannot match elements that are in
// the file's namespace.
TEST_F(XMLXPath, UnprefixedNamesMatchOnlyElementsWithoutNamespace) {
  EXPECT_TRUE(root.selectNodes(L"types/pous/pou").empty());
  // A single selection without a match gives an empty element and does not throw.
  EXPECT_TRUE(root.selectSingleNode(L"fileHeader").empty());
  // Attribute and text matches are not elements: they are left out.
  EXPECT_TRUE(root.selectNodes(L"plcopen:fileHeader/@companyName").empty());
}

TEST_F(XMLXPath, BadExpressionsAndUnboundPrefixesRaise) {
  // Turns the exception into its code. The 0 after the try stands for "nothing was thrown", so a
  // path that is wrongly accepted fails the comparison too.
  auto code = [&](const wchar_t* path) -> HRESULT {
    try {
      root.selectNodes(path);
    } catch (const CXMLException& e) {
      return e.Error();
    }
    return 0;
  };
  // The predicate is opened and never closed.
  EXPECT_EQ(code(L"plcopen:types["), E_INVALIDARG);
  EXPECT_EQ(code(L"other:types"), E_INVALIDARG);
  // A well-formed expression is still refused when it yields a number instead of nodes.
  EXPECT_EQ(code(L"count(plcopen:types)"), E_INVALIDARG);
  // A null path has its own code and is not reported as a malformed expression.
  EXPECT_EQ(code(nullptr), E_POINTER);
  auto prop = [&](const wchar_t* value) -> HRESULT {
    try {
      doc.setProperty(L"SelectionNamespaces", value);
    } catch (const CXMLException& e) {
      return e.Error();
    }
    return 0;
  };
  // The four refused forms are a declaration with no quoted value, one with no closing quote, one
  // without "xmlns:", and a prefix that starts with a digit and so is no XML name.
  EXPECT_EQ(prop(L"xmlns:plcopen="), E_INVALIDARG);
  EXPECT_EQ(prop(L"xmlns:plcopen='unterminated"), E_INVALIDARG);
  EXPECT_EQ(prop(L"plcopen='urn:x'"), E_INVALIDARG);
  EXPECT_EQ(prop(L"xmlns:1bad='urn:x'"), E_INVALIDARG);
  // A refused value leaves the bindings as they were.
  EXPECT_EQ(root.selectNodes(L"plcopen:types").size(), 1u);
  // Here only the exception type is checked, not its code.
  EXPECT_THROW(doc.setProperty(L"NoSuchProperty", L"x"), CXMLException);
}

// Queries use the bindings in force when they run, and loading new content into the same object
// does not clear them.
TEST_F(XMLXPath, BindingsBelongToTheDocumentAndSurviveReloading) {
  // Two declarations in one value, one in single and one in double quotes, with two blanks between
  // them.
  doc.setProperty(L"SelectionNamespaces",
                  L"xmlns:p='http://www.plcopen.org/xml/tc6_0201'  xmlns:h=\"http://www.w3.org/1999/xhtml\"");
  // The property comes back exactly as it was set, with quotes and spacing unchanged.
  EXPECT_EQ(doc.getProperty(L"SelectionNamespaces"),
            CString(L"xmlns:p='http://www.plcopen.org/xml/tc6_0201'  xmlns:h=\"http://www.w3.org/1999/xhtml\""));
  EXPECT_EQ(root.selectNodes(L"p:types/p:pous/p:pou/p:documentation/h:p").size(), 2u);
  // From here on root belongs to the replaced tree, so the next query goes through doc.
  ASSERT_TRUE(doc.loadXML(L"<q:a xmlns:q='http://www.plcopen.org/xml/tc6_0201'><q:b/></q:a>"));
  EXPECT_EQ(doc.selectNodes(L"p:a/p:b").size(), 1u) << "a prefix binds a URI, not the prefix written in the file";
  // Another document has bindings of its own.
  CXMLDocument other;
  ASSERT_TRUE(other.loadXML(L"<a xmlns='http://www.plcopen.org/xml/tc6_0201'/>"));
  // The document's URI is the one bound to p in doc, yet p is unknown here because this object
  // never had the property set.
  EXPECT_THROW(other.selectNodes(L"p:a"), CXMLException);
}

// Elements without a namespace are reached by plain names, with no SelectionNamespaces set.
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
    // No network has id 0, while ids 1 and 2 each belong to one: i = 3 asks for id 0 and expects 0
    // nodes, i = 5 asks for id 2 and expects 1.
    EXPECT_EQ(root.selectNodes(path).size(), (i % 3) ? 1u : 0u);
  }
}

namespace {

// Vendor blocks inside vendor blocks, elements of three namespaces and of
// none, and several first children: where a walk of the tree could give
// other nodes, or the same nodes in another order, than XPath does.
const wchar_t kNested[] =
    L"<project xmlns='urn:p' xmlns:v='urn:v'>"
    L"<types id='t'>"
    L"<pou id='p1'><addData id='a1'><data name='k' id='d1'>"
    L"<pou id='p2'><addData id='a2'><data name='k' id='d2'><pou id='p3'/></data>"
    L"<data name='other' id='d3'><pou id='p5'/></data></addData></pou>"
    L"<pou id='p4'/></data></addData></pou>"
    L"<pou id='p6' kind='a|b'><v:pou id='v1'/><pou xmlns='' id='n1'/><pou id='p7'/></pou>"
    L"</types>"
    L"<v:x id='vx'/><x xmlns='' id='nx'/><x id='px'/>"
    L"</project>";

CString Ids(const CXMLElementList& list) {
  CString out;
  for (const CXMLElement& e : list) {
    if (!out.IsEmpty()) out += L",";
    out += e.getAttribute(L"id");
  }
  return out;
}

}  // namespace

// Each row is checked against a literal list and against the parenthesised form of its own path,
// for several kinds of context node.
TEST(XMLXPathWalks, ChildPathsUnionsAndDescendantsGiveTheEnginesNodesInItsOrder) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.loadXML(kNested));
  doc.setProperty(L"SelectionNamespaces", L"xmlns:n='urn:p' xmlns:w='urn:v'");
  const CXMLElement root = doc.getDocumentElement();
  const CXMLElement p6 = root.selectSingleNode(L"n:types/n:pou[@id='p6']");
  // Created by the document but never inserted. From it "//n:x" still searches the document and
  // finds px, while "n:pou" looks at its own children and finds none.
  const CXMLElement orphan = doc.createNode(1, L"pou", L"urn:p");
  struct Case {
    // A pointer to the base type lets elements and the document node share one table. The objects
    // pointed to must outlive the cases.
    const CXMLNode* context;
    const wchar_t* path;
    const wchar_t* ids;
  };
  const CXMLNode document = doc.GetDocumentNode();
  // A position counts within each parent, not over the whole result. "//n:pou[1]" therefore gives
  // p1, p2, p3, p5 and p7, the first n:pou below types, d1, d2, d3 and p6, and leaves out p4 and
  // p6, which come second below theirs.
  const Case cases[] = {
      {&root, L"n:types/n:pou", L"p1,p6"},
      {&root, L"n:types/n:pou/*", L"a1,v1,n1,p7"},
      {&root, L"n:types/n:pou/*[1]", L"a1,v1"},
      {&root, L"n:types/n:pou/n:pou[1]", L"p7"},
      {&root, L"n:types/n:pou/w:pou", L"v1"},
      {&root, L"n:types/n:pou/pou", L"n1"},
      {&root, L"x", L"nx"},
      {&root, L"./n:x | w:x | x", L"vx,nx,px"},
      {&root, L"n:x|./x|w:x", L"vx,nx,px"},
      {&root, L"n:types/n:pou[@kind='a|b']/n:pou | n:types/n:pou[@id = \"p1\"]", L"p1,p7"},
      {&root, L"n:types/n:pou/n:addData/n:data[@name='k']/n:pou", L"p2,p4"},
      // Nested blocks: p3 lies inside p2, before p4.
      {&root, L"//n:addData/n:data[@name='k']/n:pou", L"p2,p3,p4"},
      {&root, L"//n:addData/n:data/n:pou", L"p2,p3,p5,p4"},
      {&root, L"n:types/n:pou | //n:addData/n:data[@name = 'k']/n:pou", L"p1,p2,p3,p4,p6"},
      {&p6, L"//n:pou[1]", L"p1,p2,p3,p5,p7"},
      {&p6, L". | n:pou", L"p6,p7"},
      {&p6, L"n:pou | //w:x", L"p7,vx"},
      {&document, L"n:project/n:x", L"px"},
      {&document, L"//w:*", L"v1,vx"},
      {&orphan, L"//n:x | n:pou", L"px"},
      {&root, L"n:none/n:pou | n:types/n:none", L""},
  };
  for (const Case& c : cases) {
    const std::wstring path = c.path;
    // The same expression in brackets goes to the XPath engine itself.
    const std::wstring engine = L"(" + path + L")";
    // The literal list is needed beside the comparison that follows, which would also pass if both
    // forms gave the same wrong nodes.
    EXPECT_EQ(Ids(c.context->selectNodes(c.path)), CString(c.ids)) << CString(c.path).GetString();
    EXPECT_EQ(Ids(c.context->selectNodes(c.path)), Ids(c.context->selectNodes(engine.c_str())))
        << CString(c.path).GetString();
    // Compares the elements themselves rather than their ids. For the row that selects nothing,
    // both sides are empty.
    EXPECT_EQ(c.context->selectSingleNode(c.path), c.context->selectSingleNode(engine.c_str()))
        << CString(c.path).GetString();
  }
}

TEST(XMLXPathWalks, APathIsReadAgainWhenItsTextOrThePrefixBindingsChange) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.loadXML(kNested));
  doc.setProperty(L"SelectionNamespaces", L"xmlns:n='urn:p'");
  const CXMLElement root = doc.getDocumentElement();
  // One buffer, two texts: the second is not answered from the first.
  wchar_t buffer[32];
  // The same address will hold different texts, so a path remembered by its pointer would wrongly
  // return p1,p6 for the next query.
  std::wcscpy(buffer, L"n:types/n:pou");
  EXPECT_EQ(Ids(root.selectNodes(buffer)), CString(L"p1,p6"));
  std::wcscpy(buffer, L"n:x");
  EXPECT_EQ(Ids(root.selectNodes(buffer)), CString(L"px"));
  // This text is the first path without its last letter, so a match on the beginning of a
  // remembered path would be wrong as well.
  std::wcscpy(buffer, L"n:types/n:po");
  EXPECT_EQ(Ids(root.selectNodes(buffer)), CString(L""));
  // The prefix now names another namespace.
  doc.setProperty(L"SelectionNamespaces", L"xmlns:n='urn:v'");
  // "n:x" found px while n stood for urn:p. The text is unchanged, so the answer has to depend on
  // the bindings too.
  EXPECT_EQ(Ids(root.selectNodes(L"n:x")), CString(L"vx"));
  doc.setProperty(L"SelectionNamespaces", L"");
  EXPECT_THROW(root.selectNodes(L"n:x"), CXMLException);
}

TEST(XMLXPathWalks, PathsBelowAnyNodeFollowTheTreeAsItIsChanged) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.loadXML(kNested));
  doc.setProperty(L"SelectionNamespaces", L"xmlns:n='urn:p'");
  const CXMLElement root = doc.getDocumentElement();
  // Joins a search of the whole document with a child step from root, so both halves must notice
  // each edit.
  const wchar_t* const path = L"//n:data[@name='k']/n:pou | n:x";
  ASSERT_EQ(Ids(root.selectNodes(path)), CString(L"p2,p3,p4,px"));
  // Added, moved in front, taken out, and an element's children replaced by text.
  CXMLElement added(doc.createNode(1, L"pou", L"urn:p"));
  // Ids prints this attribute, so the new node needs one to show up in the expected lists.
  added.setAttribute(L"id", L"q1");
  CXMLElement d2 = root.selectSingleNode(L"//n:data[@id='d2']");
  d2.appendChild(static_cast<const CXMLNode&>(added));
  // q1 was added last but stands before p4, because d2 lies inside p2 and p2 precedes p4.
  EXPECT_EQ(Ids(root.selectNodes(path)), CString(L"p2,p3,q1,p4,px"));
  CXMLElement p4 = root.selectSingleNode(L"//n:pou[@id='p4']");
  CXMLElement d1 = root.selectSingleNode(L"//n:data[@id='d1']");
  // p4 is still in the tree at this point. Inserting it moves it, so it appears once, at the
  // front.
  d1.insertBefore(p4, d1.getFirstChild());
  EXPECT_EQ(Ids(root.selectNodes(path)), CString(L"p4,p2,p3,q1,px"));
  d1.removeChild(p4);
  EXPECT_EQ(Ids(root.selectNodes(path)), CString(L"p2,p3,q1,px"));
  // Replaces d2's children, which takes p3 and q1 out of the tree. p2 is an ancestor of d2 and
  // stays.
  d2.SetText(L"none");
  EXPECT_EQ(Ids(root.selectNodes(path)), CString(L"p2,px"));
  EXPECT_EQ(Ids(root.selectNodes(path)), Ids(root.selectNodes((std::wstring(L"(") + path + L")").c_str())));
  // A document loaded again is another tree.
  ASSERT_TRUE(doc.loadXML(L"<project xmlns='urn:p'><addData><data name='k'><pou id='r1'/></data></addData></project>"));
  // The element is fetched again because root was taken from the tree before the reload.
  EXPECT_EQ(Ids(doc.getDocumentElement().selectNodes(L"//n:data[@name='k']/n:pou")), CString(L"r1"));
}
