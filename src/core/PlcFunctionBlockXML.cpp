// The reader of the function block element of the native project XML, with
// its implemented interfaces and its methods.

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

// Fills the block from its XML element: header attributes first, then one variable list per class,
// the interfaces, the methods, and last the body, declaration and images. It returns false only
// when the module check fails, before this block is changed; what later steps report through
// errors does not alter the result. Each method is constructed with this block and reads itself
// from its own element against the same module.
bool CPlcFunctionBlock::CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module,
                                          CPlcErrors* errors) {
  if (!unitxml::CheckModule(module, element, L"Function block", errors, kErrorSource, __LINE__)) return false;
  // Before any variable or method exists: the flag reaches none of them.
  if (element.HasAttribute(L"ro")) SetReadOnly(unitxml::Flag(element.getAttribute(L"ro")));
  unitxml::ReadTitleAndDescription(element, *this);
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  unitxml::ReadVersion(element, *this);
  unitxml::ReadHidden(element, *this);
  SetExtends(CPlcIdent(element.getAttribute(L"extends")));

  unitxml::ReadVariables(element, L"vars/localVars/var", CLASSVAR_LOCAL, ATTVAR_NONE, this, module, AccessVarList());
  // The two alternatives of the path take inputs directly under inputVars and inputs one group
  // deep; a group nested in another group matches neither.
  unitxml::ReadVariables(element, L"vars/inputVars/var|vars/inputVars/group/var", CLASSVAR_INPUT, ATTVAR_NONE, this,
                         module, m_inputs);
  unitxml::ReadVariables(element, L"vars/localConsts/const", CLASSVAR_LOCAL, ATTVAR_CONSTANT, this, module,
                         AccessConstList());
  unitxml::ReadVariables(element, L"vars/outputVars/var|vars/outputVars/group/var", CLASSVAR_OUTPUT, ATTVAR_NONE,
                         this, module, m_outputs);
  unitxml::ReadVariables(element, L"vars/inoutVars/var|vars/inoutVars/group/var", CLASSVAR_INOUT, ATTVAR_NONE, this,
                         module, m_inOuts);
  unitxml::ReadVariables(element, L"vars/externalVars/var|vars/externalVars/group/var", CLASSVAR_EXTERNAL,
                         ATTVAR_NONE, this, module, m_externals);

  // The element lists every interface the block implements.
  m_interfaces.clear();
  const CXMLElement interfaces = element.selectSingleNode(L"interfaces");
  // Without this element the list stays empty, because it was cleared beforehand whatever the
  // element holds.
  if (!interfaces.empty()) {
    for (const CXMLElement& item : interfaces.selectNodes(L"interface"))
      m_interfaces.push_back(CPlcIdent(item.getAttribute(L"name")));
  }
  const CXMLElement methods = element.selectSingleNode(L"methods");
  if (!methods.empty()) {
    for (const CXMLElement& item : methods.selectNodes(L"method")) {
      auto method = std::make_unique<CPlcMethod>(this);
      method->CreateFromXMLNode(item, module, errors);
      // AddMethod gets a bare pointer, and the block takes ownership only when it returns true.
      // Without the release the listed method would be deleted at the end of the pass; a refused
      // one is deleted there, and the loop goes on with the next.
      if (AddMethod(method.get())) method.release();
    }
  }

  // Read even without a "sourceCode" element: the missing element gives
  // empty values.
  unitxml::ReadSourceCode(element.selectSingleNode(L"sourceCode"), *this, unitxml::BODY_RULE_FUNCTION_BLOCK);
  AccessIECDeclaration().CreateFromXMLNode(element);
  unitxml::ReadDates(element, *this);
  SetInstanceEditFunc(element.getAttribute(L"instanceEditFunc"));
  LoadImages(element, errors);
  unitxml::ReadExcludeFromBuild(element, *this);
  AccessSourceRef().SetSourceName(module->GetName());
  return true;
}
