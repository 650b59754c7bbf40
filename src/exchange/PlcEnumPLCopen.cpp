// Enumerations in PLCopen XML (TC6): a "dataType" whose "baseType" holds an
// "enum" with its values and elementary base type; the descriptions of the
// values travel in the vendor documentation block that CODESYS writes.

#include <memory>
#include <unordered_map>

#include "core/PlcErrors.h"
#include "exchange/XMLHelpers.h"
#include "parse/PPlcVars.h"
#include "platform/XMLDocument.h"
#include "types/PlcEnum.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

namespace {

constexpr wchar_t kLetterDeclaration = L'C';

CXMLElement NewElement(CXMLDocument& document, const wchar_t* name, const wchar_t* text = nullptr) {
  return CreateXMLElementNode(name, document, PLCOPEN_TC6_0201_NAMESPACE, text);
}

void SetAttribute(const CXMLElement& element, const wchar_t* name, const CString& value) {
  CreateXMLAttributeNode(name, PLCOPEN_TC6_0201_NAMESPACE, element, value.GetString());
}

void Append(const CXMLElement& parent, const CXMLElement& child) {
  CXMLElement target = parent;
  target.appendChild(static_cast<const CXMLNode&>(child));
}

CString DocumentationDataName() { return CString(PLCOPEN_VENDOR_DATA_BASE) + PLCOPEN_DATA_ENUMVALUEDOCUMENTATION; }

// The type element of the base type: the schema's element for an elementary
// type, else "derived" with the type's name.
CXMLElement BaseTypeElement(CXMLDocument& document, TYVAR code) {
  CPlcType type;
  type.SetType(code, TYVAR_NONE, 0);
  const CString name = type.GetName().Get();
  const CString tag = PLCopenElementaryTypeElement(name);
  if (!tag.IsEmpty()) return NewElement(document, tag.GetString());
  CXMLElement derived = NewElement(document, L"derived");
  SetAttribute(derived, L"name", name);
  return derived;
}

}  // namespace

CXMLElement CPlcEnum::SaveToPLCopenXML(CXMLDocument& document) const {
  CXMLElement dataType = NewElement(document, L"dataType");
  SetAttribute(dataType, L"name", m_name.Get());
  CXMLElement outer = NewElement(document, L"baseType");
  CXMLElement enumElement = NewElement(document, L"enum");
  CXMLElement values = NewElement(document, L"values");
  bool described = false;
  for (const CPlcObject* object : m_elements) {
    const CPlcVar* element = CPlcObject::GetAsVar(object);
    if (element == nullptr) continue;
    CXMLElement value = NewElement(document, L"value");
    SetAttribute(value, L"name", element->GetName().Get());
    // The text of a value set as a number is made from it here.
    SetAttribute(value, L"value", element->GetInit().GetInitString());
    Append(values, value);
    if (!element->GetDescription().IsEmpty()) described = true;
  }
  // The schema's order: the values, then the base type.
  Append(enumElement, values);
  CXMLElement inner = NewElement(document, L"baseType");
  Append(inner, BaseTypeElement(document, m_baseType));
  Append(enumElement, inner);
  Append(outer, enumElement);
  Append(dataType, outer);

  CXMLElement addData = NewElement(document, L"addData");
  if (described) {
    CXMLElement data = NewElement(document, L"data");
    SetAttribute(data, L"name", DocumentationDataName());
    SetAttribute(data, L"handleUnknown", L"implementation");
    CXMLElement documentation = NewElement(document, L"EnumValueDocumentation");
    for (const CPlcObject* object : m_elements) {
      const CPlcVar* element = CPlcObject::GetAsVar(object);
      if (element == nullptr || element->GetDescription().IsEmpty()) continue;
      CXMLElement entry = NewElement(document, L"EnumValue");
      Append(entry, NewElement(document, L"Name", element->GetName().GetString()));
      CXMLElement text = NewElement(document, L"Documentation");
      CXMLElement xhtml = CreateXMLElementNode(L"xhtml", document, XHTML_NAMESPACE);
      xhtml.appendChild(document.createTextNode(element->GetDescription().GetString()));
      Append(text, xhtml);
      Append(entry, text);
      Append(documentation, entry);
    }
    Append(data, documentation);
    Append(addData, data);
  }
  if (m_IECDeclaration.GetIECDeclarationActive())
    Append(addData, GetExportIecDeclarationPLCOpenXML(m_IECDeclaration, document));
  Append(addData, WriteExcludeFromBuildPLCOpenXML(document, CXMLElement()));
  Append(dataType, addData);
  SetPLCOpenExportDocum(document, dataType);
  return dataType;
}

void CPlcEnum::CreateFromPLCopenXML(const CXMLElement& dataType, CPlcErrors* errors, const wchar_t* sourceName) {
  SetName(dataType.getAttribute(L"name").GetString());
  ReadExcludeFromBuildPLCOpenXML(dataType, false);
  const CXMLElement base = dataType.selectSingleNode(L"plcopen:baseType/plcopen:enum/plcopen:baseType/*[1]");
  SetBaseType(base.empty() ? TYVAR_DINT : CPlcType::GetTypeFromName(base.getBaseName().GetString()), false);

  // The value descriptions, read once and matched by name in code, so that
  // no query is built from the names in the file: the first entry of a name wins.
  std::unordered_map<CString, CXMLElement> descriptions;
  for (const CXMLElement& entry :
       dataType.selectNodes(L"plcopen:addData/plcopen:data/plcopen:EnumValueDocumentation/plcopen:EnumValue")) {
    const CXMLElement name = entry.selectSingleNode(L"plcopen:Name");
    if (name.empty()) continue;
    descriptions.emplace(name.GetText(), entry.selectSingleNode(L"plcopen:Documentation"));
  }

  // A refused duplicate is reported at the enumeration, in the file read.
  CSourceRef reportRef = m_sourceRef;
  reportRef.SetSourceName(sourceName ? sourceName : L"");
  const CPlcIdent typeName = m_name;
  for (const CXMLElement& value : dataType.selectNodes(L"plcopen:baseType/plcopen:enum/plcopen:values/plcopen:value")) {
    auto element = std::make_unique<CPlcVar>();
    element->SetName(value.getAttribute(L"name").GetString());
    element->GetType().SetName(typeName);
    const CString text = value.getAttribute(L"value");
    if (!text.IsEmpty()) element->GetInit().SetInitString(text.GetString());
    const auto found = descriptions.find(element->GetName().Get());
    if (found != descriptions.end() && !found->second.empty() && !found->second.getFirstChild().empty())
      element->SetPLCOpenImportDocum(found->second);
    if (AddElement(element.get())) {
      element.release();
    } else if (errors) {
      errors->AddError(VARS_ERR_DUPLICATE, kLetterDeclaration, &reportRef, element->GetName().GetString());
    }
  }

  const CXMLElement documentation = dataType.selectSingleNode(L"plcopen:documentation");
  if (!documentation.empty()) SetPLCOpenImportDocum(documentation);
  m_sourceRef.SetSourceName(sourceName ? sourceName : L"");
}
