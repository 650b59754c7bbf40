#pragma once
// XML document object model of the library: a document (CXMLDocument) and
// cheap node handles (CXMLNode, CXMLElement, CXMLAttribute) over libxml2.
//
// Two levels live in one set of classes:
//  - the wrapper level that the native readers and writers use (getAttribute,
//    setAttribute, appendChild(name), GetText, GetCDATAText, selectNodes ...);
//  - the document-object-model level that the PLCopen code uses directly
//    (createNode with a namespace URI, setAttributeNode, ownerDocument,
//    createTextNode, createCDATASection, cloneNode, the "SelectionNamespaces"
//    property ...).
//
// Ownership: a document owns every node created through it, attached or not;
// nodes never attached, and nodes removed from the tree, are freed with the
// document. Handles share ownership of the document's tree, so a handle stays
// valid after the last CXMLDocument of its tree is gone. Copying a
// CXMLDocument gives another handle on the same document.
//
// Reading calls on an empty handle give neutral results (empty text, empty
// handles, empty lists). Calls that change the tree or need a node raise
// CXMLException, the one error type of the layer: E_POINTER when a required
// node or document is missing, E_OUTOFMEMORY when the XML library cannot
// allocate, E_INVALIDARG for names, texts, XPath expressions or tree changes
// that XML does not allow, E_FAIL when a file cannot be written.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"

struct _xmlNode;

#ifndef E_POINTER
inline constexpr HRESULT E_POINTER = static_cast<std::int32_t>(0x80004003u);
#endif
#ifndef E_OUTOFMEMORY
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<std::int32_t>(0x8007000Eu);
#endif
#ifndef E_INVALIDARG
inline constexpr HRESULT E_INVALIDARG = static_cast<std::int32_t>(0x80070057u);
#endif
#ifndef E_FAIL
inline constexpr HRESULT E_FAIL = static_cast<std::int32_t>(0x80004005u);
#endif

// A failing call of the document object model.
class CXMLException : public std::exception {
 public:
  CXMLException(HRESULT code, const CString& description);
  HRESULT Error() const noexcept { return code_; }
  const CString& Description() const noexcept { return description_; }
  // The description as UTF-8 with the error code in front.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  HRESULT code_;
  CString description_;
  std::string what_;
};

// Node types, numbered as in the DOM.
enum XMLNodeType {
  XMLNODE_INVALID = 0,
  XMLNODE_ELEMENT = 1,
  XMLNODE_ATTRIBUTE = 2,
  XMLNODE_TEXT = 3,
  XMLNODE_CDATA_SECTION = 4,
  XMLNODE_ENTITY_REFERENCE = 5,
  XMLNODE_PROCESSING_INSTRUCTION = 7,
  XMLNODE_COMMENT = 8,
  XMLNODE_DOCUMENT = 9,
  XMLNODE_DOCUMENT_TYPE = 10
};

class CXMLDocument;
class CXMLNode;
class CXMLElement;
class CXMLAttribute;
struct CXMLTree;  // the document's tree and bookkeeping, private to XMLDocument.cpp

using CXMLNodeList = std::vector<CXMLNode>;
using CXMLElementList = std::vector<CXMLElement>;
// Attribute name as written (with its prefix) and value, in document order.
using CXMLAttributeList = std::vector<std::pair<CString, CString>>;

// Handle on any node of a document (element, attribute, text, CDATA section,
// comment, processing instruction, or the document node itself).
class CXMLNode {
 public:
  CXMLNode() = default;

  bool empty() const { return node_ == nullptr; }
  XMLNodeType nodeType() const;
  // Equal when both handles name the same node (two empty handles are equal).
  friend bool operator==(const CXMLNode& a, const CXMLNode& b) { return a.node_ == b.node_; }
  friend bool operator!=(const CXMLNode& a, const CXMLNode& b) { return a.node_ != b.node_; }

  // Names: the name as written (prefix:local), its local part, its prefix,
  // and its namespace URI (empty when none). Texts: "#text", "#cdata-section",
  // "#comment", "#document" for the nodes without a name.
  CString GetNodeName() const;
  CString getBaseName() const;
  CString getPrefix() const;
  CString getNamespaceURI() const;

  // The text content: for an element or the document the concatenated text
  // of all descendants (CDATA included, nothing trimmed); for the other
  // nodes their value. SetText replaces an element's children by one text
  // node (none for an empty text) and sets the value of the other nodes.
  CString GetText() const;
  void SetText(const wchar_t* text);
  // The DOM node value: empty for elements and the document; the value of
  // attributes, texts, CDATA sections, comments and processing instructions.
  // Setting it on an element or the document raises E_INVALIDARG.
  CString GetNodeValue() const;
  void SetNodeValue(const wchar_t* value);

  CXMLDocument ownerDocument() const;  // E_POINTER on an empty handle
  CXMLNode getParentNode() const;      // the document node for the root element
  CXMLNode getFirstChild() const;
  CXMLNode getLastChild() const;
  CXMLNode getNextSibling() const;
  CXMLNode getPreviousSibling() const;
  bool hasChildNodes() const;
  CXMLNodeList GetChildNodes() const;  // every child node in document order

  // Tree changes. A node of another document is imported (deep copy) and the
  // copy is inserted; a node of this document that is already in the tree is
  // moved. Each returns the inserted node.
  CXMLNode appendChild(const CXMLNode& child);
  CXMLNode insertBefore(const CXMLNode& child, const CXMLNode& refChild);
  // Detaches the child and returns it; it stays usable and can be inserted
  // again. E_INVALIDARG when it is not a child of this node.
  CXMLNode removeChild(const CXMLNode& child);
  // A copy in the same document, not attached; an element's copy always has
  // its attributes, and its children only when deep.
  CXMLNode cloneNode(bool deep) const;

  // XPath 1.0 relative to this node. Prefixes are those bound by the
  // document's "SelectionNamespaces" property. Only element matches are
  // returned, in document order; selectSingleNode gives the first or an
  // empty element. A malformed expression or an unbound prefix raises
  // E_INVALIDARG.
  CXMLElementList selectNodes(const wchar_t* path) const;
  CXMLElement selectSingleNode(const wchar_t* path) const;

  // Markup of this node and its descendants, with the namespace
  // declarations that it needs; indented when asked.
  CString GetXML(bool indent = false) const;

 protected:
  friend struct CXMLAccess;
  CXMLNode(std::shared_ptr<CXMLTree> tree, _xmlNode* node);
  std::shared_ptr<CXMLTree> tree_;
  _xmlNode* node_ = nullptr;
};

// Handle on an attribute node.
class CXMLAttribute : public CXMLNode {
 public:
  CXMLAttribute() = default;
  // An attribute handle of the node, or an empty handle for any other node.
  CXMLAttribute(const CXMLNode& node);
  CString getValue() const { return GetNodeValue(); }
  void setValue(const wchar_t* value) { SetNodeValue(value); }
};

// Handle on an element; empty() when it stands for a missing element.
class CXMLElement : public CXMLNode {
 public:
  CXMLElement() = default;
  // An element handle of the node, or an empty handle for any other node.
  CXMLElement(const CXMLNode& node);

  // Attributes by name as written ("name", "prefix:name"). "xmlns" and
  // "xmlns:prefix" name the element's own namespace declarations.
  CString getAttribute(const wchar_t* name) const;  // empty text when absent
  bool HasAttribute(const wchar_t* name) const;
  void setAttribute(const wchar_t* name, const wchar_t* value);
  void setAttribute(const wchar_t* name, const CString& value) { setAttribute(name, value.GetString()); }
  void setAttribute(const wchar_t* name, bool value) { setAttribute(name, value ? L"true" : L"false"); }
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, wchar_t> &&
             !std::is_same_v<T, char>)
  void setAttribute(const wchar_t* name, T value) {
    setAttribute(name, std::to_wstring(value).c_str());
  }
  void removeAttribute(const wchar_t* name);
  CXMLAttribute getAttributeNode(const wchar_t* name) const;
  // Sets an attribute node (from createNode or createAttribute), replacing
  // the attribute of the same name, which is returned (or an empty handle).
  CXMLAttribute setAttributeNode(const CXMLAttribute& attribute);
  CXMLAttributeList GetAllAttributes() const;  // namespace declarations not included

  // Creates a child element in no namespace, appends and returns it.
  CXMLElement appendChild(const wchar_t* name);
  // Appends an element (imported when it belongs to another document) and
  // returns the element now in this tree.
  CXMLElement appendChild(const CXMLElement& element);
  using CXMLNode::appendChild;

  // Appends a CDATA section holding the text; GetCDATAText gives the text of
  // the element's CDATA sections (all of them, joined), or its text when it
  // holds no CDATA section.
  void appendCDATA(const wchar_t* text);
  CString GetCDATAText() const;

  // The node itself: this layer has no separate DOM interface to hand out.
  CXMLElement GetHandle() const { return *this; }
};

// An XML document. Parsing drops text nodes that hold only white space
// (outside xml:space="preserve"), keeping CDATA sections and other text as
// they are.
class CXMLDocument {
 public:
  CXMLDocument();  // a new empty document
  CXMLDocument(const CXMLDocument&) = default;
  CXMLDocument& operator=(const CXMLDocument&) = default;

  // Replace the content by a parsed text. loadXML takes text that is already
  // decoded (a declared encoding is ignored); load reads a file whose XML
  // declaration or byte order mark decides the encoding. False, and an empty
  // document, when the text is not well-formed XML with well-formed
  // namespaces, or the file cannot be read. Properties are kept.
  // A document type declaration that declares an entity is refused: none of
  // the documents read here uses one, and expanding them costs without bound.
  bool loadXML(const wchar_t* text);
  // As loadXML, for text given as UTF-8 bytes (one byte-order mark in front
  // is passed over): the same document, or the same reason and line.
  bool loadUtf8(const char* bytes, std::size_t length);
  bool load(const wchar_t* path);
  // Sets up the XML parser's process-wide state (once): called on one thread
  // before documents are read on several at a time.
  static void InitializeParser();
  // Why the last loadXML or load gave false: the XML parser's reason on one
  // line, and the line (from 1; 0 when unknown) of the text where it stopped.
  // An empty reason after a load that succeeded.
  CString GetParseError() const;
  int GetParseErrorLine() const;
  // Writes the document to a file in the encoding its XML declaration names
  // (UTF-8 without one), whole or not at all (see COutputFile). E_FAIL, with
  // the system's reason as its description, when the file cannot be written.
  void save(const wchar_t* path) const;

  CXMLElement getDocumentElement() const;
  // Creates the root element (no namespace) and returns it; E_INVALIDARG
  // when the document already has one.
  CXMLElement appendChild(const wchar_t* name);
  // Appends a node at the top level: the root element, a comment or a
  // processing instruction. The instruction "xml" becomes the document's XML
  // declaration (replacing an earlier one) instead of a child.
  CXMLNode appendChild(const CXMLNode& node);
  CXMLNode removeChild(const CXMLNode& node);

  // Node factories; the new nodes are not attached.
  CXMLElement createElement(const wchar_t* name);
  // Type 1 (element), 2 (attribute), 3, 4, 7, 8 with a name (prefix:local
  // allowed when a namespace URI is given) and a namespace URI (empty or
  // null for none).
  CXMLNode createNode(int type, const wchar_t* name, const wchar_t* namespaceURI);
  CXMLAttribute createAttribute(const wchar_t* name);
  CXMLNode createTextNode(const wchar_t* text);
  CXMLNode createCDATASection(const wchar_t* text);
  CXMLNode createComment(const wchar_t* text);
  CXMLNode createProcessingInstruction(const wchar_t* target, const wchar_t* data);
  // A copy of a node of any document, owned by this one and not attached.
  CXMLNode importNode(const CXMLNode& node, bool deep);

  CXMLElementList selectNodes(const wchar_t* path) const;
  CXMLElement selectSingleNode(const wchar_t* path) const;

  // "SelectionNamespaces": prefix bindings for XPath, written as namespace
  // declarations ("xmlns:plcopen='uri' xmlns:x='uri2'"). "SelectionLanguage":
  // only "XPath". Any other name or a malformed value raises E_INVALIDARG.
  void setProperty(const wchar_t* name, const wchar_t* value);
  CString getProperty(const wchar_t* name) const;

  // The whole document as text: the XML declaration (when the document has
  // one) on its own line, then the top-level nodes.
  CString GetXML(bool indent = false) const;
  bool HasXMLDeclaration() const;

  // Checks the document, as its text reads back, against an XML Schema
  // file: true when it conforms; otherwise false with the validator's
  // messages (one a line) in errors, also when the schema cannot be read.
  bool ValidateWithSchema(const wchar_t* schemaPath, CString* errors) const;

  // The document node, for the node-level calls.
  CXMLNode GetDocumentNode() const;
  CXMLDocument GetHandle() const { return *this; }

  bool operator==(const CXMLDocument& other) const;

 private:
  friend class CXMLNode;
  friend struct CXMLAccess;
  friend struct CXMLTree;
  struct Box;
  explicit CXMLDocument(std::shared_ptr<Box> box);
  std::shared_ptr<CXMLTree> Tree() const;
  std::shared_ptr<Box> box_;
};
