// Namespaces: creation, declarations written only where needed, moves.
#include <gtest/gtest.h>

#include <string>

#include "platform/XMLDocument.h"

// Builds small documents through the node factories or loadXML, then compares the text GetXML
// writes, where a namespace declaration is expected only if the scope around a node doesn't
// already supply it. Several tests load that text into a second document and query it with XPath,
// so the result is judged by what a parser reads. Those queries need SelectionNamespaces set
// first, because an unprefixed XPath name matches only nodes of no namespace. PrintTo lets
// GoogleTest show a CString as UTF-8 when a comparison fails.
inline void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace {

const wchar_t* const kA = L"urn:a";
const wchar_t* const kB = L"urn:b";

// Counts occurrences, overlapping ones included, because each search resumes one character after
// the last hit: "aa" is found twice in "aaa".
int Count(const CString& text, const wchar_t* what) {
  int n = 0;
  for (int at = text.Find(what); at >= 0; at = text.Find(what, at + 1)) ++n;
  return n;
}

// The new element belongs to no parent yet; the caller has to append it. The name may carry a
// prefix, as in "x:p".
CXMLElement NewIn(CXMLDocument& doc, const wchar_t* name, const wchar_t* ns) {
  return doc.createNode(XMLNODE_ELEMENT, name, ns);
}

}  // namespace

TEST(XMLNamespace, ChildrenInTheDefaultNamespaceGetNoDeclarationOfTheirOwn) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(NewIn(doc, L"project", kA));
  CXMLElement types = NewIn(doc, L"types", kA);
  types.appendChild(NewIn(doc, L"pous", kA));  // built bottom-up, attached later
  EXPECT_EQ(types.GetXML(), CString(L"<types xmlns=\"urn:a\"><pous/></types>"));  // unattached: declares
  // Once attached, types inherits urn:a from project, so the declaration it wrote while standing
  // alone disappears. The HasAttribute check below also shows that the earlier GetXML left no
  // xmlns behind on the node.
  root.appendChild(types);
  EXPECT_EQ(doc.GetXML(), CString(L"<project xmlns=\"urn:a\"><types><pous/></types></project>\n"));
  EXPECT_FALSE(types.HasAttribute(L"xmlns"));
  // Moved below an element of no namespace, it needs its declaration again.
  CXMLElement plain = root.appendChild(L"plain");
  // Appending an element that already has a parent moves it. plain has to write xmlns="" to cancel
  // the inherited default, and that takes urn:a out of scope for everything below it.
  plain.appendChild(types);
  EXPECT_EQ(doc.GetXML(),
            CString(L"<project xmlns=\"urn:a\"><plain xmlns=\"\"><types xmlns=\"urn:a\"><pous/></types></plain></project>\n"));
  // Back under project the declaration is dropped again, while plain keeps its xmlns="" even with
  // no children. types now comes after plain because appending puts it last.
  root.appendChild(types);
  EXPECT_EQ(doc.GetXML(), CString(L"<project xmlns=\"urn:a\"><plain xmlns=\"\"/><types><pous/></types></project>\n"));
  EXPECT_EQ(types.getNamespaceURI(), CString(kA));
  EXPECT_EQ(types.GetNodeName(), CString(L"types"));
  // Writing twice gives the same text.
  EXPECT_EQ(doc.GetXML(), doc.GetXML());
}

TEST(XMLNamespace, ElementsOutsideTheDefaultNamespaceAreUndeclaredOrDeclared) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(NewIn(doc, L"project", kA));
  CXMLElement plain = root.appendChild(L"plain");  // no namespace
  // No ancestor binds x, so the element declares the prefix itself.
  plain.appendChild(NewIn(doc, L"x:p", kB));
  // The default urn:a of project is cancelled by plain, so this element must declare it anew
  // although its grandparent has the same namespace.
  plain.appendChild(NewIn(doc, L"again", kA));
  CString xml = doc.GetXML();
  EXPECT_EQ(xml, CString(L"<project xmlns=\"urn:a\"><plain xmlns=\"\"><x:p xmlns:x=\"urn:b\"/>"
                         L"<again xmlns=\"urn:a\"/></plain></project>\n"));
  CXMLDocument back;
  ASSERT_TRUE(back.loadXML(xml));
  // Query prefixes are independent of those in the document: b:p finds x:p because both stand for
  // urn:b. plain is written without a prefix since it has no namespace.
  back.setProperty(L"SelectionNamespaces", L"xmlns:a='urn:a' xmlns:b='urn:b'");
  CXMLElement p = back.selectSingleNode(L"a:project/plain/b:p");
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.getNamespaceURI(), CString(kB));
  EXPECT_EQ(p.GetNodeName(), CString(L"x:p"));
  EXPECT_EQ(p.getPrefix(), CString(L"x"));
  EXPECT_EQ(p.getBaseName(), CString(L"p"));
  EXPECT_TRUE(back.selectSingleNode(L"a:project/plain").getNamespaceURI().IsEmpty());
  EXPECT_FALSE(back.selectSingleNode(L"a:project/plain/a:again").empty());
}

TEST(XMLNamespace, XmlnsAttributesAreDeclarations) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(NewIn(doc, L"project", kA));
  // Declared ahead of use: x:p below finds the prefix in scope and writes no declaration of its
  // own. The expected text also shows the two declarations in the order they were set.
  root.setAttribute(L"xmlns:x", kB);
  root.setAttribute(L"xmlns", kA);  // the element's own namespace: the same declaration
  CXMLElement p = root.appendChild(NewIn(doc, L"x:p", kB));
  CXMLElement own = p.appendChild(NewIn(doc, L"doc", kB));
  // The default in scope here is urn:a, so doc needs this declaration anyway. Having been set
  // explicitly, it is reported by HasAttribute, unlike one that is added only in the written text.
  own.setAttribute(L"xmlns", kB);
  EXPECT_EQ(doc.GetXML(),
            CString(L"<project xmlns:x=\"urn:b\" xmlns=\"urn:a\"><x:p><doc xmlns=\"urn:b\"/></x:p></project>\n"));
  EXPECT_EQ(root.getAttribute(L"xmlns:x"), CString(kB));
  EXPECT_TRUE(own.HasAttribute(L"xmlns"));
  EXPECT_TRUE(root.GetAllAttributes().empty()) << "declarations are not attributes";
  // Turns a thrown CXMLException into its HRESULT. A call that doesn't throw yields 0, so a
  // missing refusal fails the comparison with E_INVALIDARG.
  auto code = [](auto&& f) -> HRESULT {
    try {
      f();
    } catch (const CXMLException& e) {
      return e.Error();
    }
    return 0;
  };
  EXPECT_EQ(code([&] { root.setAttribute(L"xmlns", kB); }), E_INVALIDARG);     // conflicts with the element
  EXPECT_EQ(code([&] { root.setAttribute(L"xmlns:x", kA); }), E_INVALIDARG);   // already bound here
  // An element of no namespace can't take a default declaration, as its unprefixed name would then
  // read back as part of urn:a.
  EXPECT_EQ(code([&] { doc.createElement(L"n").setAttribute(L"xmlns", kA); }), E_INVALIDARG);
  // Only the default namespace can be cancelled with an empty value; XML namespaces 1.0 has no way
  // to unbind a prefix.
  EXPECT_EQ(code([&] { root.setAttribute(L"xmlns:y", L""); }), E_INVALIDARG);
  // Prefixed attributes need their prefix in scope.
  p.setAttribute(L"x:flag", true);
  EXPECT_EQ(p.getAttribute(L"x:flag"), CString(L"true"));
  // The prefix is resolved through the declaration on root, the parent of p.
  EXPECT_EQ(p.getAttributeNode(L"x:flag").getNamespaceURI(), CString(kB));
}

TEST(XMLNamespace, NamespacedAttributesWithoutPrefixAreWrittenPlain) {
  CXMLDocument doc;
  CXMLElement data = doc.appendChild(NewIn(doc, L"data", kA));
  // A default namespace never applies to attributes, so this one keeps urn:a in memory but reads
  // back with none. That is why the query at the end uses @handleUnknown without a prefix.
  CXMLAttribute a = doc.createNode(XMLNODE_ATTRIBUTE, L"handleUnknown", kA);
  a.setValue(L"dismiss");
  EXPECT_TRUE(data.setAttributeNode(a).empty());
  EXPECT_EQ(a.getNamespaceURI(), CString(kA));
  CXMLAttribute b = doc.createNode(XMLNODE_ATTRIBUTE, L"handleUnknown", kA);
  b.setValue(L"implementation");
  // setAttributeNode returns the attribute it displaced, or an empty one if there was none, as for
  // the first call. The displaced node keeps its value.
  CXMLAttribute replaced = data.setAttributeNode(b);
  EXPECT_EQ(replaced, CXMLNode(a));
  EXPECT_EQ(replaced.getValue(), CString(L"dismiss"));
  EXPECT_EQ(doc.GetXML(), CString(L"<data xmlns=\"urn:a\" handleUnknown=\"implementation\"/>\n"));
  CXMLDocument back;
  ASSERT_TRUE(back.loadXML(doc.GetXML()));
  back.setProperty(L"SelectionNamespaces", L"xmlns:a='urn:a'");
  EXPECT_FALSE(back.selectSingleNode(L"a:data[@handleUnknown='implementation']").empty());
}

TEST(XMLNamespace, PrefixClashesGetAFreshPrefix) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"root");
  root.setAttribute(L"xmlns:p", kA);
  // One element can't bind p to both urn:a and urn:b, so the attribute has to be written under
  // another prefix.
  CXMLAttribute clash = doc.createNode(XMLNODE_ATTRIBUTE, L"p:v", kB);
  clash.setValue(L"1");
  root.setAttributeNode(clash);
  CString xml = doc.GetXML();
  CXMLDocument back;
  ASSERT_TRUE(back.loadXML(xml)) << xml.GetString();
  back.setProperty(L"SelectionNamespaces", L"xmlns:b='urn:b'");
  CXMLAttributeList attrs = back.getDocumentElement().GetAllAttributes();
  ASSERT_EQ(attrs.size(), 1u);
  // The replacement prefix is not fixed by the test: the name is taken from the attribute list and
  // only its namespace is checked.
  EXPECT_EQ(back.getDocumentElement().getAttributeNode(attrs[0].first).getNamespaceURI(), CString(kB));
}

TEST(XMLNamespace, ElementMarkupCarriesTheDeclarationsItBorrows) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.loadXML(L"<project xmlns='urn:a' xmlns:x='urn:b'><pou x:k='1'><body/></pou><x:q/></project>"));
  doc.setProperty(L"SelectionNamespaces", L"xmlns:a='urn:a'");
  CXMLElement pou = doc.selectSingleNode(L"a:project/a:pou");
  // Written alone, pou needs both declarations of project: the default for itself and body, and x
  // for x:k. Each may appear once, since body inherits from pou.
  CString xml = pou.GetXML();
  EXPECT_EQ(Count(xml, L"xmlns=\"urn:a\""), 1) << xml.GetString();
  EXPECT_EQ(Count(xml, L"xmlns:x=\"urn:b\""), 1) << xml.GetString();
  CXMLDocument part;
  ASSERT_TRUE(part.loadXML(xml));
  EXPECT_EQ(part.getDocumentElement().getNamespaceURI(), CString(kA));
  // The borrowed declarations were only lent for the writing.
  EXPECT_FALSE(pou.HasAttribute(L"xmlns"));
  EXPECT_EQ(doc.GetXML(), CString(L"<project xmlns=\"urn:a\" xmlns:x=\"urn:b\"><pou x:k=\"1\"><body/></pou><x:q/></project>\n"));
}

TEST(XMLNamespace, MovedAndRemovedSubtreesKeepTheirNamespaces) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.loadXML(L"<a:r xmlns:a='urn:a'><a:box><a:item a:k='v'><leaf/></a:item></a:box><other/></a:r>"));
  doc.setProperty(L"SelectionNamespaces", L"xmlns:a='urn:a'");
  CXMLElement root = doc.getDocumentElement();
  CXMLElement item = root.selectSingleNode(L"a:box/a:item");
  CXMLElement other = root.selectSingleNode(L"other");
  CXMLElement box = root.selectSingleNode(L"a:box");
  other.appendChild(item);      // out of its namespace's subtree
  root.removeChild(box);        // and the old place leaves the tree
  // box came from a tree where root held the declaration. Even after this removal it must still
  // write urn:a, which the reload of its markup checks below.
  box.removeAttribute(L"xmlns:a");
  EXPECT_EQ(item.getNamespaceURI(), CString(kA));
  EXPECT_EQ(item.getAttributeNode(L"a:k").getNamespaceURI(), CString(kA));
  CString xml = doc.GetXML();
  CXMLDocument back;
  ASSERT_TRUE(back.loadXML(xml)) << xml.GetString();
  back.setProperty(L"SelectionNamespaces", L"xmlns:a='urn:a'");
  EXPECT_EQ(back.selectSingleNode(L"a:r/other/a:item").getAttribute(L"a:k"), CString(L"v"));
  // The removed element still writes its own namespace.
  CXMLDocument lone;
  ASSERT_TRUE(lone.loadXML(box.GetXML()));
  EXPECT_EQ(lone.getDocumentElement().getNamespaceURI(), CString(kA));
  // Removing a parsed declaration does not change any node's namespace.
  root.removeAttribute(L"xmlns:a");
  // root, item and a:k still belong to urn:a, so the text must equal the one taken before the
  // removal, declaration included.
  EXPECT_EQ(doc.GetXML(), xml);
}

TEST(XMLNamespace, ImportedElementsJoinTheTargetScope) {
  CXMLDocument source;
  ASSERT_TRUE(source.loadXML(L"<project xmlns='urn:a'><types><pou name='P'/></types></project>"));
  source.setProperty(L"SelectionNamespaces", L"xmlns:a='urn:a'");
  CXMLDocument target;
  CXMLElement root = target.appendChild(NewIn(target, L"project", kA));
  root.appendChild(source.selectSingleNode(L"a:project/a:types"));
  EXPECT_EQ(target.GetXML(), CString(L"<project xmlns=\"urn:a\"><types><pou name=\"P\"/></types></project>\n"));
  // pou is still found in source after types was appended to target, so appending across documents
  // copies. appendChild returns the copy, which declares urn:a when written alone because holder
  // has no namespace.
  CXMLElement copy = target.createElement(L"holder").appendChild(source.selectSingleNode(L"//a:pou"));
  EXPECT_EQ(copy.getNamespaceURI(), CString(kA));
  EXPECT_EQ(copy.GetXML(), CString(L"<pou xmlns=\"urn:a\" name=\"P\"/>"));
  CXMLNode clone = copy.cloneNode(false);
  EXPECT_EQ(clone.getNamespaceURI(), CString(kA));
}

TEST(XMLNamespace, TheXmlDeclarationIsTheDocumentsOwn) {
  CXMLDocument doc;
  CXMLNode pi = doc.createProcessingInstruction(L"xml", L"version='1.0' encoding='utf-8'");
  doc.appendChild(pi);
  doc.appendChild(doc.createProcessingInstruction(L"xml", L"version=\"1.0\" encoding=\"utf-8\""));  // replaces
  doc.appendChild(NewIn(doc, L"project", kA));
  doc.appendChild(doc.createProcessingInstruction(L"note", L"kept"));
  CString xml = doc.GetXML();
  EXPECT_EQ(xml, CString(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project xmlns=\"urn:a\"/>\n<?note kept?>\n"));
  EXPECT_EQ(Count(xml, L"<?xml"), 1);
  EXPECT_TRUE(doc.HasXMLDeclaration());
  // The two children are project and the note instruction; the XML declaration is not counted as a
  // node.
  EXPECT_EQ(doc.GetDocumentNode().GetChildNodes().size(), 2u);
  EXPECT_THROW(doc.createElement(L"e").appendChild(doc.createProcessingInstruction(L"xml", L"version='1.0'")),
               CXMLException);
  // An XML declaration must state its version, so one with only an encoding is refused.
  EXPECT_THROW(doc.appendChild(doc.createProcessingInstruction(L"xml", L"encoding='utf-8'")), CXMLException);
  CXMLDocument back;
  ASSERT_TRUE(back.loadXML(xml));
  EXPECT_TRUE(back.HasXMLDeclaration());
  EXPECT_EQ(Count(back.GetXML(), L"<?xml"), 1);
}
