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

// Converts a function block to a "pou" element and back, adding inheritance and methods as vendor
// blocks because they have no place in the plain sections. The writer hands WriteUnit two
// callbacks, one for the variable sections and inheritance, one for the methods, and returns an
// empty element if the body is not textual. The reader fills the same lists from the XML: name
// first, then variables, inheritance and methods, and the body last. It marks the message count at
// the start, so that a failed read can cut the messages loose from the block.
CXMLElement CPlcFunctionBlock::SaveToPLCopenXML(CXMLDocument& document) {
  return WriteUnit(
      *this, document, L"functionBlock",
      [&](const CXMLElement& interface) {
        AppendLocalSections(*this, document, interface);
        AppendVarSections(*this, document, interface,
                          {{m_inputs, L"inputVars", false}, {m_outputs, L"outputVars", false},
                           {m_inOuts, L"inOutVars", false}, {m_externals, L"externalVars", false}});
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
        // Appended even when there is no inheritance to record; WriteUnit puts the documentation
        // after it.
        Append(interface, addData);
      },
      [&](const CXMLElement& addData) {
        for (CPlcObject* object : m_methods) {
          CPlcMethod* method = CPlcObject::GetAsMethod(object);
          if (method == nullptr) continue;
          const CXMLElement element = method->SaveToPLCopenXML(document);
          // A method that yields no element is left out before its vendor block is made, so no
          // empty block is written.
          if (element.empty()) continue;
          CXMLElement block = NewVendorBlock(document, PLCOPEN_DATA_METHOD);
          Append(block, element);
          Append(addData, block);
        }
      });
}

bool CPlcFunctionBlock::CreateFromPLCopenXML(const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                                             CPlcModule* module, bool foreignProducer, const wchar_t* sourceName) {
  const int before = MessageCount(errors);
  try {
    // No detaching is needed on this exit, because the name error does not use the block's own
    // reference.
    if (!ReadUnitName(*this, pou, L"pou", errors, sourceName)) return false;
    ReadExcludeFromBuildPLCOpenXML(pou, false);

    for (const CXMLElement& variable :
         pou.selectNodes(L"plcopen:interface/plcopen:localVars/plcopen:variable"
                         L"|plcopen:interface/plcopen:globalVars/plcopen:variable"
                         L"|plcopen:interface/plcopen:tempVars/plcopen:variable")) {
      const CXMLElement section(variable.getParentNode());
      const bool constant = IsFlagSet(section, L"constant");
      // The locals of a retain section keep RETAIN: the export writes them so.
      const bool retained = !constant && IsRetainLocals(section);
      const ATTVAR attribute = constant ? ATTVAR_CONSTANT : retained ? ATTVAR_RETAIN : ATTVAR_NONE;
      if (ReadVariable(variable, CLASSVAR_LOCAL, attribute, errors, sourceName, this,
                       constant ? AccessConstList() : AccessVarList()) == nullptr)
        continue;
      // A retained local would otherwise draw warning 17, although its RETAIN has been kept.
      if (!retained) WarnSection(section, errors, GetSourceRef());
    }
    const CXMLElement documentation = pou.selectSingleNode(L"plcopen:interface/plcopen:documentation");
    if (!documentation.empty()) SetPLCOpenImportDocum(documentation);
    ReadParameterSections(pou, errors, sourceName, this, GetSourceRef(),
                          {{L"inputVars", CLASSVAR_INPUT, &m_inputs},
                           {L"outputVars", CLASSVAR_OUTPUT, &m_outputs},
                           {L"inOutVars", CLASSVAR_INOUT, &m_inOuts},
                           {L"externalVars", CLASSVAR_EXTERNAL, &m_externals}});

    const CXMLElement inheritance = pou.selectSingleNode(
        VendorBlockQuery(L"plcopen:interface/plcopen:addData", PLCOPEN_DATA_POUINHERITANCE, L"/plcopen:Inheritance")
            .GetString());
    // Without the vendor block, the base and the interface list stay as they were. With it, the
    // interfaces are replaced rather than added to, while a missing "Extends" leaves the base
    // unchanged.
    if (!inheritance.empty()) {
      const CXMLElement extends = inheritance.selectSingleNode(L"plcopen:Extends");
      if (!extends.empty()) SetExtends(CPlcIdent(extends.GetText()));
      m_interfaces.clear();
      for (const CXMLElement& implements : inheritance.selectNodes(L"plcopen:Implements"))
        m_interfaces.emplace_back(implements.GetText());
    }

    for (const CXMLElement& block :
         pou.selectNodes(VendorBlockQuery(L"plcopen:addData", PLCOPEN_DATA_METHOD, L"").GetString())) {
      for (const CXMLElement& element : block.selectNodes(L"plcopen:Method")) {
        // A mark of its own for each method: if the block refuses one, only that method's messages
        // are detached. With first at 5 and seven messages in all, 5 and 6 are cleared and those
        // about the variables keep their objects.
        const int first = MessageCount(errors);
        auto method = std::make_unique<CPlcMethod>(this);
        method->CreateFromPLCopenXML(element, errors, symbols, module, foreignProducer, sourceName);
        if (AddMethod(method.get())) {
          // The block has accepted the method, so the local pointer must let go of it. A refused
          // method is deleted at the end of this loop pass, after its messages were detached.
          method.release();
        } else {
          DetachMessages(errors, first);
        }
      }
    }

    if (!ReadUnitBodyAndSource(*this, pou, errors, symbols, module, foreignProducer, sourceName, before)) return false;
    // Must follow the body step, which sets the source type to the body's language and would
    // overwrite the abstract mark. An abstract block therefore still needs a body in ST, IL or LD
    // to be read.
    if (IsAbstractPou(pou, true)) SetSourceType(TYSOURCE_ABSTRACT);
    return true;
  } catch (...) {
    // The caller destroys the unit: its messages must not point at it.
    DetachMessages(errors, before);
    throw;
  }
}
