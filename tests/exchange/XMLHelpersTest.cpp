// PLCopen node factories and the true-text rule.
#include <gtest/gtest.h>

#include <string>

#include "exchange/XMLHelpers.h"

// Builds a small PLCopen project with the node factories, then checks the text it writes and what
// a second document reads back from that text. Further tests call the factories one at a time, for
// the nodes they return and the errors they raise, and try IsTrueText on a table of texts.
// BuildProject makes a new document on every call, so the tests share no state. PrintTo is the
// googletest hook that shows CString values as UTF-8 in failure messages.
inline void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace {

int Count(const CString& text, const wchar_t* what) {
  int n = 0;
  // The search resumes one character after the last hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (int at = text.Find(what); at >= 0; at = text.Find(what, at + 1)) ++n;
  return n;
}

// A PLCopen export frame as the project writer builds it: elements made
// unattached by the factories and put together afterwards.
CXMLDocument BuildProject() {
  // Every element but xhtml gets this one namespace, which is why the written text needs a single
  // default declaration, on the root.
  const wchar_t* ns = PLCOPEN_TC6_0201_NAMESPACE;
  CXMLDocument doc;
  doc.appendChild(doc.createProcessingInstruction(L"xml", L"version='1.0' encoding='utf-8'"));
  CXMLElement project = CreateXMLElementNode(L"project", doc, ns);
  project.setAttribute(L"xmlns:xhtml", XHTML_NAMESPACE);
  // The root is attached while still empty. The variable goes on referring to the same node, so
  // what is appended to it later ends up in the document.
  doc.appendChild(project);

  CXMLElement header = CreateXMLElementNode(L"fileHeader", doc, ns);
  // The non-ASCII letter shows whether characters survive writing and reading.
  CreateXMLAttributeNode(L"companyName", ns, header, L"Acme \u00c4G");
  CreateXMLAttributeNode(L"productName", ns, header, L"Ctl");
  project.appendChild(header);

  CXMLElement content = CreateXMLElementNode(L"contentHeader", doc, ns);
  CreateXMLAttributeNode(L"name", ns, content, L"Demo");
  CXMLElement coordinates = CreateXMLElementNode(L"coordinateInfo", doc, ns);
  CXMLElement scaling = CreateXMLElementNode(L"scaling", doc, ns);
  CreateXMLAttributeNode(L"x", ns, scaling, L"1");
  CreateXMLAttributeNode(L"y", ns, scaling, L"2");
  for (const wchar_t* name : {L"fbd", L"ld", L"sfc"}) {
    CXMLElement e = CreateXMLElementNode(name, doc, ns);
    // A DOM node has one parent, so appending scaling itself three times would only move it and
    // leave it under sfc. Each parent gets a copy instead; the copy is shallow but still carries
    // the x and y attributes.
    e.appendChild(scaling.cloneNode(false));
    coordinates.appendChild(e);
  }
  content.appendChild(coordinates);
  project.appendChild(content);

  CXMLElement types = CreateXMLElementNode(L"types", doc, ns);
  CXMLElement pous = CreateXMLElementNode(L"pous", doc, ns);
  CXMLElement pou = CreateXMLElementNode(L"pou", doc, ns);
  CreateXMLAttributeNode(L"name", ns, pou, L"Main");
  CreateXMLAttributeNode(L"pouType", ns, pou, L"program");
  // documentation block
  CXMLElement documentation = CreateXMLElementNode(L"documentation", doc, ns);
  CXMLElement xhtml = CreateXMLElementNode(L"xhtml", doc, XHTML_NAMESPACE);
  // xhtml leaves the default namespace of its parents and so needs its own xmlns. The factory
  // already gave the element that namespace, yet the declaration must appear only once in the
  // text.
  xhtml.setAttribute(L"xmlns", XHTML_NAMESPACE);
  // The angle brackets have to be escaped on writing, and the outer spaces must not be trimmed on
  // reading.
  xhtml.appendChild(doc.createTextNode(L" main <program> "));
  documentation.appendChild(xhtml);
  pou.appendChild(documentation);
  // vendor data with the IEC declaration
  CXMLElement addData = CreateXMLElementNode(L"addData", doc, ns);
  CXMLElement data = CreateXMLElementNode(L"data", doc, ns);
  CreateXMLAttributeNode(L"name", ns, data, PLCOPEN_LIBRARY_DATA_NAME);
  CreateXMLAttributeNode(L"handleUnknown", ns, data, L"discard");
  CXMLElement iecDecl = CreateXMLElementNode(L"iecDecl", doc, ns);
  // The leading spaces and line breaks of the declaration belong to the content and are compared
  // exactly after reading back.
  iecDecl.appendChild(doc.createCDATASection(L"  PROGRAM Main\nVAR x : BOOL; END_VAR\n"));
  data.appendChild(iecDecl);
  addData.appendChild(data);
  CXMLElement exclude = CreateXMLElementNode(L"excludeFromBuild", doc, ns);
  CreateXMLAttributeNode(L"value", ns, exclude, L"FALSE");
  CreateXMLAttributeNode(L"excludeFromBuildIfNotDef", ns, exclude, L"");
  CXMLElement bare = CreateXMLElementNode(L"data", doc, ns);
  CreateXMLAttributeNode(L"name", ns, bare, PLCOPEN_LIBRARY_DATA_NAME);
  // Both data elements have the same name; handleUnknown is what tells them apart in the counts
  // and queries of the tests.
  CreateXMLAttributeNode(L"handleUnknown", ns, bare, L"implementation");
  bare.appendChild(exclude);
  addData.appendChild(bare);
  pou.appendChild(addData);
  pous.appendChild(pou);
  types.appendChild(CreateXMLElementNode(L"dataTypes", doc, ns));
  types.appendChild(pous);
  project.appendChild(types);
  return doc;
}

}  // namespace

TEST(XMLHelpers, PLCopenDocumentHasOneDeclarationOfEachKind) {
  CXMLDocument doc = BuildProject();
  CString xml = doc.GetXML();
  // The instruction was created with single quotes, but the writer is expected to use double
  // quotes and to put a line break after it. Position 0 means that nothing precedes it.
  EXPECT_EQ(xml.Find(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project "), 0) << xml.GetString();
  EXPECT_EQ(Count(xml, L"<?xml"), 1);
  EXPECT_EQ(Count(xml, L"xmlns=\"http://www.plcopen.org/xml/tc6_0201\""), 1) << xml.GetString();
  EXPECT_EQ(Count(xml, L"xmlns:xhtml=\"http://www.w3.org/1999/xhtml\""), 1);
  EXPECT_EQ(Count(xml, L"<xhtml xmlns=\"http://www.w3.org/1999/xhtml\">"), 1);
  EXPECT_EQ(Count(xml, L"<data name=\"urn:rkplccmp:plcopenxml\" handleUnknown=\"discard\">"), 1)
      << "attributes are written without prefix";
  EXPECT_EQ(Count(xml, L"<scaling x=\"1\" y=\"2\"/>"), 3);
  // Writing must not change the document, so a second call gives the same text.
  EXPECT_EQ(xml, doc.GetXML());
}

TEST(XMLHelpers, PLCopenDocumentReadsBackWithNamespacesIntact) {
  // The source document is gone after this statement; only its text goes into the reading test.
  CString xml = BuildProject().GetXML();
  CXMLDocument back;
  ASSERT_TRUE(back.loadXML(xml));
  CXMLElement root = back.getDocumentElement();
  EXPECT_EQ(root.GetNodeName(), CString(L"project"));
  ASSERT_EQ(root.getNamespaceURI(), CString(PLCOPEN_TC6_0201_NAMESPACE));
  // An unprefixed name in XPath 1.0 matches only nodes without a namespace, so the queries need a
  // prefix bound to the root's namespace. The prefix exists in the queries alone, not in the
  // document, and has to be set before the first of them.
  back.setProperty(L"SelectionNamespaces", CString(L"xmlns:plcopen='") + root.getNamespaceURI() + L"'");
  EXPECT_EQ(root.selectSingleNode(L"plcopen:fileHeader").getAttribute(L"companyName"), CString(L"Acme \u00c4G"));
  // The star steps over fbd, ld and sfc, each holding one scaling, hence three.
  EXPECT_EQ(root.selectNodes(L"plcopen:contentHeader/plcopen:coordinateInfo/*/plcopen:scaling").size(), 3u);
  CXMLElement pou = root.selectSingleNode(L"plcopen:types/plcopen:pous/plcopen:pou[@pouType='program']");
  ASSERT_FALSE(pou.empty());
  EXPECT_EQ(pou.getAttribute(L"name"), CString(L"Main"));
  // The first child is taken by position because plcopen:xhtml would not match: the element lies
  // in the XHTML namespace.
  CXMLElement first = pou.selectSingleNode(L"plcopen:documentation").selectSingleNode(L"./*[1]");
  EXPECT_EQ(first.GetNodeName(), CString(L"xhtml"));
  EXPECT_EQ(first.getNamespaceURI(), CString(XHTML_NAMESPACE));
  EXPECT_EQ(first.GetText(), CString(L" main <program> "));
  EXPECT_EQ(pou.selectSingleNode(L"plcopen:addData/plcopen:data[@handleUnknown='discard']/plcopen:iecDecl")
                .GetCDATAText(),
            CString(L"  PROGRAM Main\nVAR x : BOOL; END_VAR\n"));
  // No condition on data is needed, as only the second one contains excludeFromBuild.
  CXMLElement exclude = pou.selectSingleNode(L"./plcopen:addData/plcopen:data/plcopen:excludeFromBuild");
  EXPECT_EQ(exclude.getAttribute(L"value"), CString(L"FALSE"));
  // The value is empty, so the test asks for the attribute's presence instead of comparing text.
  EXPECT_TRUE(exclude.HasAttribute(L"excludeFromBuildIfNotDef"));
  EXPECT_EQ(back.GetXML(), xml) << "the text read back writes the same text";
}

TEST(XMLHelpers, FactoriesCreateUnattachedNodesInTheirNamespace) {
  CXMLDocument doc;
  CXMLElement e = CreateXMLElementNode(L"variable", doc, PLCOPEN_TC6_0201_NAMESPACE, L"a < b");
  EXPECT_TRUE(e.getParentNode().empty());
  EXPECT_EQ(e.ownerDocument(), doc);
  EXPECT_EQ(e.getNamespaceURI(), CString(PLCOPEN_TC6_0201_NAMESPACE));
  EXPECT_EQ(e.GetText(), CString(L"a < b"));
  // Empty text creates no text node, the same as leaving the argument out.
  EXPECT_FALSE(CreateXMLElementNode(L"empty", doc, PLCOPEN_TC6_0201_NAMESPACE, L"").hasChildNodes());
  EXPECT_FALSE(CreateXMLElementNode(L"none", doc, PLCOPEN_TC6_0201_NAMESPACE).hasChildNodes());
  CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, e, L"first");
  CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, e, L"second");  // replaces
  CreateXMLAttributeNode(L"nullValue", PLCOPEN_TC6_0201_NAMESPACE, e, nullptr);
  CXMLAttributeList attrs = e.GetAllAttributes();
  // Three calls leave two attributes: the second "name" replaced the first in its place, and the
  // null value made an attribute with empty text rather than none.
  ASSERT_EQ(attrs.size(), 2u);
  EXPECT_EQ(attrs[0], std::make_pair(CString(L"name"), CString(L"second")));
  EXPECT_EQ(attrs[1], std::make_pair(CString(L"nullValue"), CString()));
  EXPECT_EQ(e.getAttributeNode(L"name").getNamespaceURI(), CString(PLCOPEN_TC6_0201_NAMESPACE));
  // The unattached nodes are freed with the document (checked by the leak sanitizer).
}

TEST(XMLHelpers, FailuresRaiseTheDomError) {
  CXMLDocument doc;
  // Gives the error code of the CXMLException that f raises, or 0 when it raises none, so a call
  // that wrongly succeeds shows up as a mismatch. Other exceptions pass through.
  auto code = [](auto&& f) -> HRESULT {
    try {
      f();
    } catch (const CXMLException& e) {
      return e.Error();
    }
    return 0;
  };
  EXPECT_EQ(code([&] { CreateXMLAttributeNode(L"a", PLCOPEN_TC6_0201_NAMESPACE, CXMLElement(), L"v"); }), E_POINTER);
  EXPECT_EQ(code([&] { CreateXMLElementNode(nullptr, doc, PLCOPEN_TC6_0201_NAMESPACE); }), E_POINTER);
  EXPECT_EQ(code([&] { CreateXMLElementNode(L"bad name", doc, PLCOPEN_TC6_0201_NAMESPACE); }), E_INVALIDARG);
  // A prefix needs a namespace to stand for, so a prefixed name with an empty one is refused.
  EXPECT_EQ(code([&] { CreateXMLElementNode(L"p:x", doc, L""); }), E_INVALIDARG);
  CXMLElement e = CreateXMLElementNode(L"x", doc, PLCOPEN_TC6_0201_NAMESPACE);
  // The DOM reserves the name xmlns for the namespace of declarations; under any other it is an
  // error.
  EXPECT_EQ(code([&] { CreateXMLAttributeNode(L"xmlns", PLCOPEN_TC6_0201_NAMESPACE, e, L"v"); }), E_INVALIDARG);
  try {
    // 0x80004003 is the value of E_POINTER, and the message text must show it in hexadecimal.
    CreateXMLAttributeNode(L"a", nullptr, CXMLElement(), L"v");
    FAIL() << "no exception";
  } catch (const CXMLException& ex) {
    EXPECT_NE(std::string(ex.what()).find("0x80004003"), std::string::npos) << ex.what();
  }
}

TEST(XMLHelpers, IsTrueTextFollowsTheFlagRule) {
  // The whole text has to match "true" or "yes" in any case, or "1". Nothing is trimmed, so " 1"
  // and "TRUE " are false, and null counts as false.
  struct Case {
    const wchar_t* text;
    bool expected;
  } cases[] = {
      {L"true", true}, {L"TRUE", true}, {L"True", true}, {L"yes", true}, {L"yEs", true}, {L"YES", true},
      {L"1", true},    {nullptr, false}, {L"", false},   {L"on", false}, {L"2", false},  {L" 1", false},
      {L"1 ", false},  {L"TRUE ", false}, {L"false", false}, {L"0", false}, {L"no", false}, {L"truee", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsTrueText(c.text), c.expected) << (c.text ? CString(c.text).GetString() : L"(null)");
}
