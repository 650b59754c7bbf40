/*
 * Makes elements and attributes in a namespace through a document's createNode; a new element is
 * left unattached, while a new attribute is set on its element at once.
 */
#include "platform/XMLHelpers.h"

CXMLElement CreateXMLElementNode(const wchar_t* name, CXMLDocument& document, const wchar_t* namespaceURI,
                                 const wchar_t* text) {
  // The conversion from CXMLNode gives an empty handle for anything but an element, hence the
  // check.
  CXMLElement element = document.createNode(XMLNODE_ELEMENT, name, namespaceURI);
  if (element.empty()) throw CXMLException(E_POINTER, L"CreateXMLElementNode: the new node is not an element");
  if (text) element.SetText(text);
  return element;
}

void CreateXMLAttributeNode(const wchar_t* name, const wchar_t* namespaceURI, const CXMLElement& element,
                            const wchar_t* value) {
  if (element.empty()) throw CXMLException(E_POINTER, L"CreateXMLAttributeNode: the element is missing");
  CXMLDocument document = element.ownerDocument();
  CXMLAttribute attribute = document.createNode(XMLNODE_ATTRIBUTE, name, namespaceURI);
  if (attribute.empty()) throw CXMLException(E_POINTER, L"CreateXMLAttributeNode: the new node is not an attribute");
  attribute.SetNodeValue(value ? value : L"");
  // Setting needs a non-const handle; the copy names the same node, so the caller's element
  // changes.
  CXMLElement target = element;
  target.setAttributeNode(attribute);
}
