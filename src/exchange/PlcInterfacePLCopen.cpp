// Interfaces in PLCopen XML (TC6): the vendor "interface" data block holding
// an "Interface" element with the EXTENDS name and the method prototypes.

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "exchange/PLCopenUnitSupport.h"
#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"

using namespace plcopenunit;

// Converts one interface between its XML element and the object, while each method prototype
// converts itself. Reading fills the object in place and takes message counts on the way, so that
// messages about an object that will not survive can be detached from it. An exception is passed
// on after that step and leaves the interface partly filled, for the caller to discard. Writing
// builds a new tree and returns its outer data block unattached, so the caller has to append it.
void CPlcInterface::CreateFromPLCopenXML(const CXMLElement& element, CString sourceName, CPlcErrors* errors) {
  const int before = MessageCount(errors);
  try {
    SetName(element.getAttribute(L"name").GetString());
    ReadExcludeFromBuildPLCOpenXML(element, false);
    // Comments, processing instructions and text between the children are
    // passed over.
    bool inheritanceRead = false;
    for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
      if (node.nodeType() != XMLNODE_ELEMENT) continue;
      const CXMLElement child(node);
      if (!inheritanceRead) {
        // The query starts at the interface element, not at the child, so the place of Inheritance
        // among the children does not matter; the flag keeps it to one run.
        const CXMLElement extends = element.selectSingleNode(L"plcopen:Inheritance/plcopen:Extends");
        if (!extends.empty()) SetExtends(CPlcIdent(extends.GetText()));
        inheritanceRead = true;
      }
      if (child.GetNodeName().CompareNoCase(L"Methods") != 0) continue;
      for (const CXMLElement& method : child.selectNodes(L"plcopen:Method")) {
        // Taken before the prototype is read, so that a refusal also reaches the messages its own
        // reading added.
        const int first = MessageCount(errors);
        auto prototype = std::make_unique<CPlcMethodPrototype>(this);
        prototype->CreateFromPLCopenXML(method, errors, sourceName.GetString());
        // Once added, the prototype belongs to the interface and the smart pointer must let go of
        // it, or it would be deleted twice. A refused one is deleted at the end of this pass.
        if (AddMethodPrototype(prototype.get())) {
          prototype.release();
        } else {
          DetachMessages(errors, first);
        }
      }
    }
    // The description where the writer puts it, else where other files have it.
    CXMLElement documentation = element.selectSingleNode(L"plcopen:documentation");
    if (documentation.empty()) documentation = element.selectSingleNode(L"plcopen:interface/plcopen:documentation");
    if (!documentation.empty()) SetPLCOpenImportDocum(documentation);
    AccessSourceRef().SetSourceName(sourceName.GetString());
  } catch (...) {
    // The caller destroys the interface: its messages must not point at it.
    DetachMessages(errors, before);
    throw;
  }
}

CXMLElement CPlcInterface::SaveToPLCopenXML(CXMLDocument& document) {
  CXMLElement data = NewVendorBlock(document, PLCOPEN_DATA_INTERFACE);
  CXMLElement element = NewElement(document, L"Interface");
  SetAttribute(element, L"name", GetName().GetString());
  if (!m_extends.IsEmpty()) {
    CXMLElement inheritance = NewElement(document, L"Inheritance");
    Append(inheritance,
           CreateXMLElementNode(L"Extends", document, PLCOPEN_TC6_0201_NAMESPACE, m_extends.GetString()));
    Append(element, inheritance);
  }
  CXMLElement methods = NewElement(document, L"Methods");
  for (CPlcObject* object : m_prototypes) {
    CPlcMethodPrototype* prototype = CPlcObject::GetAsMethodPrototype(object);
    if (prototype != nullptr) Append(methods, prototype->SaveToPLCopenXML(document));
  }
  Append(element, methods);
  CXMLElement addData = NewElement(document, L"addData");
  // With an empty parent the exclude setting comes back as an element for addData, where the
  // reader looks for it when its flag is false.
  Append(addData, WriteExcludeFromBuildPLCOpenXML(document, CXMLElement()));
  Append(element, addData);
  SetPLCOpenExportDocum(document, element);
  Append(data, element);
  return data;
}
