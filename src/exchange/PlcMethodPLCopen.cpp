// Methods and method prototypes in PLCopen XML (TC6): the vendor "Method"
// element of a function block's method block or of an interface, with the
// return type, the variable sections and, for methods, the body.

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcMethod.h"
#include "exchange/PLCopenUnitSupport.h"
#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

using namespace plcopenunit;

namespace {

// Reads and writes methods and their prototypes, which share the start of the element but differ
// in what they keep. A method sorts its variables by section into separate lists and also carries
// a body, while a prototype turns every declared variable it keeps into an input and has no body.
// Reading fills an object that already exists and reports each change of section as a warning.
// Writing returns an unattached element for the caller to append.
constexpr int kWarnLocalFromOtherSection = 6;
constexpr int kWarnConstantFromOtherSection = 7;
constexpr int kWarnPrototypeInput = 29;
constexpr int kWarnPrototypeConstantInput = 30;

// These names must match the sections that the method reader queries one by one. A parameter
// section missing here would be read twice, first as locals and then as parameters; a name added
// here without a query of its own would lose its variables. The comparison is case-sensitive.
bool IsParameterSection(const CString& name) {
  return name == L"inputVars" || name == L"outputVars" || name == L"inOutVars" || name == L"externalVars";
}

// The "Method" element's start: name, "interface" with the return type.
CXMLElement NewMethodElement(const CPlcMethod& method, CXMLDocument& document, CXMLElement& interface,
                             const CXMLElement& returnTypeForm) {
  CXMLElement element = NewElement(document, L"Method");
  SetAttribute(element, L"name", method.GetName().GetString());
  // The caller's handle receives the interface element, which is not yet attached to the method:
  // the caller adds the variables and appends it, and so decides its place among the children.
  interface = NewElement(document, L"interface");
  CXMLElement returnType = NewElement(document, L"returnType");
  Append(returnType, returnTypeForm);
  Append(interface, returnType);
  return element;
}

}  // namespace

// Locals are read first, then inputs, then the other parameters, and the body last. With errors
// null the variables are still read and only the warnings here fall away.
void CPlcMethod::CreateFromPLCopenXML(const CXMLElement& method, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                                      CPlcModule* module, bool foreignProducer, const wchar_t* sourceName) {
  SetName(method.getAttribute(L"name").GetString());
  ReadExcludeFromBuildPLCOpenXML(method, false);
  ReadReturnTypePLCopenXML(method, errors);
  const CXMLElement documentation = method.selectSingleNode(L"plcopen:interface/plcopen:documentation");
  if (!documentation.empty()) SetPLCOpenImportDocum(documentation);

  // Local sections: every section but the four parameter sections.
  for (const CXMLElement& variable : method.selectNodes(L"plcopen:interface/*/plcopen:variable")) {
    const CXMLElement section(variable.getParentNode());
    const CString sectionName = section.GetNodeName();
    if (IsParameterSection(sectionName)) continue;
    const bool constant = IsFlagSet(section, L"constant");
    // The section's constant flag picks both the attribute and the list. A variable from a
    // constant tempVars section goes to the constant list with warning 7, one from a plain
    // tempVars section to the local list with warning 6, and one from localVars gets no warning
    // either way.
    CPlcVar* var = ReadVariable(variable, CLASSVAR_LOCAL, constant ? ATTVAR_CONSTANT : ATTVAR_NONE, errors, sourceName,
                                this, constant ? AccessConstList() : AccessVarList());
    if (var == nullptr || sectionName == L"localVars" || errors == nullptr) continue;
    errors->AddWarning(constant ? kWarnConstantFromOtherSection : kWarnLocalFromOtherSection, kLetter,
                       &GetSourceRef(), var->GetName().GetString());
  }

  // Inputs keep no section flag and need no word about it.
  for (const CXMLElement& variable : method.selectNodes(L"plcopen:interface/plcopen:inputVars/plcopen:variable"))
    ReadVariable(variable, CLASSVAR_INPUT, ATTVAR_NONE, errors, sourceName, this, AccessInputVars());

  struct Section {
    const wchar_t* query;
    CLASSVAR cls;
    CPlcObjList& list;
  };
  // The entries hold references to this method's own lists, so the table is built anew on each
  // call and must not outlive it.
  const Section sections[] = {
      {L"plcopen:interface/plcopen:inOutVars/plcopen:variable", CLASSVAR_INOUT, AccessInOutVars()},
      {L"plcopen:interface/plcopen:outputVars/plcopen:variable", CLASSVAR_OUTPUT, AccessOutputVars()},
      {L"plcopen:interface/plcopen:externalVars/plcopen:variable", CLASSVAR_EXTERNAL, AccessExternalVars()},
  };
  for (const Section& section : sections) {
    for (const CXMLElement& variable : method.selectNodes(section.query)) {
      CPlcVar* var = ReadVariable(variable, section.cls, ATTVAR_NONE, errors, sourceName, this, section.list);
      if (var == nullptr || errors == nullptr) continue;
      const CXMLElement parent(variable.getParentNode());
      // The variables were read without attributes, so a constant or retain flag on their section
      // is not kept in them; the warning is the only trace of it. Zero means there is nothing to
      // report.
      const int warning =
          SectionWarning(parent.GetNodeName(), IsFlagSet(parent, L"constant"), IsFlagSet(parent, L"retain"));
      if (warning != 0)
        errors->AddWarning(warning, kLetter, &var->GetSourceRef(), parent.GetNodeName().GetString());
    }
  }

  // The body: every language keeps the method; ladder bodies become LD2 as
  // those of units do, and what is not imported is said.
  const CXMLElement language = method.selectSingleNode(L"plcopen:body/*[1]");
  // Without a language element the source type stays as it was, unless the abstract check below
  // sets it.
  if (!language.empty()) {
    const CString name = language.GetNodeName();
    if (name == L"LD") SetSourceType(TYSOURCE_LD2);
    else SetSourceType(name);
    if (name == L"ST" || name == L"IL" || name == L"LD") {
      CreatePouCodeFromPLCopenXML(language, errors, symbols, module, foreignProducer);
    } else if (errors) {
      errors->AddWarning(kWarnNotCarriedOver, kLetter, &GetSourceRef(), GetName().GetString(), name.GetString());
    }
  }
  // This has to follow the body, whose language would otherwise overwrite the abstract source
  // type.
  if (IsAbstractPou(method, false)) SetSourceType(TYSOURCE_ABSTRACT);
  AccessSourceRef().SetSourceName(sourceName ? sourceName : L"");
}

CXMLElement CPlcMethod::SaveToPLCopenXML(CXMLDocument& document) {
  CXMLElement interface;
  CXMLElement element = NewMethodElement(*this, document, interface, SaveReturnTypePLCopenXML(document));
  // Two localVars sections are listed, and the flag marks the constant one. On reading, that flag
  // leads the variables back to the right list, and the shared section name keeps them free of
  // warnings.
  AppendVarSections(*this, document, interface,
                    {{GetVarList(), L"localVars", false}, {GetConstList(), L"localVars", true},
                     {GetInputVars(), L"inputVars", false}, {GetInOutVars(), L"inOutVars", false},
                     {GetOutputVars(), L"outputVars", false}, {GetExternalVars(), L"externalVars", false}});
  Append(interface, NewElement(document, L"addData"));
  SetPLCOpenExportDocum(document, interface);

  // Bodies in other languages are not written: "body" stays empty.
  CXMLElement body = NewElement(document, L"body");
  const CXMLElement code = SetTextualCodePLCopenXML(document);
  if (!code.empty()) Append(body, code);
  Append(element, interface);
  Append(element, body);
  CXMLElement addData = NewElement(document, L"addData");
  AppendDeclarationAndExclude(*this, document, addData);
  Append(element, addData);
  return element;
}

void CPlcMethodPrototype::CreateFromPLCopenXML(const CXMLElement& method, CPlcErrors* errors,
                                               const wchar_t* sourceName) {
  SetName(method.getAttribute(L"name").GetString());
  ReadExcludeFromBuildPLCOpenXML(method, false);
  ReadReturnTypePLCopenXML(method, errors);
  const CXMLElement documentation = method.selectSingleNode(L"plcopen:interface/plcopen:documentation");
  if (!documentation.empty()) SetPLCOpenImportDocum(documentation);

  // A prototype declares inputs only; the messages name the interface.
  const CPlcObject* owner = GetOwner();
  // A prototype may be refused and deleted after reading while its interface lives on, so the
  // warnings point at the interface. Only a prototype without an owner is named itself.
  const CSourceRef& ref = owner ? owner->GetSourceRef() : GetSourceRef();
  for (const CXMLElement& variable : method.selectNodes(L"plcopen:interface/*/plcopen:variable")) {
    const CXMLElement section(variable.getParentNode());
    // One pass takes all sections in document order into the input list. A variable from
    // outputVars thus becomes an input with warning 29, or 30 if its section is constant.
    CPlcVar* var = ReadVariable(variable, CLASSVAR_INPUT, ATTVAR_NONE, errors, sourceName, this, AccessInputVars());
    if (var == nullptr || errors == nullptr || section.GetNodeName() == L"inputVars") continue;
    errors->AddWarning(IsFlagSet(section, L"constant") ? kWarnPrototypeConstantInput : kWarnPrototypeInput, kLetter,
                       &ref, var->GetName().GetString());
  }
  AccessSourceRef().SetSourceName(sourceName ? sourceName : L"");
}

CXMLElement CPlcMethodPrototype::SaveToPLCopenXML(CXMLDocument& document) {
  CXMLElement interface;
  CXMLElement element = NewMethodElement(*this, document, interface, SaveReturnTypePLCopenXML(document));
  if (!GetInputVars().IsEmpty())
    Append(interface, SaveVarsToPLCOpenXML(GetInputVars(), L"inputVars", false, false, document));
  Append(element, interface);
  // The handle still refers to the element just appended, so what is added to it now ends up in
  // the method as well.
  Append(interface, NewElement(document, L"addData"));
  SetPLCOpenExportDocum(document, interface);
  CXMLElement addData = NewElement(document, L"addData");
  AppendDeclarationAndExclude(*this, document, addData);
  Append(element, addData);
  return element;
}
