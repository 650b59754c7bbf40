// A variable group as PLCopen XML (TC6) global variable lists: one list per
// kind of variable (plain, constant, retain) that the group holds.

#include "exchange/XMLHelpers.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

// The caller has already sorted the variables by kind. An empty input list produces no element, so
// the result holds zero to three lists, in the order plain, constant, retain. For a group G with
// single false, the names are G, G_$Constant and G_$Retain.
std::vector<CXMLElement> CPlcVarGroup::SaveToPLCopenXML(CXMLDocument& doc, const CPlcObjList& plain,
                                                        const CPlcObjList& constants, const CPlcObjList& retains,
                                                        bool single) const {
  std::vector<CXMLElement> lists;
  const CString name = m_name.Get();
  if (!plain.IsEmpty()) {
    CXMLElement list = CreateGroupElementPLCopenXML(doc, name, false, false);
    AppendGroupVarsPLCopenXML(doc, list, plain);
    lists.push_back(list);
  }
  if (!constants.IsEmpty()) {
    // The suffix keeps the lists of one group apart by name. With single set, they share the
    // group's name and differ just in their constant and retain attributes.
    CXMLElement list = CreateGroupElementPLCopenXML(doc, single ? name : name + L"_$Constant", true, false);
    AppendGroupVarsPLCopenXML(doc, list, constants);
    lists.push_back(list);
  }
  if (!retains.IsEmpty()) {
    CXMLElement list = CreateGroupElementPLCopenXML(doc, single ? name : name + L"_$Retain", false, true);
    AppendGroupVarsPLCopenXML(doc, list, retains);
    lists.push_back(list);
  }
  return lists;
}

// Both flags are written even when false, so a reader does not depend on defaults.
CXMLElement CPlcVarGroup::CreateGroupElementPLCopenXML(CXMLDocument& doc, CString name, bool constant, bool retain) {
  CXMLElement list = CreateXMLElementNode(L"globalVars", doc, PLCOPEN_TC6_0201_NAMESPACE);
  CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, list, name.GetString());
  CreateXMLAttributeNode(L"constant", PLCOPEN_TC6_0201_NAMESPACE, list, constant ? L"true" : L"false");
  CreateXMLAttributeNode(L"retain", PLCOPEN_TC6_0201_NAMESPACE, list, retain ? L"true" : L"false");
  return list;
}

void CPlcVarGroup::AppendGroupVarsPLCopenXML(CXMLDocument& doc, const CXMLElement& list, const CPlcObjList& vars) {
  // An empty list here is a program error because SaveToPLCopenXML filters those out before
  // calling.
  if (vars.IsEmpty() || list.empty()) {
    ProgramError("PlcVarGroup", __LINE__, L"no variables or no list element");
    return;
  }
  CXMLElement target = list;
  for (CPlcObject* object : vars) {
    CPlcVar* var = CPlcObject::GetAsVar(object);
    if (var == nullptr) {
      ProgramError("PlcVarGroup", __LINE__, L"a list entry that is not a variable");
      // Variables appended before the wrong entry stay in the list; the ones after it are not
      // written.
      return;
    }
    const CXMLElement variable = var->SaveToPLCopenXML(doc);
    if (!variable.empty()) target.appendChild(static_cast<const CXMLNode&>(variable));
  }
}
