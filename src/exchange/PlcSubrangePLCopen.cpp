// Subranges in PLCopen XML (TC6): a "dataType" whose "baseType" holds a
// "subrangeSigned" (read also as "subrangeUnsigned") with the range and the
// elementary base type.

#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcSubrange.h"
#include "types/PlcType.h"

namespace {

CXMLElement NewElement(CXMLDocument& document, const wchar_t* name) {
  return CreateXMLElementNode(name, document, PLCOPEN_TC6_0201_NAMESPACE);
}

void Append(const CXMLElement& parent, const CXMLElement& child) {
  CXMLElement target = parent;
  target.appendChild(static_cast<const CXMLNode&>(child));
}

// Hands the element straight back so that a check can wrap a query in one expression. The text
// completes the message, as in "a subrange without its range".
CXMLElement Required(const CXMLElement& element, const wchar_t* what) {
  if (element.empty()) throw CXMLException(E_POINTER, CString(L"a subrange without ") + what);
  return element;
}

}  // namespace

// The nesting is dataType, baseType, subrangeSigned, and inside that the range followed by a
// second baseType. The signed element is used for each subrange, so one that was read from
// subrangeUnsigned goes out as subrangeSigned, with its base type still named inside.
CXMLElement CPlcSubrange::SaveToPLCopenXML(CXMLDocument& document) const {
  CXMLElement dataType = NewElement(document, L"dataType");
  CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, dataType, m_name.GetString());
  CXMLElement outer = NewElement(document, L"baseType");
  CXMLElement subrange = NewElement(document, L"subrangeSigned");
  CXMLElement range = NewElement(document, L"range");
  // Both bounds travel as their initial-value text; no number is computed here.
  CreateXMLAttributeNode(L"lower", PLCOPEN_TC6_0201_NAMESPACE, range, m_valMin.GetInitString().GetString());
  CreateXMLAttributeNode(L"upper", PLCOPEN_TC6_0201_NAMESPACE, range, m_valMax.GetInitString().GetString());
  CXMLElement inner = NewElement(document, L"baseType");
  const CString base = CPlcType::GetBaseTypeName(m_baseType.GetName().Get());
  const CString tag = PLCopenElementaryTypeElement(base);
  // An empty tag means that the schema has no element for this type name, so the name is carried
  // in the attribute of a "derived" element instead.
  if (tag.IsEmpty()) {
    CXMLElement derived = NewElement(document, L"derived");
    CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, derived, base.GetString());
    Append(inner, derived);
  } else {
    Append(inner, NewElement(document, tag.GetString()));
  }
  // The schema expects the range before the base type, so these two calls cannot be swapped.
  Append(subrange, range);
  Append(subrange, inner);
  Append(outer, subrange);
  Append(dataType, outer);

  CXMLElement addData = NewElement(document, L"addData");
  if (m_IECDeclaration.GetIECDeclarationActive())
    Append(addData, GetExportIecDeclarationPLCOpenXML(m_IECDeclaration, document));
  Append(addData, WriteExcludeFromBuildPLCOpenXML(document, CXMLElement()));
  Append(dataType, addData);
  SetPLCOpenExportDocum(document, dataType);
  return dataType;
}

// Nothing is reported through the error list: a missing part raises an exception from Required.
// The name has already been set by then, so the object is partly filled when that happens.
void CPlcSubrange::CreateFromPLCopenXML(const CXMLElement& element, CPlcErrors* /*errors*/,
                                        const wchar_t* moduleName) {
  SetName(element.getAttribute(L"name").GetString());
  ReadExcludeFromBuildPLCOpenXML(element, false);
  CXMLElement subrange = element.selectSingleNode(L"plcopen:baseType/plcopen:subrangeSigned");
  if (subrange.empty()) subrange = element.selectSingleNode(L"plcopen:baseType/plcopen:subrangeUnsigned");
  // Checked before the two queries below, which start from this element. The unsigned form has
  // been tried by now, so the exception means that neither form is there.
  Required(subrange, L"its range type");
  const CXMLElement range = Required(subrange.selectSingleNode(L"plcopen:range"), L"its range");
  const CXMLElement base = Required(subrange.selectSingleNode(L"plcopen:baseType/*[1]"), L"its base type");

  CPlcType type;
  // The type is given by the element's own name: for a base type holding an INT element, the text
  // looked up is "INT".
  type.SetType(CPlcType::GetTypeFromName(base.getBaseName().GetString()), TYVAR_NONE, 0);
  m_baseType = type;
  const CString lower = range.getAttribute(L"lower");
  const CString upper = range.getAttribute(L"upper");
  // A missing or empty bound leaves the current limit as it is. With lower="-10" and no upper,
  // m_valMin takes "-10" and m_valMax is not touched.
  if (!lower.IsEmpty()) m_valMin.SetInitString(lower.GetString());
  if (!upper.IsEmpty()) m_valMax.SetInitString(upper.GetString());

  const CXMLElement documentation = element.selectSingleNode(L"plcopen:documentation");
  if (!documentation.empty()) SetPLCOpenImportDocum(documentation);
  m_sourceRef.SetSourceName(moduleName ? moduleName : L"");
}
