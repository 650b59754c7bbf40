// Parsing, the wrapper calls and tree changes of the XML layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/XMLDocument.h"

// GoogleTest finds this through the namespace of CString and uses it to print values of failed
// comparisons as readable UTF-8. It therefore has to stay outside the unnamed namespace.
inline void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace {

// An empty name gives the data directory itself, which one test uses as a path that cannot be
// loaded.
CString DataPath(const char* name) { return CString((std::string(RK_TEST_DATA_DIR) + "/xml/" + name).c_str()); }

// Every text node below a node, depth first.
void CollectTexts(const CXMLNode& node, std::vector<CXMLNode>& out) {
  // A text is added before its following siblings are visited, so the result is in document order.
  // Nodes are appended to out, which is not cleared.
  for (const CXMLNode& c : node.GetChildNodes()) {
    if (c.nodeType() == XMLNODE_TEXT) out.push_back(c);
    CollectTexts(c, out);
  }
}

// Blank means made of the four white-space characters of XML alone. An empty text counts as blank
// too, because the loop finds nothing against it.
bool IsBlankText(const CString& s) {
  for (int i = 0; i < s.GetLength(); ++i)
    if (s[i] != L' ' && s[i] != L'\t' && s[i] != L'\n' && s[i] != L'\r') return false;
  return true;
}

template <typename F>
HRESULT ErrorOf(F&& f) {
  // Only CXMLException is turned into a code. Other exceptions pass through and fail the test by
  // themselves.
  try {
    f();
  } catch (const CXMLException& e) {
    return e.Error();
  }
  // Zero stands for no exception, so a call that is wrongly accepted differs from each error code
  // the tests expect.
  return 0;
}

}  // namespace

TEST(XMLDocumentLoad, IndentedFileHasNoBlankTextButKeepsCDATAAndBodyText) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.load(DataPath("indented.xml")));
  std::vector<CXMLNode> texts;
  CollectTexts(doc.GetDocumentNode(), texts);
  for (const CXMLNode& t : texts) {
    // Blank text is tolerated only directly below keep, where the document asks for white space to
    // be preserved.
    bool preserved = t.getParentNode().GetNodeName() == L"keep";
    EXPECT_TRUE(preserved || !IsBlankText(t.GetText())) << "blank text below " << t.getParentNode().GetNodeName().GetString();
  }
  CXMLElement program = doc.selectSingleNode(L"/main/programs/program");
  // The test stops here on an empty handle, since the loop below would then run over no children
  // and pass without checking a thing.
  ASSERT_FALSE(program.empty());
  // Only element children: the indentation is gone.
  for (const CXMLNode& c : program.GetChildNodes()) EXPECT_EQ(c.nodeType(), XMLNODE_ELEMENT);
  EXPECT_EQ(program.selectSingleNode(L"sourceCode").GetCDATAText(),
            CString(L"   (* leading blanks kept *)\n  x := 1;\n"));
  // Only text that is blank throughout is dropped. Blanks at the ends of a text with other
  // characters are content and stay.
  EXPECT_EQ(program.selectSingleNode(L"descr").GetText(), CString(L" text with  inner and outer blanks "));
  CXMLElement empty = program.selectSingleNode(L"empty");
  EXPECT_FALSE(empty.hasChildNodes());
  EXPECT_EQ(empty.GetText(), CString());
  // xml:space="preserve" keeps white space as written.
  CXMLElement keep = program.selectSingleNode(L"keep");
  // White space counts as child nodes here, in contrast to the children of program above.
  ASSERT_EQ(keep.GetChildNodes().size(), 3u);
  EXPECT_EQ(keep.getFirstChild().GetText(), CString(L"  "));
}

TEST(XMLDocumentLoad, LoadXMLIgnoresTheDeclaredEncoding) {
  CXMLDocument doc;
  // The text is already decoded when it arrives, so the encoding it names no longer applies. The
  // omega and the euro sign do not exist in ISO-8859-1 and would be lost if the declaration were
  // obeyed.
  ASSERT_TRUE(doc.loadXML(L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\u00e4\u00df\">Gr\u00fc\u00dfe \u03a9 \u20ac</r>"));
  EXPECT_EQ(doc.getDocumentElement().GetText(), CString(L"Gr\u00fc\u00dfe \u03a9 \u20ac"));
  EXPECT_EQ(doc.getDocumentElement().getAttribute(L"a"), CString(L"\u00e4\u00df"));
  // The text it gives back is Unicode text and reads back the same.
  CXMLDocument again;
  ASSERT_TRUE(again.loadXML(doc.GetXML()));
  EXPECT_EQ(again.getDocumentElement().GetText(), CString(L"Gr\u00fc\u00dfe \u03a9 \u20ac"));
}

TEST(XMLDocumentLoad, FileEncodingComesFromTheDeclarationOrTheByteOrderMark) {
  CXMLDocument latin;
  ASSERT_TRUE(latin.load(DataPath("latin1.xml")));
  EXPECT_EQ(latin.getDocumentElement().GetText(), CString(L"\u00c4rger \u00e9t\u00e9"));
  EXPECT_EQ(latin.getDocumentElement().getAttribute(L"name"), CString(L"Gr\u00fc\u00dfe"));
  CXMLDocument bom;
  ASSERT_TRUE(bom.load(DataPath("bom_utf8.xml")));
  EXPECT_EQ(bom.getDocumentElement().GetText(), CString(L"\u00e4"));
  CXMLDocument wideBom;
  EXPECT_TRUE(wideBom.loadXML(L"\ufeff<r/>"));
}

TEST(XMLDocumentLoad, MalformedTextGivesFalseAndAnEmptyDocument) {
  // Besides plain syntax errors these cover rules on well-formed documents: matching tags, a
  // single root, declared prefixes, unique attributes and defined entities.
  const wchar_t* cases[] = {
      L"",
      L"not xml at all",
      L"<a><b></a>",
      L"<a",
      L"<a/><b/>",
      L"<p:a/>",  // undeclared prefix
      L"<a x=\"1\" x=\"2\"/>",
      L"<a>&undefined;</a>",
  };
  for (const wchar_t* text : cases) {
    CXMLDocument doc;
    // The document gets a root first, so that the check below shows a failed load discarding the
    // old content and not just leaving an empty document empty.
    doc.appendChild(L"old");
    EXPECT_FALSE(doc.loadXML(text)) << CString(text).GetString();
    EXPECT_TRUE(doc.getDocumentElement().empty());
  }
  CXMLDocument doc;
  EXPECT_FALSE(doc.loadXML(nullptr));
  EXPECT_FALSE(doc.load(DataPath("truncated.xml")));
  EXPECT_TRUE(doc.getDocumentElement().empty());
  EXPECT_FALSE(doc.load(DataPath("does-not-exist.xml")));
  EXPECT_FALSE(doc.load(DataPath("")));  // a directory
}

TEST(XMLDocumentWrapper, AttributesOfEveryValueKind) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"root");
  root.setAttribute(L"text", L"a<b&\"c\"");
  root.setAttribute(L"int", -5);
  // This value is above 2147483647, the largest signed 32-bit number, and would come back as
  // -294967296 if it passed through an int.
  root.setAttribute(L"unsigned", 4000000000u);
  // This one does not fit in 32 bits at all, so it needs the 64-bit form.
  root.setAttribute(L"big", static_cast<std::int64_t>(-9000000000LL));
  root.setAttribute(L"yes", true);
  root.setAttribute(L"no", false);
  root.setAttribute(L"cstr", CString(L"x"));
  EXPECT_EQ(root.getAttribute(L"text"), CString(L"a<b&\"c\""));
  EXPECT_EQ(root.getAttribute(L"int"), CString(L"-5"));
  EXPECT_EQ(root.getAttribute(L"unsigned"), CString(L"4000000000"));
  EXPECT_EQ(root.getAttribute(L"big"), CString(L"-9000000000"));
  EXPECT_EQ(root.getAttribute(L"yes"), CString(L"true"));
  EXPECT_EQ(root.getAttribute(L"no"), CString(L"false"));
  EXPECT_EQ(root.getAttribute(L"missing"), CString());
  EXPECT_FALSE(root.HasAttribute(L"missing"));
  root.setAttribute(L"int", 7);  // replaces in place
  root.removeAttribute(L"cstr");
  // Removing an attribute that is not there is no error.
  root.removeAttribute(L"missing");
  CXMLAttributeList all = root.GetAllAttributes();
  // Seven attributes were set and cstr was removed. Setting int a second time added none and kept
  // its place at index 1, since the list follows the order of first setting.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].first, CString(L"text"));
  EXPECT_EQ(all[1].second, CString(L"7"));
  EXPECT_EQ(all[5].first, CString(L"no"));
  CXMLDocument back;
  // The quotes, the ampersand and the less-than sign have to be escaped on writing for this to
  // give the same values again.
  ASSERT_TRUE(back.loadXML(doc.GetXML()));
  EXPECT_EQ(back.getDocumentElement().getAttribute(L"text"), CString(L"a<b&\"c\""));
  EXPECT_EQ(back.getDocumentElement().GetAllAttributes(), all);
}

TEST(XMLDocumentWrapper, TextAndCDATAReadBackExactly) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"root");
  CXMLElement code = root.appendChild(L"sourceCode");
  // The sequence ]]> ends a CDATA section, so it cannot stand inside a single one. The caller need
  // not care: the text is passed whole and GetCDATAText gives it back whole.
  code.appendCDATA(L"  IF a]]>b THEN\r\n\tx := '<&>';\nEND_IF  ");
  CXMLElement descr = root.appendChild(L"descr");
  descr.SetText(L"  a < b & c  \u00e4");
  descr.SetText(L"  a < b & c  \u00e4 ");  // replaces the first text
  root.setAttribute(L"u", L"\u00e4\u20ac");
  CString xml = doc.GetXML();
  // The blank before the closing tag belongs to the second SetText, so this also shows that the
  // later text was the one written.
  EXPECT_NE(xml.Find(L"c  \u00e4 <"), -1) << "non-ASCII text is written as text, not as a reference";
  EXPECT_NE(xml.Find(L"u=\"\u00e4\u20ac\""), -1) << "in attributes too";
  CXMLDocument back;
  ASSERT_TRUE(back.loadXML(xml));
  // XML reads every line end as a line feed, in CDATA sections too.
  EXPECT_EQ(back.selectSingleNode(L"root/sourceCode").GetCDATAText(),
            CString(L"  IF a]]>b THEN\n\tx := '<&>';\nEND_IF  "));
  EXPECT_EQ(back.selectSingleNode(L"root/descr").GetText(), CString(L"  a < b & c  \u00e4 "));
  // An element written with text instead of CDATA still gives its text.
  EXPECT_EQ(back.selectSingleNode(L"root/descr").GetCDATAText(), CString(L"  a < b & c  \u00e4 "));
  CString again = back.GetXML();
  EXPECT_EQ(again, back.GetXML()) << "the same tree gives the same text";
}

TEST(XMLDocumentWrapper, SerialisedFormIsCompactAndStable) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"network");
  root.setAttribute(L"id", 3);
  root.appendChild(L"contact").setAttribute(L"name", L"a");
  root.appendChild(L"coil");
  // The document's text ends with a line feed while that of a single element does not. No
  // declaration appears because none was added to the tree.
  EXPECT_EQ(doc.GetXML(), CString(L"<network id=\"3\"><contact name=\"a\"/><coil/></network>\n"));
  EXPECT_EQ(root.GetXML(false), CString(L"<network id=\"3\"><contact name=\"a\"/><coil/></network>"));
  EXPECT_EQ(root.selectSingleNode(L"contact").GetXML(), CString(L"<contact name=\"a\"/>"));
  CXMLDocument back;
  // Whatever GetXML(true) adds to the text is gone after loading, so both trees have the same
  // compact form.
  ASSERT_TRUE(back.loadXML(root.GetXML(true)));
  EXPECT_EQ(back.getDocumentElement().GetXML(), root.GetXML());
}

TEST(XMLDocumentWrapper, EmptyHandlesReadNeutralAndRefuseChanges) {
  // A default-made handle refers to no node. Reading through it gives empty results, so lookups
  // can be chained without a check at each step, while changes throw E_POINTER.
  CXMLElement none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.getAttribute(L"x"), CString());
  EXPECT_FALSE(none.HasAttribute(L"x"));
  EXPECT_EQ(none.GetText(), CString());
  EXPECT_EQ(none.GetCDATAText(), CString());
  EXPECT_EQ(none.GetNodeName(), CString());
  EXPECT_TRUE(none.selectNodes(L"a").empty());
  EXPECT_TRUE(none.selectSingleNode(L"a").empty());
  EXPECT_TRUE(none.GetChildNodes().empty());
  EXPECT_TRUE(none.getFirstChild().empty());
  EXPECT_EQ(ErrorOf([&] { none.setAttribute(L"x", L"1"); }), E_POINTER);
  EXPECT_EQ(ErrorOf([&] { none.appendChild(L"x"); }), E_POINTER);
  EXPECT_EQ(ErrorOf([&] { none.SetText(L"x"); }), E_POINTER);
  // Asking for the document throws as well, although it changes nothing, where other reads give an
  // empty result.
  EXPECT_EQ(ErrorOf([&] { none.ownerDocument(); }), E_POINTER);
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"r");
  // The parent is valid here; an empty child is refused with the same code as an empty parent.
  EXPECT_EQ(ErrorOf([&] { root.appendChild(CXMLNode()); }), E_POINTER);
  // An element handle made from another kind of node is empty.
  EXPECT_TRUE(CXMLElement(doc.createTextNode(L"t")).empty());
  EXPECT_TRUE(CXMLElement(doc.GetDocumentNode()).empty());
}

TEST(XMLDocumentWrapper, RefusedNamesTextsAndTreeChanges) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"r");
  // A document holds one root element, so a second is refused even though its name is valid.
  EXPECT_EQ(ErrorOf([&] { doc.appendChild(L"second"); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] { root.appendChild(L"1bad"); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] { root.appendChild(L""); }), E_INVALIDARG);
  // Null and an empty name give different codes. The cast picks the form of appendChild that takes
  // a name, as there is another that takes a node.
  EXPECT_EQ(ErrorOf([&] { root.appendChild(static_cast<const wchar_t*>(nullptr)); }), E_POINTER);
  EXPECT_EQ(ErrorOf([&] { root.setAttribute(L"a b", L"1"); }), E_INVALIDARG);
  // Characters XML cannot carry would make an unreadable document.
  EXPECT_EQ(ErrorOf([&] { root.SetText(L"bell\x07"); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] { root.setAttribute(L"a", L"nul\x01"); }), E_INVALIDARG);
  // U+FFFE lies outside the characters XML allows, like most control characters.
  EXPECT_EQ(ErrorOf([&] { root.appendCDATA(L"\xFFFE"); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] { root.setAttribute(L"p:a", L"1"); }), E_INVALIDARG);  // undeclared prefix
  CXMLElement child = root.appendChild(L"c");
  EXPECT_EQ(ErrorOf([&] { child.appendChild(root); }), E_INVALIDARG);  // a cycle
  // Only a direct child can be removed, and root is the parent of child.
  EXPECT_EQ(ErrorOf([&] { child.removeChild(root); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] { root.appendChild(doc.createAttribute(L"a")); }), E_INVALIDARG);
  // An element has no value of its own; its text is set through SetText.
  EXPECT_EQ(ErrorOf([&] { root.SetNodeValue(L"x"); }), E_INVALIDARG);
  // XML forbids two hyphens in a row inside a comment.
  EXPECT_EQ(ErrorOf([&] { doc.createComment(L"a--b"); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] { doc.createNode(6, L"x", L""); }), E_INVALIDARG);
  // Nothing of the refused calls reached the tree.
  EXPECT_EQ(doc.GetXML(), CString(L"<r><c/></r>\n"));
}

// A refused character is named with the place it was to be written at, so
// that a writer's refusal tells which object holds it.
TEST(XMLDocumentWrapper, RefusedCharacterNamesItsElementAndTheNamedOnesAbove) {
  CXMLDocument doc;
  // This element has no name attribute, so the messages below show it by its tag alone, while
  // block and var carry their names in quotes.
  CXMLElement root = doc.appendChild(L"project");
  CXMLElement block = root.appendChild(L"block");
  block.setAttribute(L"name", L"FB1");
  CXMLElement value = block.appendChild(L"var");
  value.setAttribute(L"name", L"x");
  // Gives the description of the refusal, or a text that matches no expected message when the call
  // is accepted.
  const auto description = [](auto&& f) {
    try {
      f();
    } catch (const CXMLException& e) {
      return std::wstring(e.Description().GetString());
    }
    return std::wstring(L"(no refusal)");
  };
  // Positions count from 0: the digit is at 0 and the refused character at 1. The initValue
  // element was already appended when its text was refused, which is why the path ends with it.
  EXPECT_EQ(description([&] { value.appendChild(L"initValue").SetText(L"1\x01"); }),
            L"the character U+0001 at position 1 cannot be written in XML "
            L"(element text of project / block \"FB1\" / var \"x\" / initValue)");
  EXPECT_EQ(description([&] { value.setAttribute(L"type", L"\x02"); }),
            L"the character U+0002 at position 0 cannot be written in XML "
            L"(attribute \"type\" of project / block \"FB1\" / var \"x\")");
}

TEST(XMLDocumentTree, InsertRemoveAndMoveKeepNodesUsable) {
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"r");
  CXMLElement b = root.appendChild(L"b");
  // A created element belongs to the document but has no parent until it is inserted.
  CXMLElement a = doc.createElement(L"a");
  root.insertBefore(a, b);
  root.insertBefore(doc.createComment(L" note "), CXMLNode());  // appended
  EXPECT_EQ(doc.GetXML(), CString(L"<r><a/><b/><!-- note --></r>\n"));
  // The removed node is detached, not destroyed, and the returned handle can be used to insert it
  // again.
  CXMLNode removed = root.removeChild(a);
  EXPECT_TRUE(removed.getParentNode().empty());
  EXPECT_EQ(CXMLElement(removed).GetNodeName(), CString(L"a"));
  b.appendChild(removed);  // re-inserted elsewhere
  root.appendChild(b.appendChild(L"deep"));  // a move from inside b to the end of r
  EXPECT_EQ(doc.GetXML(), CString(L"<r><b><a/></b><!-- note --><deep/></r>\n"));
  // The handles a and removed refer to the same node, so a reports the new parent after the move.
  EXPECT_EQ(a.getParentNode(), CXMLNode(b));
  EXPECT_EQ(b.getNextSibling().nodeType(), XMLNODE_COMMENT);
  EXPECT_EQ(root.getLastChild().GetNodeName(), CString(L"deep"));
  // Adjacent text nodes stay two nodes, so both handles stay valid.
  CXMLNode t1 = b.appendChild(doc.createTextNode(L"x"));
  CXMLNode t2 = b.appendChild(doc.createTextNode(L"y"));
  t1.SetNodeValue(L"1");
  t2.SetNodeValue(L"2");
  // GetText joins the neighbouring text nodes, 1 and 2, into one string.
  EXPECT_EQ(b.GetText(), CString(L"12"));
  // Shallow and deep clones.
  b.setAttribute(L"k", L"v");
  // A clone carries the attributes in both forms and the children only in the deep one. Neither
  // has a parent until it is inserted.
  CXMLElement shallow = b.cloneNode(false);
  CXMLElement deep = b.cloneNode(true);
  EXPECT_TRUE(shallow.getParentNode().empty());
  EXPECT_EQ(shallow.GetXML(), CString(L"<b k=\"v\"/>"));
  EXPECT_EQ(deep.GetXML(), CString(L"<b k=\"v\"><a/>12</b>"));
  // Text replaced by SetText leaves old handles readable.
  CXMLNode firstText = t1;
  b.SetText(L"new");
  EXPECT_EQ(firstText.GetNodeValue(), CString(L"1"));
  EXPECT_TRUE(firstText.getParentNode().empty());
}

TEST(XMLDocumentTree, ImportFromAnotherDocumentCopies) {
  CXMLDocument body;
  ASSERT_TRUE(body.loadXML(L"<FBD><network id=\"1\"><box name=\"ADD\">&amp;<![CDATA[ c ]]></box></network></FBD>"));
  CXMLDocument project;
  CXMLElement code = project.appendChild(L"project").appendChild(L"sourceCode");
  // A node of another document is copied, not moved. Later changes must go through the returned
  // handle, because the one passed in still refers to the source.
  CXMLElement copy = code.appendChild(body.getDocumentElement());
  // Handles are equal when they refer to the same node, so a copy with equal content is different.
  EXPECT_FALSE(copy == body.getDocumentElement());
  EXPECT_EQ(copy.ownerDocument(), project);
  EXPECT_FALSE(body.getDocumentElement().empty()) << "the source keeps its element";
  // After this the copy must stand on its own, without relying on the tree it came from.
  body = CXMLDocument();  // the source document goes away
  EXPECT_EQ(copy.GetXML(), CString(L"<FBD><network id=\"1\"><box name=\"ADD\">&amp;<![CDATA[ c ]]></box></network></FBD>"));
  // The text and the CDATA section are joined: an ampersand followed by c with its blanks.
  EXPECT_EQ(project.selectSingleNode(L"project/sourceCode/FBD/network/box").GetText(), CString(L"& c "));
  // A shallow import takes only the element, and the result is not placed in the tree.
  CXMLNode imported = project.importNode(copy, false);
  EXPECT_EQ(imported.GetXML(), CString(L"<FBD/>"));
}

TEST(XMLDocumentTree, HandlesOutliveTheirDocumentObject) {
  CXMLElement kept;
  {
    // The inner scope ends the life of the document object, leaving kept as the one handle
    // declared outside that still refers to the tree.
    CXMLDocument doc;
    ASSERT_TRUE(doc.loadXML(L"<a><b x=\"1\"/></a>"));
    kept = doc.selectSingleNode(L"a/b");
    doc.createElement(L"never-attached");  // freed with the document
    doc.createNode(XMLNODE_ATTRIBUTE, L"lonely", L"urn:x");
  }
  EXPECT_EQ(kept.getAttribute(L"x"), CString(L"1"));
  EXPECT_EQ(kept.getParentNode().GetNodeName(), CString(L"a"));
  // The document can be reached again from a node, although the object it was loaded through is
  // gone.
  CXMLDocument owner = kept.ownerDocument();
  EXPECT_EQ(owner.getDocumentElement().GetNodeName(), CString(L"a"));
  // A new load replaces the content; old handles keep the old tree.
  ASSERT_TRUE(owner.loadXML(L"<z/>"));
  EXPECT_EQ(owner.getDocumentElement().GetNodeName(), CString(L"z"));
  EXPECT_EQ(kept.getParentNode().GetNodeName(), CString(L"a"));
  // Copies of a document are the same document.
  CXMLDocument alias = owner;
  alias.getDocumentElement().setAttribute(L"seen", true);
  EXPECT_EQ(owner.getDocumentElement().getAttribute(L"seen"), CString(L"true"));
}

TEST(XMLDocumentFile, SaveAndLoadRoundTrip) {
  std::string path = ::testing::TempDir() + "xml_save_roundtrip_" + std::to_string(::getpid()) + ".xml";
  CString wpath(path.c_str());
  CXMLDocument doc;
  // The declaration is added as a processing instruction and has to come before the root. It is
  // given in single quotes and written in double quotes.
  doc.appendChild(doc.createProcessingInstruction(L"xml", L"version='1.0' encoding='utf-8'"));
  CXMLElement root = doc.appendChild(L"main");
  root.appendChild(L"descr").SetText(L"\u00e4\u00f6\u00fc \u20ac");
  root.appendChild(L"code").appendCDATA(L"  x := 1;");
  doc.save(wpath);
  // The file is read back as raw bytes, since loading it would hide how the declaration and the
  // first line end were written.
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // At most 63 of the 64 bytes are filled, and the string below is built from the count that was
  // read.
  char head[64] = {0};
  size_t n = std::fread(head, 1, sizeof(head) - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(head, n).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>", 0), 0u);
  CXMLDocument back;
  ASSERT_TRUE(back.load(wpath));
  EXPECT_TRUE(back.HasXMLDeclaration());
  EXPECT_EQ(back.selectSingleNode(L"main/descr").GetText(), CString(L"\u00e4\u00f6\u00fc \u20ac"));
  EXPECT_EQ(back.selectSingleNode(L"main/code").GetCDATAText(), CString(L"  x := 1;"));
  std::remove(path.c_str());
  // An empty path and a missing folder are reported by an exception, as save gives no result that
  // a caller could test.
  EXPECT_EQ(ErrorOf([&] { doc.save(L""); }), E_FAIL);
  EXPECT_EQ(ErrorOf([&] { doc.save(L"/nonexistent-dir/x/y.xml"); }), E_FAIL);
}

TEST(XMLDocumentFile, SaveWritesTheDeclaredEncoding) {
  std::string path = ::testing::TempDir() + "xml_save_latin1_" + std::to_string(::getpid()) + ".xml";
  CXMLDocument doc;
  ASSERT_TRUE(doc.load(DataPath("latin1.xml")));
  // No encoding is passed here: the one declared in the loaded file decides how the text is
  // written.
  doc.save(CString(path.c_str()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes(256, '\0');
  // The buffer is cut to the number of bytes read. Only the first 256 bytes of the file are looked
  // at.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  EXPECT_NE(bytes.find("encoding=\"ISO-8859-1\""), std::string::npos);
  // In Latin-1 the letter is the single byte C4, while UTF-8 would write C3 84 and this search
  // would fail.
  EXPECT_NE(bytes.find("\xc4rger"), std::string::npos) << "written as Latin-1 bytes";
  CXMLDocument back;
  ASSERT_TRUE(back.load(CString(path.c_str())));
  EXPECT_EQ(back.getDocumentElement().GetText(), CString(L"\u00c4rger \u00e9t\u00e9"));
  std::remove(path.c_str());
}

TEST(XMLDocumentLoad, Utf8BytesLoadAsTheirDecodedTextDoes) {
  // The first case names ISO-8859-1 although its bytes are UTF-8, so loadUtf8 must pass over the
  // declaration. The others cover marks, line ends, broken nesting, an entity and empty input.
  const std::string cases[] = {
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<a x='caf\xC3\xA9'>t<![CDATA[ c ]]>\n  <b/></a>",
      "\xEF\xBB\xBF<a>one mark</a>",
      "\xEF\xBB\xBF\xEF\xBB\xBF<a>two marks</a>",
      "<a>\r\n<b>x</b>\r\n</a>",
      "<a>\n<b>\n</a>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]>\n<a>&e;</a>",
      "",
  };
  for (const std::string& bytes : cases) {
    CXMLDocument fromText;
    CXMLDocument fromBytes;
    // The decoding takes one mark off; the text loader passes over one more.
    const std::size_t mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // The reference takes the longer way: the bytes are decoded to wide text first, without a
    // leading mark, and then parsed.
    const CString text(Utf8ToWide(bytes.data() + mark, bytes.size() - mark));
    const bool textOk = fromText.loadXML(text.GetString());
    // The two ways have to agree on failure as well, so a malformed case is compared by its error
    // and error line too.
    EXPECT_EQ(fromBytes.loadUtf8(bytes.data(), bytes.size()), textOk) << bytes;
    EXPECT_EQ(fromBytes.GetXML(), fromText.GetXML()) << bytes;
    EXPECT_EQ(fromBytes.HasXMLDeclaration(), fromText.HasXMLDeclaration()) << bytes;
    EXPECT_EQ(fromBytes.GetParseError(), fromText.GetParseError()) << bytes;
    EXPECT_EQ(fromBytes.GetParseErrorLine(), fromText.GetParseErrorLine()) << bytes;
  }
}

TEST(XMLDocumentWrapper, AttributeNamesOfEveryLengthAndScript) {
  // The lengths 63, 64 and 65 lie around a power of two, and the last two names take more UTF-8
  // bytes than characters. Each long name has its own letter: were they the same, the 65-letter
  // name shortened by one would equal the 64-letter one.
  const std::wstring names[] = {std::wstring(63, L'a'), std::wstring(64, L'b'), std::wstring(65, L'c'),
                                std::wstring(200, L'd'), L"gr\u00F6\u00DFe", L"x\u4E2Dy"};
  CXMLDocument doc;
  CXMLElement root = doc.appendChild(L"root");
  // The value contains the name, so a lookup that finds the wrong attribute gives a wrong value.
  for (const std::wstring& name : names) root.setAttribute(name.c_str(), (L"v" + name).c_str());
  CXMLDocument back;
  ASSERT_TRUE(back.loadXML(doc.GetXML()));
  const CXMLElement read = back.getDocumentElement();
  for (const std::wstring& name : names) {
    EXPECT_TRUE(read.HasAttribute(name.c_str())) << name.size();
    EXPECT_EQ(read.getAttribute(name.c_str()), CString((L"v" + name).c_str())) << name.size();
    // One character less or more names no attribute.
    EXPECT_FALSE(read.HasAttribute(name.substr(1).c_str())) << name.size();
    EXPECT_FALSE(read.HasAttribute((name + L"z").c_str())) << name.size();
  }
  // The attributes p:a and a share a local name and are told apart by the prefix. Namespace
  // declarations can be read like other attributes.
  ASSERT_TRUE(back.loadXML(L"<r xmlns:p='urn:p' p:a='1' a='2' xmlns='urn:d'/>"));
  const CXMLElement r = back.getDocumentElement();
  EXPECT_EQ(r.getAttribute(L"p:a"), CString(L"1"));
  EXPECT_EQ(r.getAttribute(L"a"), CString(L"2"));
  EXPECT_EQ(r.getAttribute(L"xmlns:p"), CString(L"urn:p"));
  EXPECT_EQ(r.getAttribute(L"xmlns"), CString(L"urn:d"));
  EXPECT_TRUE(r.HasAttribute(L"xmlns:p"));
  // Asking for a name with an undeclared prefix simply finds nothing, whereas setting one is
  // refused.
  EXPECT_FALSE(r.HasAttribute(L"q:a"));
}
