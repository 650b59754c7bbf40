// Structures in PLCopen XML (TC6): a "dataType" whose "baseType" holds a
// "struct" of variables, with the EXTENDS name in the vendor inheritance
// block; vendor "union" elements read as structures too.

#include <memory>

#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"

namespace {

// The element comes back attached to nothing; it becomes part of the output once Append puts it
// under a parent.
CXMLElement NewElement(CXMLDocument& document, const wchar_t* name, const wchar_t* text = nullptr) {
  return CreateXMLElementNode(name, document, PLCOPEN_TC6_0201_NAMESPACE, text);
}

// The local copy duplicates the handle, not the node, so the child still lands in the caller's
// element although the parent arrives as a const reference.
void Append(const CXMLElement& parent, const CXMLElement& child) {
  CXMLElement target = parent;
  target.appendChild(static_cast<const CXMLNode&>(child));
}

// Writer and reader both build the block's name here. If the two differed, an exported EXTENDS
// name would not be found again on import.
CString InheritanceDataName() { return CString(PLCOPEN_VENDOR_DATA_BASE) + PLCOPEN_DATA_INHERITANCE; }

}  // namespace

// The finished element is returned without being placed in the document, so the caller has to
// insert it. Children are attached as baseType, addData and then documentation, because the TC6
// schema defines them as a sequence.
CXMLElement CPlcStruct::SaveToPLCopenXML(CXMLDocument& document) const {
  CXMLElement dataType = NewElement(document, L"dataType");
  CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, dataType, m_name.GetString());
  CXMLElement baseType = NewElement(document, L"baseType");
  CXMLElement structElement = NewElement(document, L"struct");
  for (CPlcObject* member : m_members) {
    CPlcVar* var = member ? member->GetAsVar() : nullptr;
    // Null entries and members that are not variables are left out silently; the export goes on
    // with the next member.
    if (!var) continue;
    const CXMLElement variable = var->SaveToPLCopenXML(document);
    if (!variable.empty()) Append(structElement, variable);
  }
  Append(baseType, structElement);
  Append(dataType, baseType);

  CXMLElement addData = NewElement(document, L"addData");
  if (m_IECDeclaration.GetIECDeclarationActive())
    Append(addData, GetExportIecDeclarationPLCOpenXML(m_IECDeclaration, document));
  if (!m_extends.IsEmpty()) {
    CXMLElement data = NewElement(document, L"data");
    CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, data, InheritanceDataName().GetString());
    CreateXMLAttributeNode(L"handleUnknown", PLCOPEN_TC6_0201_NAMESPACE, data, L"implementation");
    CXMLElement inheritance = NewElement(document, L"Inheritance");
    Append(inheritance, NewElement(document, L"Extends", m_extends.GetString()));
    Append(data, inheritance);
    Append(addData, data);
  }
  Append(addData, WriteExcludeFromBuildPLCOpenXML(document, CXMLElement()));
  Append(dataType, addData);
  SetPLCOpenExportDocum(document, dataType);
  return dataType;
}

void CPlcStruct::CreateFromPLCopenXML(const CXMLElement& element, CPlcErrors* errors, const wchar_t* moduleName) {
  SetName(element.getAttribute(L"name").GetString());
  ReadExcludeFromBuildPLCOpenXML(element, false);
  // A union element holds its variables as direct children, while a dataType holds them two levels
  // down, under baseType and struct. The query below follows that difference.
  const bool isUnion = element.getBaseName() == L"union";
  const CXMLElementList members = element.selectNodes(
      isUnion ? L"plcopen:variable" : L"plcopen:baseType/plcopen:struct/plcopen:variable");

  CString query;
  query.Format(L"plcopen:addData/plcopen:data[@name='%s']/plcopen:Inheritance", InheritanceDataName().GetString());
  const CXMLElement inheritance = element.selectSingleNode(query.GetString());
  // Without an inheritance block, m_extends is not touched, so a structure object used before
  // would keep its earlier base name.
  if (!inheritance.empty()) {
    const CXMLElement extends = inheritance.selectSingleNode(L"plcopen:Extends");
    if (!extends.empty()) {
      CString name = extends.GetText();
      name.Trim();
      m_extends.Set(name.GetString());
    }
  }

  for (const CXMLElement& member : members) {
    // A member without a name could not be written as text that reads.
    CString memberName = member.getAttribute(L"name");
    memberName.Trim();
    if (memberName.IsEmpty())
      throw CXMLException(E_INVALIDARG, L"a member of structure " + GetName().Get() + L" has no name");
    // The smart pointer owns the variable while it is read, since a missing type makes that call
    // throw. Only a completely read variable is released to AddVar; members added before a throw
    // stay in the structure.
    auto var = std::make_unique<CPlcVar>();
    var->CreateFromPLCopenXML(member, CLASSVAR_LOCAL, errors, moduleName, this);
    AddVar(var.release());
  }
  const CXMLElement documentation = element.selectSingleNode(L"plcopen:documentation");
  if (!documentation.empty()) SetPLCOpenImportDocum(documentation);
  m_sourceRef.SetSourceName(moduleName ? moduleName : L"");
}
