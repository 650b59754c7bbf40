#pragma once
// The names every PLCopen XML reader and writer shares: the TC6 and XHTML
// namespaces, the vendor data blocks and the type element of an elementary
// type. The namespace-aware node factories are the XML layer's
// (platform/XMLHelpers.h), the rule by which a text counts as true is
// platform/Support.h's.

#include "platform/Support.h"  // IsTrueText
#include "platform/XMLDocument.h"
#include "platform/XMLHelpers.h"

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
