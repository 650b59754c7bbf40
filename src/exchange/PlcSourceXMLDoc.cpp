// The documentation form of units, operators, interfaces and global variable
// groups: the reduced XML that catalogues and help pages of a project or
// library are made from. It lists what a user of an object sees (interface
// variables, result types, visibility, titles, descriptions, icons, dates,
// locations) and leaves out bodies, local variables and declaration texts.
// The element writers are those of the native form; the documentation flag
// of the writer makes them translate texts, show dates as local time and
// skip hidden variables.

#include <string>
#include <unordered_set>

#include "build/PlcOperator.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcImage.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "exchange/PlcSource.h"
#include "exchange/PlcSourceXMLSupport.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

using plc_source_xml::IdleScope;
using plc_source_xml::kBodyTypes;

const char kSource[] = "PlcSource";

// Which source types each unit kind names in its "sourceCode".
enum class BodyKinds { Program, Function, FunctionBlock, Method };

bool NamesBodyType(BodyKinds kinds, TYSOURCE type) {
  if (type >= TYSOURCE_IL && type <= TYSOURCE_LD2) return true;
  switch (kinds) {
    case BodyKinds::Program: return false;
    case BodyKinds::Function: return type == TYSOURCE_EMBEDDED || type == TYSOURCE_BINARY;
    case BodyKinds::FunctionBlock:
      return type == TYSOURCE_EMBEDDED || type == TYSOURCE_BINARY || type == TYSOURCE_ABSTRACT;
    case BodyKinds::Method: return type == TYSOURCE_ABSTRACT;
  }
  return false;
}

// "sourceCode" with the body's type only; a type the unit kind does not
// name leaves it without attributes.
void WriteBodyType(const CPlcProgram& unit, BodyKinds kinds, CXMLElement& element) {
  CXMLElement sourceCode = element.appendChild(L"sourceCode");
  const TYSOURCE type = unit.GetSrcType();
  if (NamesBodyType(kinds, type)) sourceCode.setAttribute(L"type", kBodyTypes[type]);
}

// "returnValue": "VOID" for a void result, else the result type's name
// (which may be empty); "length" only when asked, for a STRING result.
void WriteReturnValue(const CPlcVar& result, bool withLength, CXMLElement& element) {
  CXMLElement returnValue = element.appendChild(L"returnValue");
  if (result.IsVoidResult()) {
    returnValue.SetText(L"VOID");
    return;
  }
  const CPlcType& type = result.GetType();
  returnValue.SetText(type.GetName().Get().GetString());
  if (withLength && type.GetType() == TYVAR_STRING)
    returnValue.setAttribute(L"length", type.GetStrLenField().GetDimensionString());
}

void WriteIcon(const CPlcImage* icon, CXMLElement& element) {
  if (icon != nullptr) element.setAttribute(L"icon", icon->GetName());
}

// "vars" with the unit's input, output and in-out sections, in this order.
template <typename Unit>
void WriteParameterSections(CPlcSource& source, const Unit& unit, CXMLDocument& document, CXMLElement& element) {
  CXMLElement vars = element.appendChild(L"vars");
  source.XMLSaveVars(SRCVAR_INPUT, &unit.GetInputVars(), ATTVAR_NONE, document, vars);
  source.XMLSaveVars(SRCVAR_OUTPUT, &unit.GetOutputVars(), ATTVAR_NONE, document, vars);
  source.XMLSaveVars(SRCVAR_INOUT, &unit.GetInOutVars(), ATTVAR_NONE, document, vars);
}

// The first object of type T that list holds under the key of name.
template <typename T>
T* FindOfKind(const CPlcObjList* list, const CPlcIdent& name) {
  if (list == nullptr) return nullptr;
  for (CPlcObject* object : list->FindByNameMultiple(name)) {
    if (auto* found = dynamic_cast<T*>(object)) return found;
  }
  return nullptr;
}

}  // namespace

void CPlcSource::XMLSaveProgramForDoc(CPlcProgram* unit, CXMLElement& element) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no program to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  WriteBodyType(*unit, BodyKinds::Program, element);
  XMLWriteVersion(unit, element);
  XMLWriteDates(unit, element);
  XMLWriteLocation(unit, element);
  XMLWriteExcludeFrombuild(unit, element);
}

void CPlcSource::XMLSaveOperatorForDoc(CPlcOperator* unit, CXMLDocument& document, CXMLElement& element) {
  (void)document;
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no operator to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  XMLWriteVersion(unit, element);
  XMLWriteLocation(unit, element);
  XMLWriteExcludeFrombuild(unit, element);
}

void CPlcSource::XMLSaveFunctionForDoc(CPlcFunction* unit, CXMLDocument& document, CXMLElement& element) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no function to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  // As in the native form, a function without a result type is void.
  if (unit->GetResultVar().GetType().GetName().Get().IsEmpty()) unit->SetVoid();
  WriteReturnValue(unit->GetResultVar(), true, element);
  WriteParameterSections(*this, *unit, document, element);
  WriteBodyType(*unit, BodyKinds::Function, element);
  XMLWriteVersion(unit, element);
  WriteIcon(unit->GetIcon(), element);
  XMLWriteDates(unit, element);
  XMLWriteLocation(unit, element);
  XMLWriteExcludeFrombuild(unit, element);
}

void CPlcSource::XMLSaveFunctionBlockForDoc(CPlcFunctionBlock* unit, CPlcObjList* prototypes,
                                            CXMLDocument& document, CXMLElement& element, bool hierarchy,
                                            CPlcObjList* bases, CPlcObjList* interfaces) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no function block to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  WriteParameterSections(*this, *unit, document, element);
  WriteBodyType(*unit, BodyKinds::FunctionBlock, element);

  CXMLElement methods;
  for (const CPlcObject* object : unit->GetMethods()) {
    const auto* method = dynamic_cast<const CPlcMethod*>(object);
    if (method == nullptr) continue;
    if (methods.empty()) methods = element.appendChild(L"methods");
    CXMLElement item = methods.appendChild(L"method");
    item.setAttribute(L"name", method->GetName().Get());
    // A method meets its prototype under its name's key.
    XMLSaveMethodForDoc(method, FindOfKind<CPlcMethodPrototype>(prototypes, method->GetName()), document, item);
  }

  if (hierarchy && interfaces != nullptr && !interfaces->IsEmpty()) {
    CXMLElement list = element.appendChild(L"interfaces");
    for (const CPlcIdent& name : unit->GetImplementedInterfaces()) {
      CPlcInterface* implemented = FindOfKind<CPlcInterface>(interfaces, name);
      if (implemented != nullptr) XMLWriteInterfaceHierarchy(true, implemented, list, interfaces);
    }
  }
  if (hierarchy && bases != nullptr && !bases->IsEmpty()) {
    CXMLElement list = element.appendChild(L"extendslist");
    bool first = true;
    for (const CPlcObject* base : *bases) {
      if (base == nullptr) continue;
      CXMLElement item = list.appendChild(L"extends");
      item.setAttribute(L"name", base->GetName().Get());
      if (!first) item.setAttribute(L"inherited", L"true");
      first = false;
    }
  }

  XMLWriteVersion(unit, element);
  WriteIcon(unit->GetIcon(), element);
  XMLWriteDates(unit, element);
  XMLWriteLocation(unit, element);
  XMLWriteExcludeFrombuild(unit, element);
}

void CPlcSource::XMLSaveMethodForDoc(const CPlcMethod* method, CPlcMethodPrototype* prototype,
                                     CXMLDocument& document, CXMLElement& element) {
  if (method == nullptr) {
    ProgramError(kSource, __LINE__, L"no method to write");
    return;
  }
  IdleScope busy(*this);
  // What the method does not say itself its prototype says for it.
  if (!XMLWriteTitle(method, element) && prototype != nullptr) XMLWriteTitle(prototype, element);
  if (!XMLWriteDescription(method, element) && prototype != nullptr) XMLWriteDescription(prototype, element);
  WriteParameterSections(*this, *method, document, element);
  WriteBodyType(*method, BodyKinds::Method, element);
  WriteReturnValue(method->GetResultVar(), false, element);
  element.setAttribute(L"visibility", method->GetVisibilityString());
  XMLWriteVersion(method, element);
  XMLWriteDates(method, element);
  XMLWriteLocation(method, element);
  XMLWriteExcludeFrombuild(method, element);
}

void CPlcSource::XMLSaveIntfForDoc(CPlcInterface* unit, CXMLDocument& document, CXMLElement& element,
                                   CPlcObjList* bases) {
  (void)document;
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no interface to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  CXMLElement prototypes = element.appendChild(L"methodPrototypes");
  for (const CPlcObject* object : unit->GetMethodPrototypes()) {
    const auto* prototype = dynamic_cast<const CPlcMethodPrototype*>(object);
    if (prototype == nullptr) continue;
    CXMLElement item = prototypes.appendChild(L"methodPrototype");
    item.setAttribute(L"name", prototype->GetName().Get());
    WriteReturnValue(prototype->GetResultVar(), false, item);
  }
  XMLWriteVersion(unit, element);
  XMLWriteLocation(unit, element);
  XMLWriteExcludeFrombuild(unit, element);
  // "I1\t[ I0 ]": the nearest base, then each further one in brackets.
  CString extends;
  if (bases != nullptr) {
    bool first = true;
    for (const CPlcObject* base : *bases) {
      if (base == nullptr) continue;
      if (first) {
        extends = base->GetName().Get();
      } else {
        extends += L"\t[ ";
        extends += base->GetName().Get();
        extends += L" ]";
      }
      first = false;
    }
  }
  if (!extends.IsEmpty()) element.setAttribute(L"extends", extends);
}

void CPlcSource::XMLSaveMethodProtForDoc(const CPlcMethodPrototype* prototype, CXMLDocument& document,
                                         CXMLElement& element) {
  if (prototype == nullptr) {
    ProgramError(kSource, __LINE__, L"no method prototype to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(prototype, element);
  XMLWriteDescription(prototype, element);
  WriteParameterSections(*this, *prototype, document, element);
  WriteReturnValue(prototype->GetResultVar(), false, element);
  XMLWriteVersion(prototype, element);
  XMLWriteExcludeFrombuild(prototype, element);
  XMLWriteLocation(prototype, element);
}

void CPlcSource::XMLSaveGlobalVarGroupForDoc(CPlcVarGroup* group, CXMLDocument& document, CXMLElement& parent) {
  if (group == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable group to write");
    return;
  }
  IdleScope busy(*this);
  CXMLElement element = parent.empty() ? document.appendChild(L"group") : parent.appendChild(L"group");
  element.setAttribute(L"name", group->GetName().Get());
  XMLWriteTitle(group, element);
  XMLWriteDescription(group, element);
  for (CPlcObject* member : *group->GetVarList()) {
    auto* var = dynamic_cast<CPlcVar*>(member);
    if (var == nullptr || var->GetName().Get().IsEmpty()) continue;
    if (m_bSerializeForDoc && var->IsHidden()) continue;
    XMLWriteVar(var, document, element);
  }
  XMLWriteVersion(group, element);
  WriteIcon(group->GetIcon(), element);
  XMLWriteLocation(group, element);
  XMLWriteExcludeFrombuild(group, element);
}

// The chain is written as nested elements, each base inside the interface
// that extends it. It ends at the first EXTENDS name the list does not hold, and before an
// interface already written on the chain, so that interfaces that extend
// each other in a circle are each written once.
void CPlcSource::XMLWriteInterfaceHierarchy(bool top, CPlcInterface* unit, CXMLElement& parent,
                                            CPlcObjList* list) {
  std::unordered_set<std::wstring> written;
  CXMLElement container = parent;
  bool topLevel = top;
  for (CPlcInterface* current = unit; current != nullptr;) {
    if (!written.insert(current->GetName().GetEncoding().str()).second) break;
    CXMLElement item = container.appendChild(topLevel ? L"interface" : L"baseinterface");
    item.setAttribute(L"name", current->GetName().Get());
    if (current->GetExtends().IsEmpty()) break;
    current = FindOfKind<CPlcInterface>(list, current->GetExtends());
    container = item;
    topLevel = false;
  }
}
