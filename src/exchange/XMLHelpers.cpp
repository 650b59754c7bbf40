#include "exchange/XMLHelpers.h"

CXMLElement CreateXMLElementNode(const wchar_t* name, CXMLDocument& document, const wchar_t* namespaceURI,
                                 const wchar_t* text) {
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
  CXMLElement target = element;
  target.setAttributeNode(attribute);
}

CString PLCopenElementaryTypeElement(const CString& typeName) {
  // The elementary types and generic types of the TC6 2.01 schema.
  static const wchar_t* const kSchemaTypes[] = {
      L"BOOL",    L"BYTE",       L"WORD",        L"DWORD",          L"LWORD",         L"SINT",    L"INT",
      L"DINT",    L"LINT",       L"USINT",       L"UINT",           L"UDINT",         L"ULINT",   L"REAL",
      L"LREAL",   L"TIME",       L"DATE",        L"DT",             L"TOD",           L"ANY",     L"ANY_DERIVED",
      L"ANY_ELEMENTARY", L"ANY_MAGNITUDE", L"ANY_NUM", L"ANY_REAL", L"ANY_INT", L"ANY_BIT", L"ANY_STRING",
      L"ANY_DATE",
  };
  CString name = typeName;
  name.MakeUpper();
  if (name == L"STRING") return CString(L"string");
  if (name == L"WSTRING") return CString(L"wstring");
  if (name == L"TIME_OF_DAY") return CString(L"TOD");
  if (name == L"DATE_AND_TIME") return CString(L"DT");
  for (const wchar_t* type : kSchemaTypes)
    if (name == type) return name;
  return CString();
}
