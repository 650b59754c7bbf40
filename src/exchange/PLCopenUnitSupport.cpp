/*
 * Builds and reads the parts that PLCopen units have in common, on top of the XML helpers. When
 * writing, WriteUnit drives the work: it gets the textual body, lets two callbacks fill the
 * interface and the vendor data, and joins the pieces into one "pou". When reading, a unit reader
 * takes MessageCount first, then reads name, variables and body through the steps here. That count
 * is the mark handed to DetachMessages whenever an object that messages may point at is about to
 * go away.
 */
#include "exchange/PLCopenUnitSupport.h"

#include <iterator>
#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcProgram.h"
#include "exchange/XMLHelpers.h"

namespace plcopenunit {

CXMLElement NewElement(CXMLDocument& document, const wchar_t* name) {
  return CreateXMLElementNode(name, document, PLCOPEN_TC6_0201_NAMESPACE);
}

void SetAttribute(const CXMLElement& element, const wchar_t* name, const wchar_t* value) {
  CreateXMLAttributeNode(name, PLCOPEN_TC6_0201_NAMESPACE, element, value);
}

void Append(const CXMLElement& parent, const CXMLElement& child) {
  // appendChild is called on a non-const element, hence the copy. This relies on the copy being a
  // handle to the same node, so that the child lands in parent.
  CXMLElement target = parent;
  target.appendChild(static_cast<const CXMLNode&>(child));
}

CString VendorDataName(const wchar_t* dataName) { return CString(PLCOPEN_VENDOR_DATA_BASE) + dataName; }

CXMLElement NewVendorBlock(CXMLDocument& document, const wchar_t* dataName) {
  CXMLElement data = NewElement(document, L"data");
  SetAttribute(data, L"name", VendorDataName(dataName).GetString());
  SetAttribute(data, L"handleUnknown", L"implementation");
  return data;
}

CString VendorBlockQuery(const wchar_t* path, const wchar_t* dataName, const wchar_t* rest) {
  // The names are our own constants, never text of the file.
  CString query;
  // The name goes between single quotes unescaped, so it must hold no quote itself. A null rest
  // adds nothing to the query.
  query.Format(L"%s/plcopen:data[@name = '%s']%s", path, VendorDataName(dataName).GetString(), rest ? rest : L"");
  return query;
}

bool IsFlagSet(const CXMLElement& section, const wchar_t* attribute) {
  // An absent attribute reads as the empty text, which is not true.
  return IsTrueText(section.getAttribute(attribute).GetString());
}

bool IsRetainLocals(const CXMLElement& section) {
  return section.GetNodeName() == L"localVars" && IsFlagSet(section, L"retain");
}

int SectionWarning(const CString& section, bool constant, bool retain) {
  struct Row {
    const wchar_t* section;
    int both, constantOnly, retainOnly, neither;
  };
  // Rows are matched by exact node name, and a name without a row gives 0. For example,
  // "inputVars" with only constant gives 8 and with both flags 13. "localVars" with only constant
  // gives 0, because constant locals are supported, while "globalVars" and "tempVars" warn even
  // without a flag (6).
  static const Row kRows[] = {
      {L"localVars", 12, 0, 17, 0},     {L"globalVars", 12, 7, 17, 6},   {L"tempVars", 12, 7, 17, 6},
      {L"inputVars", 13, 8, 18, 0},     {L"outputVars", 14, 9, 19, 0},   {L"inOutVars", 15, 10, 20, 0},
      {L"externalVars", 16, 11, 21, 0},
  };
  for (const Row& row : kRows) {
    if (section != row.section) continue;
    // Both flags must be tested first, or a constant retain section would get the constantOnly
    // number.
    if (constant && retain) return row.both;
    if (constant) return row.constantOnly;
    if (retain) return row.retainOnly;
    return row.neither;
  }
  return 0;
}

CPlcVar* ReadVariable(const CXMLElement& variable, CLASSVAR cls, ATTVAR attribute, CPlcErrors* errors,
                      const wchar_t* sourceName, CPlcObject* owner, CPlcObjList& list) {
  // Marks where this variable's own messages start, so that a failure here leaves earlier messages
  // attached to their objects.
  const int before = MessageCount(errors);
  auto var = std::make_unique<CPlcVar>();
  // The attribute is set before the element is read, so the reading step already sees it.
  if (attribute != ATTVAR_NONE) var->SetAttr(attribute);
  try {
    var->CreateFromPLCopenXML(variable, cls, errors, sourceName, owner);
  } catch (...) {
    // var is destroyed when the exception leaves this function, so its messages are detached while
    // it still exists.
    DetachMessages(errors, before);
    throw;
  }
  if (!list.AddTail(var.get())) {
    DetachMessages(errors, before);
    return nullptr;
  }
  // Ownership is given up only after the list has accepted the pointer; until then every exit
  // deletes the variable.
  return var.release();
}

void WarnSection(const CXMLElement& section, CPlcErrors* errors, const CSourceRef& ref) {
  if (errors == nullptr) return;
  const CString name = section.GetNodeName();
  const int warning = SectionWarning(name, IsFlagSet(section, L"constant"), IsFlagSet(section, L"retain"));
  if (warning != 0) errors->AddWarning(warning, kLetter, &ref, name.GetString());
}

void ReadParameterSections(const CXMLElement& pou, CPlcErrors* errors, const wchar_t* sourceName, CPlcObject* owner,
                           const CSourceRef& ref, std::initializer_list<ParameterSection> sections) {
  for (const ParameterSection& section : sections) {
    CString query;
    query.Format(L"plcopen:interface/plcopen:%s/plcopen:variable", section.name);
    // The warning of a section is the same for each of its variables: worked out once.
    CXMLNode warned;
    CString sectionName;
    int warning = 0;
    for (const CXMLElement& variable : pou.selectNodes(query.GetString())) {
      // A refused variable gets no section warning, and the loop goes on with the next one.
      if (ReadVariable(variable, section.cls, ATTVAR_NONE, errors, sourceName, owner, *section.list) == nullptr)
        continue;
      if (errors == nullptr) continue;
      const CXMLElement parent(variable.getParentNode());
      // The query can return variables of several sections with the same name, so the cached
      // warning is renewed when the parent changes. With a plain "inputVars" followed by a retain
      // one, the value goes from 0 to 18. The warning is still added once per variable, not once
      // per section.
      if (warned.empty() || parent != warned) {
        warned = parent;
        sectionName = parent.GetNodeName();
        warning = SectionWarning(sectionName, IsFlagSet(parent, L"constant"), IsFlagSet(parent, L"retain"));
      }
      if (warning != 0) errors->AddWarning(warning, kLetter, &ref, sectionName.GetString());
    }
  }
}

int MessageCount(const CPlcErrors* errors) { return errors ? errors->size() : 0; }

void DetachMessages(CPlcErrors* errors, int from) {
  // A mark at or past the end means nothing was added since it was taken. With from 3 and five
  // messages, the records 3 and 4 are cleared.
  if (errors == nullptr || from >= errors->size()) return;
  auto it = errors->begin();
  std::advance(it, from);
  // The records belong to the collection, which hands out read access only;
  // the object pointer is the one field a message keeps after formatting.
  for (; it != errors->end(); ++it) const_cast<PLCERRREC&>(*it).srcRef.m_pObject = nullptr;
}

CString FirstChildText(const CXMLElement& element) {
  for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
    const XMLNodeType type = node.nodeType();
    if (type == XMLNODE_COMMENT || type == XMLNODE_PROCESSING_INSTRUCTION) continue;
    // The first other node decides, even when its text is empty; later siblings are not looked at.
    return node.GetText();
  }
  return CString();
}

bool ReadUnitName(CPlcProgram& unit, const CXMLElement& element, const wchar_t* tag, CPlcErrors* errors,
                  const wchar_t* sourceName) {
  // An empty name is no more usable than none.
  if (element.getAttribute(L"name").IsEmpty()) {
    if (errors) {
      // The message gets a local reference with just the source name, not the unit's own, so
      // callers have nothing to detach when the name is missing.
      CSourceRef ref;
      ref.SetSourceName(sourceName ? sourceName : L"");
      errors->AddError(kErrUnreadable, kLetter, &ref, tag, L"no name");
    }
    return false;
  }
  unit.SetName(element.getAttribute(L"name").GetString());
  return true;
}

bool ReadUnitBody(CPlcProgram& unit, const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                  CPlcModule* module, bool foreignProducer) {
  // Only the first element under "body" counts, and its name is compared case-sensitively. A
  // missing body leaves the name empty and ends in the same error as an unsupported language.
  const CXMLElement language = pou.selectSingleNode(L"plcopen:body/*[1]");
  const CString name = language.empty() ? CString() : language.GetNodeName();
  if (name == L"ST") {
    unit.SetSourceType(TYSOURCE_ST);
  } else if (name == L"IL") {
    unit.SetSourceType(TYSOURCE_IL);
  } else if (name == L"LD") {
    unit.SetSourceType(TYSOURCE_LD2);
  } else {
    if (errors) errors->AddError(kErrLanguage, kLetter, &unit.GetSourceRef(), name.GetString());
    return false;
  }
  unit.CreatePouCodeFromPLCopenXML(language, errors, symbols, module, foreignProducer);
  return true;
}

bool ReadUnitBodyAndSource(CPlcProgram& unit, const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                           CPlcModule* module, bool foreignProducer, const wchar_t* sourceName, int before) {
  // before must be the count taken before anything of the unit was read, since messages about its
  // variables can point into it as well. Exceptions are not caught here; the calling readers
  // detach for those.
  if (!ReadUnitBody(unit, pou, errors, symbols, module, foreignProducer)) {
    DetachMessages(errors, before);
    return false;
  }
  unit.AccessSourceRef().SetSourceName(sourceName ? sourceName : L"");
  return true;
}

void AppendVarSections(const CPlcProgram& unit, CXMLDocument& document, const CXMLElement& interface,
                       std::initializer_list<VarSection> sections) {
  for (const VarSection& section : sections) {
    if (!section.list.IsEmpty())
      Append(interface, unit.SaveVarsToPLCOpenXML(section.list, section.name, section.constant, false, document));
  }
}

void AppendLocalSections(const CPlcProgram& unit, CXMLDocument& document, const CXMLElement& interface) {
  // Splits the variables by attribute and keeps their order within each group: A, B (RETAIN), C
  // gives A, C and then B. An object that is no variable goes to the plain group. The separate
  // retain section is what lets IsRetainLocals restore the attribute on import.
  CPlcObjList plain(true, L"");
  CPlcObjList retained(true, L"");
  for (CPlcObject* object : unit.GetVarList()) {
    const CPlcVar* var = CPlcObject::GetAsVar(object);
    if (var != nullptr && var->GetAttr() == ATTVAR_RETAIN)
      retained.AddTail(object);
    else
      plain.AddTail(object);
  }
  if (!plain.IsEmpty()) Append(interface, unit.SaveVarsToPLCOpenXML(plain, L"localVars", false, false, document));
  if (!retained.IsEmpty())
    Append(interface, unit.SaveVarsToPLCOpenXML(retained, L"localVars", false, true, document));
  if (!unit.GetConstList().IsEmpty())
    Append(interface, unit.SaveVarsToPLCOpenXML(unit.GetConstList(), L"localVars", true, false, document));
}

void AppendDeclarationAndExclude(const CPlcProgram& unit, CXMLDocument& document, const CXMLElement& addData) {
  if (unit.GetIECDeclaration().GetIECDeclarationActive())
    Append(addData, CPlcObject::GetExportIecDeclarationPLCOpenXML(unit.GetIECDeclaration(), document));
  Append(addData, unit.WriteExcludeFromBuildPLCOpenXML(document, CXMLElement()));
}

CXMLElement WriteUnit(CPlcProgram& unit, CXMLDocument& document, const wchar_t* pouType,
                      const std::function<void(const CXMLElement& interface)>& writeInterface,
                      const std::function<void(const CXMLElement& addData)>& writeBlocks) {
  // Graphical bodies are not exported.
  const CXMLElement code = unit.SetTextualCodePLCopenXML(document);
  // Checked before anything is built, so neither callback runs for a unit that cannot be exported.
  if (code.empty()) return CXMLElement();
  CXMLElement pou = NewElement(document, L"pou");
  SetAttribute(pou, L"name", unit.GetName().GetString());
  SetAttribute(pou, L"pouType", pouType);
  CXMLElement interface = NewElement(document, L"interface");
  writeInterface(interface);
  // Runs after writeInterface so that the documentation follows the sections.
  unit.SetPLCOpenExportDocum(document, interface);
  CXMLElement body = NewElement(document, L"body");
  Append(body, code);
  CXMLElement addData = NewElement(document, L"addData");
  writeBlocks(addData);
  AppendDeclarationAndExclude(unit, document, addData);
  // The children go in as interface, body, addData, the sequence of the TC6 schema. The result is
  // not attached; that is left to the caller.
  Append(pou, interface);
  Append(pou, body);
  Append(pou, addData);
  return pou;
}

}  // namespace plcopenunit
