#pragma once
// Namespace-aware node factories over the XML document: elements and
// attributes are made through their owner document in a given namespace,
// unattached, so that a writer places them where it needs them.

#include "platform/XMLDocument.h"

// Creates an element with the given name in the given namespace through the
// document and, when text is not null, sets its text. The element is not
// attached to any parent.
CXMLElement CreateXMLElementNode(const wchar_t* name, CXMLDocument& document, const wchar_t* namespaceURI,
                                 const wchar_t* text = nullptr);

// Creates, through the element's owner document, an attribute with the given
// name in the given namespace, sets its value (an empty value for null) and
// sets it on the element, replacing an attribute of the same name.
// E_POINTER when the element is empty.
void CreateXMLAttributeNode(const wchar_t* name, const wchar_t* namespaceURI, const CXMLElement& element,
                            const wchar_t* value);

