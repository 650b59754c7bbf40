// The reader of the interface element of the native project XML.

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "platform/XMLDocument.h"

bool CPlcInterface::CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors) {
  // Nothing of the interface is changed before this check passes. The module is dereferenced at
  // the end without a further test, so the check has to stay first.
  if (!unitxml::CheckModule(module, element, L"Interface", errors, "PlcProgram", __LINE__)) return false;
  // Applied before the prototypes of this element are read.
  if (element.HasAttribute(L"ro")) SetReadOnly(unitxml::Flag(element.getAttribute(L"ro")));
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  unitxml::ReadVersion(element, *this);
  unitxml::ReadHidden(element, *this);
  unitxml::ReadTitleAndDescription(element, *this);
  SetExtends(CPlcIdent(element.getAttribute(L"extends")));

  for (const CXMLElement& item : element.selectNodes(L"methodPrototypes/methodPrototype")) {
    // The pointer keeps hold of the prototype until the list has accepted it. If
    // AddMethodPrototype returns false, there is no release and the prototype is destroyed at the
    // end of this pass.
    auto prototype = std::make_unique<CPlcMethodPrototype>(this);
    prototype->CreateFromXMLNode(item, module, errors);
    if (AddMethodPrototype(prototype.get())) prototype.release();
  }
  unitxml::ReadExcludeFromBuild(element, *this);
  AccessSourceRef().SetSourceName(module->GetName());
  return true;
}
