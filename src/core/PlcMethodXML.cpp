// The readers of the method and method prototype elements of the native
// project XML.

#include "core/PlcErrors.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

// Fills the method in one pass: attributes first, then the result, the variable lists, the body
// and the declaration. A false return comes only from the module check, before anything has been
// stored; problems found later do not change the result.
bool CPlcMethod::CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors) {
  if (!unitxml::CheckModule(module, element, L"Method", errors, kErrorSource, __LINE__)) return false;
  // Without the attribute the present state is kept. The variables are added further down, so this
  // call does not reach them.
  if (element.HasAttribute(L"ro")) SetReadOnly(unitxml::Flag(element.getAttribute(L"ro")));
  unitxml::ReadTitleAndDescription(element, *this);
  unitxml::ReadVersion(element, *this);
  unitxml::ReadHidden(element, *this);
  // Exact words; anything else, a missing attribute included, is private.
  SetVisibility(element.getAttribute(L"visibility"));
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  ReadResultFromXML(element);

  // Externals are not read for a method, and parameters in groups are not.
  unitxml::ReadVariables(element, L"vars/localVars/var|vars/localVars/group/var", CLASSVAR_LOCAL, ATTVAR_NONE, this,
                         module, AccessVarList());
  // Constants are local variables too; the attribute and the separate list set them apart.
  unitxml::ReadVariables(element, L"vars/localConsts/const", CLASSVAR_LOCAL, ATTVAR_CONSTANT, this, module,
                         AccessConstList());
  // For each parameter list the class comes from the path and not from the variable element: a var
  // under vars/inputVars is read as CLASSVAR_INPUT and goes to the input list. Path, class and
  // target list must therefore be changed together.
  unitxml::ReadVariables(element, L"vars/inoutVars/var", CLASSVAR_INOUT, ATTVAR_NONE, this, module,
                         AccessInOutVars());
  unitxml::ReadVariables(element, L"vars/inputVars/var", CLASSVAR_INPUT, ATTVAR_NONE, this, module,
                         AccessInputVars());
  unitxml::ReadVariables(element, L"vars/outputVars/var", CLASSVAR_OUTPUT, ATTVAR_NONE, this, module,
                         AccessOutputVars());

  // The method rule is passed along because the unit reader is shared by several kinds of unit.
  unitxml::ReadSourceCode(element.selectSingleNode(L"sourceCode"), *this, unitxml::BODY_RULE_METHOD);
  AccessIECDeclaration().CreateFromXMLNode(element);
  unitxml::ReadDates(element, *this);
  LoadImages(element, errors);
  unitxml::ReadExcludeFromBuild(element, *this);
  AccessSourceRef().SetSourceName(module->GetName());
  return true;
}

// Reads less than the method reader: no visibility, local variables, body or dates. A newly built
// prototype therefore keeps the public visibility given by the method constructor.
bool CPlcMethodPrototype::CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module,
                                            CPlcErrors* errors) {
  // Must come before the other steps, as the module's name is used at the end without another
  // test.
  if (!unitxml::CheckModule(module, element, L"Method prototype", errors, kErrorSource, __LINE__)) return false;
  if (element.HasAttribute(L"ro")) SetReadOnly(unitxml::Flag(element.getAttribute(L"ro")));
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  unitxml::ReadTitleAndDescription(element, *this);
  unitxml::ReadVersion(element, *this);
  unitxml::ReadHidden(element, *this);
  ReadResultFromXML(element);

  // A prototype holds parameters only.
  unitxml::ReadVariables(element, L"vars/inoutVars/var", CLASSVAR_INOUT, ATTVAR_NONE, this, module,
                         AccessInOutVars());
  // The order within this list matters later, since signatures are compared position by position.
  unitxml::ReadVariables(element, L"vars/inputVars/var", CLASSVAR_INPUT, ATTVAR_NONE, this, module,
                         AccessInputVars());
  unitxml::ReadVariables(element, L"vars/outputVars/var", CLASSVAR_OUTPUT, ATTVAR_NONE, this, module,
                         AccessOutputVars());

  AccessIECDeclaration().CreateFromXMLNode(element);
  LoadImages(element, errors);
  AccessSourceRef().SetSourceName(module->GetName());
  return true;
}
