// Functions in PLCopen XML (TC6): the "pou" element with its return type
// and parameter sections, and the return type that methods share.

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "exchange/PLCopenUnitSupport.h"
#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"
#include "types/VarDims.h"

using namespace plcopenunit;

// Converts a function to a "pou" element and back, with the return type as the part that needs
// most care. For writing, the return type becomes a "derived", string or elementary element,
// wrapped in an "array" if the result has dimensions, and WriteUnit places it ahead of the
// variable sections. Reading reverses this into m_result, then sorts the variables into local,
// constant and parameter lists and finishes with the body. The name must be read before the return
// type, because the result variable takes over the function's name.
CXMLElement CPlcFunction::SaveReturnTypePLCopenXML(CXMLDocument& document) const {
  const CPlcType& type = m_result.GetType();
  const CString base = CPlcType::GetBaseTypeName(type.GetName().Get());
  CXMLElement form;
  CString upper = base;
  upper.MakeUpper();
  // A name that is no known type is taken as user-defined and written by reference, as "derived"
  // with its name.
  if (CPlcType::GetTypeFromName(base.GetString()) == TYVAR_UNDEF) {
    form = NewElement(document, L"derived");
    SetAttribute(form, L"name", base.GetString());
  } else if (upper == L"STRING" || upper == L"WSTRING") {
    // The schema spells the string types in lower case and carries their length as an attribute;
    // the other elementary types keep their name as the tag.
    CString lower = base;
    lower.MakeLower();
    form = NewElement(document, lower.GetString());
    SetAttribute(form, L"length", type.GetStrLenField().GetDimensionString().GetString());
  } else {
    form = NewElement(document, base.GetString());
  }
  const CVarDims& dims = m_result.GetDims();
  if (dims.GetNumDims() == 0) return form;
  // Every dimension in use, around the element type.
  CXMLElement array = NewElement(document, L"array");
  // Goes through all slots and skips unused ones instead of stopping at the count, so a gap would
  // not lose a later dimension. ARRAY[1..10] OF INT gives one "dimension" with lower 1 and upper
  // 10, then a "baseType" holding INT.
  for (int i = 0; i < CVarDims::MAX_DIMS; ++i) {
    const CVarDim& dim = dims[i];
    if (!dim.IsInUse()) continue;
    CXMLElement dimension = NewElement(document, L"dimension");
    SetAttribute(dimension, L"lower", dim.GetMinIndexString().GetString());
    SetAttribute(dimension, L"upper", dim.GetMaxIndexString().GetString());
    Append(array, dimension);
  }
  CXMLElement baseType = NewElement(document, L"baseType");
  Append(baseType, form);
  Append(array, baseType);
  return array;
}

void CPlcFunction::ReadReturnTypePLCopenXML(const CXMLElement& element, CPlcErrors* errors) {
  const CXMLElement form = element.selectSingleNode(L"plcopen:interface/plcopen:returnType/*[1]");
  // Without a return type m_result is left untouched, including its name, owner and class.
  if (form.empty()) return;
  const CString kind = form.GetNodeName();
  if (kind.IsEmpty()) return;
  // For an elementary type the element's own name is the type name; "derived" carries it in an
  // attribute instead.
  CString typeName = kind;
  if (kind == L"derived") {
    typeName = form.getAttribute(L"name");
  } else if (kind == L"array") {
    m_result.PLCopenXMLProcessArray(form, typeName, errors, this);
  }
  CPlcType& type = m_result.GetType();
  // Copied before SetType and put back afterwards, so a length set by the array step survives the
  // change of type.
  const CStringDim length = type.GetStrLenField();
  type.SetType(typeName.GetString());
  // An elementary name in the model's upper case ("string" is the schema's
  // spelling of STRING).
  const TYVAR code = type.GetType();
  // Names of user types keep their spelling, as do pointers and references; only elementary names
  // are raised, such as "string" to STRING.
  if (code != TYVAR_NONE && code != TYVAR_DERIVED && code != TYVAR_UNDEF && code != TYVAR_POINTER &&
      code != TYVAR_REFERENCE) {
    CString name = type.GetName().Get();
    name.MakeUpper();
    type.SetName(name.GetString());
  }
  type.SetStrLenField(length);
  const CString lengthText = form.getAttribute(L"length");
  // A length on the form itself wins over the restored one: "string" with length 20 ends as STRING
  // with 20. For an array the attribute belongs to the inner string element, so the text is empty
  // here and the restored length stays.
  if (!lengthText.IsEmpty()) type.AccessStrLenField().SetDimensionString(lengthText);
  m_result.SetName(GetName());
  m_result.SetOwner(this);
  m_result.SetClass(CLASSVAR_RESULT);
}

CXMLElement CPlcFunction::SaveToPLCopenXML(CXMLDocument& document) {
  return WriteUnit(
      *this, document, L"function",
      [&](const CXMLElement& interface) {
        CXMLElement returnType = NewElement(document, L"returnType");
        Append(returnType, SaveReturnTypePLCopenXML(document));
        Append(interface, returnType);
        // Variables and constants both go out as "localVars", told apart by the constant flag.
        // There is no retain section here, unlike for function blocks.
        AppendVarSections(*this, document, interface,
                          {{GetVarList(), L"localVars", false}, {GetConstList(), L"localVars", true},
                           {m_inputs, L"inputVars", false}, {m_inOuts, L"inOutVars", false},
                           {m_outputs, L"outputVars", false}, {m_externals, L"externalVars", false}});
      },
      [](const CXMLElement&) {});
}

bool CPlcFunction::CreateFromPLCopenXML(const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                                        CPlcModule* module, bool foreignProducer, const wchar_t* sourceName) {
  // Taken before anything is read, so that both the refused body and the handler below can detach
  // all messages of this function.
  const int before = MessageCount(errors);
  try {
    if (!ReadUnitName(*this, pou, L"pou", errors, sourceName)) return false;
    ReadExcludeFromBuildPLCOpenXML(pou, false);
    ReadReturnTypePLCopenXML(pou, errors);
    const CXMLElement documentation = pou.selectSingleNode(L"plcopen:interface/plcopen:documentation");
    if (!documentation.empty()) SetPLCOpenImportDocum(documentation);

    // Locals: every section but the four parameter sections.
    for (const CXMLElement& variable : pou.selectNodes(L"plcopen:interface/*/plcopen:variable")) {
      const CXMLElement section(variable.getParentNode());
      const CString name = section.GetNodeName();
      // The wildcard query also returns the parameter sections. They are skipped because
      // ReadParameterSections reads them below, and they would otherwise be added a second time as
      // locals.
      if (name == L"inputVars" || name == L"outputVars" || name == L"inOutVars" || name == L"externalVars") continue;
      const bool constant = IsFlagSet(section, L"constant");
      if (ReadVariable(variable, CLASSVAR_LOCAL, constant ? ATTVAR_CONSTANT : ATTVAR_NONE, errors, sourceName, this,
                       constant ? AccessConstList() : AccessVarList()) == nullptr)
        continue;
      // Retain is not kept for a function's locals, so a retain "localVars" section gives plain
      // variables and warning 17 for each. A constant "tempVars" section fills the constant list
      // and gives warning 7.
      WarnSection(section, errors, GetSourceRef());
    }
    ReadParameterSections(pou, errors, sourceName, this, GetSourceRef(),
                          {{L"inputVars", CLASSVAR_INPUT, &m_inputs},
                           {L"inOutVars", CLASSVAR_INOUT, &m_inOuts},
                           {L"outputVars", CLASSVAR_OUTPUT, &m_outputs},
                           {L"externalVars", CLASSVAR_EXTERNAL, &m_externals}});

    // A refused body makes the whole read fail, even though the variables are already in their
    // lists; the caller is expected to discard the function.
    return ReadUnitBodyAndSource(*this, pou, errors, symbols, module, foreignProducer, sourceName, before);
  } catch (...) {
    // The caller destroys the unit: its messages must not point at it.
    DetachMessages(errors, before);
    throw;
  }
}
