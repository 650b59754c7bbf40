#pragma once
// Small routines shared by every PLCopen XML reader and writer: the
// namespace-aware node factories and the rule by which a text counts as true.

#include "platform/Support.h"  // IsTrueText
#include "platform/XMLDocument.h"

// The PLCopen TC6 XML namespaces (version 2.01 is written, 2.00 and 2.01 are read)
// and the XHTML namespace of documentation blocks.
inline constexpr const wchar_t* PLCOPEN_TC6_0201_NAMESPACE = L"http://www.plcopen.org/xml/tc6_0201";
inline constexpr const wchar_t* PLCOPEN_TC6_0200_NAMESPACE = L"http://www.plcopen.org/xml/tc6_0200";
inline constexpr const wchar_t* XHTML_NAMESPACE = L"http://www.w3.org/1999/xhtml";

// Vendor data blocks ("data" elements of "addData") are named by a URI: the
// vendor base below followed by the data name. The base is the one CODESYS
// writes, so that its files and ours share the blocks they both understand.
inline constexpr const wchar_t* PLCOPEN_VENDOR_DATA_BASE = L"http://www.3s-software.com/plcopenxml/";
inline constexpr const wchar_t* PLCOPEN_DATA_INHERITANCE = L"datatypeinheritance";
inline constexpr const wchar_t* PLCOPEN_DATA_GLOBALVARS = L"globalvars";
inline constexpr const wchar_t* PLCOPEN_DATA_APPLICATION = L"application";
inline constexpr const wchar_t* PLCOPEN_DATA_MIXEDATTRSVARLIST = L"mixedattrsvarlist";
inline constexpr const wchar_t* PLCOPEN_DATA_ENUMVALUEDOCUMENTATION = L"enumvaluedocumentation";
// The blocks of units and interfaces: a function block's EXTENDS and
// IMPLEMENTS, its methods, a unit's declaration as plain text, an interface.
inline constexpr const wchar_t* PLCOPEN_DATA_POUINHERITANCE = L"pouinheritance";
inline constexpr const wchar_t* PLCOPEN_DATA_METHOD = L"method";
inline constexpr const wchar_t* PLCOPEN_DATA_INTERFACEASPLAINTEXT = L"interfaceasplaintext";
inline constexpr const wchar_t* PLCOPEN_DATA_INTERFACE = L"interface";
// The name of the library's own blocks (IEC declaration text, exclude from
// build). Readers find these blocks by their content, not by this name.
inline constexpr const wchar_t* PLCOPEN_LIBRARY_DATA_NAME = L"urn:rkplccmp:plcopenxml";

// The element that stands for an elementary type in a PLCopen type form:
// the type's upper-case name ("TOD" and "DT" for TIME_OF_DAY and
// DATE_AND_TIME, "string" and "wstring" for the strings), or an empty text
// when the schema has no element for the name (LTIME, PVOID, user types ...),
// which is then written as "derived".
CString PLCopenElementaryTypeElement(const CString& typeName);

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

