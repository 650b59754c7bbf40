// Function blocks in PLCopen XML (TC6): the "pou" element with its
// parameter sections, the vendor inheritance block (EXTENDS, IMPLEMENTS) and
// one vendor method block per method.

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "exchange/PLCopenUnitSupport.h"
#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

using namespace plcopenunit;

CXMLElement CPlcFunctionBlock::SaveToPLCopenXML(CXMLDocument& document) {
  return WriteUnit(
      *this, document, L"functionBlock",
      [&](const CXMLElement& interface) {
        struct Section {
          const CPlcObjList& list;
          const wchar_t* name;
          bool constant;
        };
        const Section sections[] = {
            {GetVarList(), L"localVars", false}, {GetConstList(), L"localVars", true},
            {m_inputs, L"inputVars", false},     {m_outputs, L"outputVars", false},
            {m_inOuts, L"inOutVars", false},     {m_externals, L"externalVars", false},
        };
        for (const Section& section : sections) {
          if (!section.list.IsEmpty())
            Append(interface, SaveVarsToPLCOpenXML(section.list, section.name, section.constant, false, document));
        }
        CXMLElement addData = NewElement(document, L"addData");
        if (!m_interfaces.empty() || !m_extends.IsEmpty()) {
          CXMLElement block = NewVendorBlock(document, PLCOPEN_DATA_POUINHERITANCE);
          CXMLElement inheritance = NewElement(document, L"Inheritance");
          if (!m_extends.IsEmpty())
            Append(inheritance, CreateXMLElementNode(L"Extends", document, PLCOPEN_TC6_0201_NAMESPACE,
                                                     m_extends.GetString()));
          for (const CPlcIdent& name : m_interfaces)
            Append(inheritance,
                   CreateXMLElementNode(L"Implements", document, PLCOPEN_TC6_0201_NAMESPACE, name.GetString()));
          Append(block, inheritance);
          Append(addData, block);
        }
        Append(interface, addData);
      },
      [&](const CXMLElement& addData) {
        for (CPlcObject* object : m_methods) {
          CPlcMethod* method = CPlcObject::GetAsMethod(object);
          if (method == nullptr) continue;
          const CXMLElement element = method->SaveToPLCopenXML(document);
          if (element.empty()) continue;
          CXMLElement block = NewVendorBlock(document, PLCOPEN_DATA_METHOD);
          Append(block, element);
          Append(addData, block);
        }
      });
}
