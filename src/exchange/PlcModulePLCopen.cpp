// A whole module as a PLCopen XML document (TC6): the import frame, which
// reads the headers, orders the functions and function blocks by their
// ladder block calls and files what the readers of the single kinds return,
// and the export frame, which builds the document around the elements the
// writers of the single kinds return.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "exchange/PlcOpenBlockDependencyInfo.h"
#include "exchange/XMLHelpers.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/Time.h"
#include "platform/XMLDocument.h"
#include "types/PlcEnum.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"

namespace {

const char* const kSource = "PlcModule";

constexpr wchar_t kLetterExchange = L'X';
constexpr wchar_t kLetterDeclaration = L'C';
constexpr int kErrDuplicateUnit = 5120;   // function, program or interface
constexpr int kErrDuplicateBlock = 5376;  // function block
constexpr int kErrDuplicateType = 4112;
constexpr int kErrNoBaseType = 1;
constexpr int kWarnUnion = 23;
constexpr int kErrUnreadable = 40;
constexpr int kWarnNotCarried = 42;

CString VendorDataName(const wchar_t* dataName) { return CString(PLCOPEN_VENDOR_DATA_BASE) + dataName; }

// The elements of one kind in the standard place and in every vendor block
// of that data name, in one query so that they come in document order.
CXMLElementList SelectWithVendor(const CXMLElement& root, const wchar_t* standardPath, const wchar_t* dataName,
                                 const wchar_t* element) {
  CString query;
  if (standardPath != nullptr) {
    query.Format(L"%s | //plcopen:addData/plcopen:data[@name = '%s']/%s", standardPath,
                 VendorDataName(dataName).GetString(), element);
  } else {
    query.Format(L"//plcopen:addData/plcopen:data[@name = '%s']/%s", VendorDataName(dataName).GetString(), element);
  }
  return root.selectNodes(query.GetString());
}

// A reference that names the file only: the object it would name is gone or
// was never made.
CSourceRef FileRef(const wchar_t* fileName) {
  CSourceRef ref;
  ref.SetSourceName(fileName ? fileName : L"");
  return ref;
}

CSourceRef DroppedRef(const CSourceRef& objectRef) {
  CSourceRef ref = objectRef;
  ref.m_pObject = nullptr;
  return ref;
}

void ReportUnreadable(CPlcErrors* errors, const wchar_t* fileName, const CString& what, const CString& why) {
  const CSourceRef ref = FileRef(fileName);
  errors->AddError(kErrUnreadable, kLetterExchange, &ref, what.GetString(), why.GetString());
}

// "pou P", "dataType T": what an X0040 names.
CString ElementText(const CXMLElement& element) {
  CString text = element.getBaseName();
  const CString name = element.getAttribute(L"name");
  if (!name.IsEmpty()) text += L" " + name;
  return text;
}

// Appends object to list after the duplicate check of its kind; a list that
// refuses the object destroys it.
void AppendChecked(CPlcObject* object, CPlcObjList& list, CPlcErrors* errors, int code) {
  if (list.FindByName(object->GetName()) != nullptr) {
    const CSourceRef ref = object->GetSourceRef();
    errors->AddError(code, kLetterDeclaration, &ref, object->GetName().GetString());
  }
  if (!list.AddTail(object)) delete object;
}

// Actions and transitions of a unit, which no reader takes over.
void ReportUnitExtras(const CXMLElement& pou, const CPlcObject& unit, CPlcErrors* errors) {
  static const struct {
    const wchar_t* path;
    const wchar_t* what;
  } kExtras[] = {{L"plcopen:actions/plcopen:action", L"action"},
                 {L"plcopen:transitions/plcopen:transition", L"transition"}};
  for (const auto& extra : kExtras) {
    for (const CXMLElement& element : pou.selectNodes(extra.path)) {
      const CString what = CString(extra.what) + L" " + element.getAttribute(L"name");
      const CSourceRef ref = unit.GetSourceRef();
      errors->AddWarning(kWarnNotCarried, kLetterExchange, &ref, unit.GetName().GetString(), what.GetString());
    }
  }
}

// Tasks and program instances of the resources: the import has no place for
// them.
void ReportResourceExtras(const CXMLElement& root, const wchar_t* fileName, CPlcErrors* errors) {
  const CSourceRef ref = FileRef(fileName);
  for (const CXMLElement& resource :
       root.selectNodes(L"plcopen:instances/plcopen:configurations/plcopen:configuration/plcopen:resource")) {
    const CString resourceName = resource.getAttribute(L"name");
    for (const CXMLElement& task : resource.selectNodes(L"plcopen:task")) {
      const CString what = L"task " + task.getAttribute(L"name");
      errors->AddWarning(kWarnNotCarried, kLetterExchange, &ref, resourceName.GetString(), what.GetString());
    }
    for (const CXMLElement& instance :
         resource.selectNodes(L"plcopen:pouInstance | plcopen:task/plcopen:pouInstance")) {
      const CString what = L"program instance " + instance.getAttribute(L"name");
      errors->AddWarning(kWarnNotCarried, kLetterExchange, &ref, resourceName.GetString(), what.GetString());
    }
  }
}

// Reads one unit of class T; a reader that fails or a failing XML layer
// drops it. Returns the unit, now owned by the list, or null.
template <typename T>
T* ReadUnit(const CXMLElement& pou, CPlcObjList& list, int duplicateCode, CPlcErrors* errors,
            CPlcModuleSymbols* symbols, CPlcModule* module, bool foreign, const CString& fileName) {
  auto unit = std::make_unique<T>();
  try {
    if (!unit->CreateFromPLCopenXML(pou, errors, symbols, module, foreign, fileName.GetString())) return nullptr;
    ReportUnitExtras(pou, *unit, errors);
  } catch (const CXMLException& failure) {
    ReportUnreadable(errors, fileName.GetString(), ElementText(pou), failure.Description());
    return nullptr;
  }
  T* kept = unit.release();
  AppendChecked(kept, list, errors, duplicateCode);
  return kept;
}

// Reads one data type of class T into its list.
template <typename T>
void ReadType(const CXMLElement& element, CPlcObjList& list, CPlcErrors* errors, const CString& fileName,
              bool isUnion) {
  auto type = std::make_unique<T>();
  try {
    type->CreateFromPLCopenXML(element, errors, fileName.GetString());
  } catch (const CXMLException& failure) {
    ReportUnreadable(errors, fileName.GetString(), ElementText(element), failure.Description());
    return;
  }
  T* kept = type.release();
  const CSourceRef ref = kept->GetSourceRef();
  AppendChecked(kept, list, errors, kErrDuplicateType);
  if (isUnion) errors->AddWarning(kWarnUnion, kLetterExchange, &ref, element.getAttribute(L"name").GetString());
}

bool IsForeignProducer(const CXMLElement& fileHeader) {
  if (fileHeader.empty()) return false;
  const CString product = fileHeader.getAttribute(L"productName");
  return product.CompareNoCase(L"CODESYS") == 0 || product.CompareNoCase(L"TwinCAT PLC Control") == 0;
}

// Binds "plcopen" to the root's namespace unless the document binds it.
void BindPLCopenPrefix(const CXMLElement& root) {
  CXMLDocument document = root.ownerDocument();
  const CString current = document.getProperty(L"SelectionNamespaces");
  if (current.Find(L"xmlns:plcopen=") >= 0) return;
  CString binding;
  binding.Format(L"xmlns:plcopen='%s'", root.getNamespaceURI().GetString());
  if (!current.IsEmpty()) binding = current + L" " + binding;
  document.setProperty(L"SelectionNamespaces", binding.GetString());
}

}  // namespace

bool CPlcModule::CreateFromPLCopenXML(CXMLElement& root, CPlcErrors* errors, CPlcModuleSymbols* symbols) {
  if (root.empty() || errors == nullptr) {
    ProgramError(kSource, __LINE__, L"PLCopen import without a document or a message list");
    return false;
  }
  BindPLCopenPrefix(root);
  const CString fileName = CPath(GetName()).Name();

  const CXMLElement fileHeader = root.selectSingleNode(L"plcopen:fileHeader");
  const CXMLElement contentHeader = root.selectSingleNode(L"plcopen:contentHeader");
  if (!contentHeader.empty()) SetVersion(contentHeader.getAttribute(L"version").GetString());

  // Every unit element, sorted by kind; an unknown kind is said so.
  std::vector<CPlcOpenBlockDependencyInfo> blocks;
  CXMLElementList programs;
  for (const CXMLElement& pou :
       SelectWithVendor(root, L"plcopen:types/plcopen:pous/plcopen:pou", L"pou", L"plcopen:pou")) {
    const CString kind = pou.getAttribute(L"pouType");
    if (kind == L"function" || kind == L"functionBlock") {
      blocks.emplace_back(pou);
    } else if (kind == L"program") {
      programs.push_back(pou);
    } else {
      ReportUnreadable(errors, fileName.GetString(), ElementText(pou), L"unknown pouType \"" + kind + L"\"");
    }
  }

  PLCopenXML_ReadProjectStructure(root);
  const bool foreign = IsForeignProducer(fileHeader);

  // Functions and function blocks, each after the blocks its ladder body calls.
  for (CPlcOpenBlockDependencyInfo& record : blocks) record.CollectDependencies();
  SortBlockDependencyOrder(blocks);
  for (const CPlcOpenBlockDependencyInfo& record : blocks) {
    const CXMLElement& pou = record.GetElement();
    if (pou.getAttribute(L"pouType") == L"function") {
      ReadUnit<CPlcFunction>(pou, m_functions, kErrDuplicateUnit, errors, symbols, this, foreign, fileName);
    } else {
      ReadUnit<CPlcFunctionBlock>(pou, m_functionBlocks, kErrDuplicateBlock, errors, symbols, this, foreign,
                                  fileName);
    }
  }
  for (const CXMLElement& pou : programs)
    ReadUnit<CPlcProgram>(pou, m_programs, kErrDuplicateUnit, errors, symbols, this, foreign, fileName);

  // Global variables; each list reports and skips what it cannot read.
  m_globalVars.CreateFromPLCopenXML(root, fileName.GetString(), errors);
  ReportResourceExtras(root, fileName.GetString(), errors);

  // Data types, by the kind their base type names.
  for (const CXMLElement& dataType : SelectWithVendor(root, L"plcopen:types/plcopen:dataTypes/plcopen:dataType",
                                                      L"datatype", L"plcopen:dataType")) {
    const CXMLElement kindElement = dataType.selectSingleNode(L"plcopen:baseType/*");
    const CString kind = kindElement.empty() ? CString() : kindElement.GetNodeName();
    if (kind == L"struct") {
      ReadType<CPlcStruct>(dataType, m_structs, errors, fileName, false);
    } else if (kind == L"enum") {
      ReadType<CPlcEnum>(dataType, m_enums, errors, fileName, false);
    } else if (kind == L"subrangeSigned" || kind == L"subrangeUnsigned") {
      ReadType<CPlcSubrange>(dataType, m_subranges, errors, fileName, false);
    } else if (!kind.IsEmpty()) {
      ReadType<CPlcTypeDef>(dataType, m_typedefs, errors, fileName, false);
    } else {
      // No type: read for its position, reported and dropped.
      CPlcTypeDef scratch;
      try {
        scratch.CreateFromPLCopenXML(dataType, errors, fileName.GetString());
      } catch (const CXMLException& failure) {
        ReportUnreadable(errors, fileName.GetString(), ElementText(dataType), failure.Description());
        continue;
      }
      const CSourceRef ref = DroppedRef(scratch.GetSourceRef());
      errors->AddError(kErrNoBaseType, kLetterExchange, &ref, dataType.getAttribute(L"name").GetString());
    }
  }

  // Unions become structures.
  for (const CXMLElement& element : SelectWithVendor(root, nullptr, L"union", L"plcopen:union"))
    ReadType<CPlcStruct>(element, m_structs, errors, fileName, true);

  // Interfaces.
  for (const CXMLElement& element : SelectWithVendor(root, nullptr, L"interface", L"plcopen:Interface")) {
    auto unit = std::make_unique<CPlcInterface>();
    try {
      unit->CreateFromPLCopenXML(element, fileName, errors);
    } catch (const CXMLException& failure) {
      ReportUnreadable(errors, fileName.GetString(), ElementText(element), failure.Description());
      continue;
    }
    AppendChecked(unit.release(), m_interfaces, errors, kErrDuplicateUnit);
  }
  return true;
}

namespace {

CXMLElement NewElement(CXMLDocument& document, const wchar_t* name) {
  return CreateXMLElementNode(name, document, PLCOPEN_TC6_0201_NAMESPACE);
}

void SetAttribute(const CXMLElement& element, const wchar_t* name, const CString& value) {
  CreateXMLAttributeNode(name, PLCOPEN_TC6_0201_NAMESPACE, element, value.GetString());
}

void Append(const CXMLElement& parent, const CXMLNode& child) {
  CXMLElement target = parent;
  target.appendChild(child);
}

// The local time of the clock as the file header writes it.
CString CreationDateTime() {
  const std::time_t now = static_cast<std::time_t>(CTime::GetCurrentTime().GetTime());
  std::tm parts{};
  CString text;
  if (localtime_r(&now, &parts) == nullptr) {
    ProgramError(kSource, __LINE__, L"the clock's time has no local form");
    return L"1970-01-01T00:00:00";
  }
  text.Format(L"%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
              parts.tm_min, parts.tm_sec);
  return text;
}

const wchar_t* LanguageText(TYSOURCE language) {
  switch (language) {
    case TYSOURCE_IL: return L"IL";
    case TYSOURCE_FBD: return L"FBD";
    case TYSOURCE_LD: return L"LD";
    case TYSOURCE_ST: return L"ST";
    case TYSOURCE_SFC: return L"SFC";
    case TYSOURCE_LD2: return L"LD2";
    case TYSOURCE_EMBEDDED: return L"EMBEDDED";
    case TYSOURCE_BINARY: return L"BINARY";
    case TYSOURCE_ABSTRACT: return L"ABSTRACT";
    case TYSOURCE_UNSET: break;
  }
  return L"unset";
}

bool IsTextual(TYSOURCE language) { return language == TYSOURCE_IL || language == TYSOURCE_ST; }

void WarnNotCarried(CPlcErrors* errors, const CPlcObject& object, const CString& what) {
  if (errors == nullptr) return;
  const CSourceRef ref = object.GetSourceRef();
  errors->AddWarning(kWarnNotCarried, kLetterExchange, &ref, object.GetName().GetString(), what.GetString());
}

// What the writers leave out of a function block: method bodies in other
// languages.
void ReportMethods(const CPlcFunctionBlock& block, CPlcErrors* errors) {
  for (const CPlcObject* member : block.GetMethods()) {
    const auto* method = dynamic_cast<const CPlcMethod*>(member);
    if (method == nullptr || IsTextual(method->GetSrcType())) continue;
    CString what;
    if (method->GetSrcType() == TYSOURCE_ABSTRACT)
      what.Format(L"ABSTRACT mark of method %s", method->GetName().GetString());
    else
      what.Format(L"%s body of method %s", LanguageText(method->GetSrcType()), method->GetName().GetString());
    WarnNotCarried(errors, block, what);
  }
}

// The format has no hidden mark: each one of an exported object is named,
// those of its variables and members with them.
void ReportHidden(const CPlcObject& object, CPlcErrors* errors) {
  if (object.IsHidden()) WarnNotCarried(errors, object, L"hidden mark");
}

void ReportHiddenVars(const CPlcObject& owner, const CPlcObjList& list, CPlcErrors* errors) {
  for (const CPlcObject* var : list) {
    if (var == nullptr || !var->IsHidden()) continue;
    WarnNotCarried(errors, owner, L"hidden mark of " + var->GetName().Get());
  }
}

template <typename T>
void ReportHiddenUnit(const T& unit, CPlcErrors* errors) {
  ReportHidden(unit, errors);
  ReportHiddenVars(unit, unit.GetVarList(), errors);
  ReportHiddenVars(unit, unit.GetConstList(), errors);
  if constexpr (!std::is_same_v<T, CPlcProgram>) {
    for (const CPlcObjList* list : {&unit.GetInputVars(), &unit.GetOutputVars(), &unit.GetInOutVars(),
                                    &unit.GetExternalVars()})
      ReportHiddenVars(unit, *list, errors);
  }
  if constexpr (std::is_same_v<T, CPlcFunctionBlock>) {
    for (const CPlcObject* method : unit.GetMethods())
      if (method != nullptr && method->IsHidden())
        WarnNotCarried(errors, unit, L"hidden mark of method " + method->GetName().Get());
  }
}

// What the export leaves out of the module as a whole: tasks and macros,
// which the format has no place for.
void ReportModuleExtras(const CPlcObjList& tasks, const CPlcObjList& macros, CPlcErrors* errors) {
  for (const CPlcObject* task : tasks)
    if (task != nullptr) WarnNotCarried(errors, *task, L"task");
  for (const CPlcObject* macro : macros)
    if (macro != nullptr) WarnNotCarried(errors, *macro, L"macro");
}

// What the writers leave out of an interface: the outputs and in-outs of
// its prototypes.
void ReportPrototypes(const CPlcInterface& unit, CPlcErrors* errors) {
  for (const CPlcObject* member : unit.GetMethodPrototypes()) {
    const auto* prototype = dynamic_cast<const CPlcMethodPrototype*>(member);
    if (prototype == nullptr) continue;
    if (prototype->IsHidden()) WarnNotCarried(errors, unit, L"hidden mark of method prototype " + prototype->GetName().Get());
    const struct {
      const CPlcObjList* list;
      const wchar_t* what;
    } kinds[] = {{&prototype->GetOutputVars(), L"output"}, {&prototype->GetInOutVars(), L"in-out"}};
    for (const auto& kind : kinds) {
      for (const CPlcObject* var : *kind.list) {
        if (var == nullptr) continue;
        CString what;
        what.Format(L"%s %s of method prototype %s", kind.what, var->GetName().GetString(),
                    prototype->GetName().GetString());
        WarnNotCarried(errors, unit, what);
      }
    }
  }
}

// Writes each unit of the list with its class's writer; a unit the format
// cannot carry is reported.
template <typename T>
void AppendUnits(const CPlcObjList& list, CXMLDocument& document, const CXMLElement& pous, CPlcErrors* errors) {
  for (CPlcObject* object : list) {
    T* unit = dynamic_cast<T*>(object);
    if (unit == nullptr) continue;
    CXMLElement element;
    element = unit->SaveToPLCopenXML(document);
    if (element.empty()) {
      WarnNotCarried(errors, *unit,
                     unit->GetSrcType() == TYSOURCE_UNSET ? CString(L"body without a language")
                                                          : CString(LanguageText(unit->GetSrcType())) + L" body");
      continue;
    }
    if constexpr (std::is_same_v<T, CPlcFunctionBlock>) ReportMethods(*unit, errors);
    ReportHiddenUnit(*unit, errors);
    Append(pous, element);
  }
}

template <typename T>
void AppendTypes(const CPlcObjList& list, CXMLDocument& document, const CXMLElement& dataTypes,
                 CPlcErrors* errors) {
  for (CPlcObject* object : list) {
    T* type = dynamic_cast<T*>(object);
    if (type == nullptr) continue;
    const CXMLElement element = type->SaveToPLCopenXML(document);
    if (element.empty()) continue;
    Append(dataTypes, element);
    ReportHidden(*type, errors);
    if constexpr (std::is_same_v<T, CPlcStruct>) {
      ReportHiddenVars(*type, type->GetElementsList(), errors);
      // A structure member of the format has no RETAIN mark.
      for (const CPlcObject* member : type->GetElementsList()) {
        const CPlcVar* var = member != nullptr ? member->GetAsVar() : nullptr;
        if (var != nullptr && var->GetAttr() == ATTVAR_RETAIN)
          WarnNotCarried(errors, *type, L"RETAIN mark of member " + var->GetName().Get());
      }
    }
  }
}

}  // namespace

bool CPlcModule::SaveToPLCopenXML(const CPath& path, const CString& name, const CString& version,
                                  const CString& author, const CString& comment, const CString& companyURL,
                                  CPlcErrors* errors) const {
  CXMLDocument document;
  document.appendChild(document.createProcessingInstruction(L"xml", L"version='1.0' encoding='utf-8'"));
  CXMLElement project = NewElement(document, L"project");
  project.setAttribute(L"xmlns:xhtml", XHTML_NAMESPACE);
  document.appendChild(static_cast<const CXMLNode&>(project));
  project = document.getDocumentElement();

  const CVersionInfo host;
  CXMLElement fileHeader = NewElement(document, L"fileHeader");
  SetAttribute(fileHeader, L"companyName", host.CompanyName());
  SetAttribute(fileHeader, L"companyURL", companyURL);
  SetAttribute(fileHeader, L"productName", host.ProductName());
  SetAttribute(fileHeader, L"productVersion", host.ProductVersion());
  SetAttribute(fileHeader, L"creationDateTime", CreationDateTime());
  Append(project, fileHeader);

  CXMLElement contentHeader = NewElement(document, L"contentHeader");
  SetAttribute(contentHeader, L"name", name);
  SetAttribute(contentHeader, L"version", version);
  SetAttribute(contentHeader, L"author", author);
  // The schema puts the comment before the coordinates.
  if (!comment.IsEmpty()) {
    CXMLElement commentElement = NewElement(document, L"Comment");
    Append(commentElement, document.createCDATASection(comment.GetString()));
    Append(contentHeader, commentElement);
  }
  CXMLElement coordinateInfo = NewElement(document, L"coordinateInfo");
  CXMLElement scaling = NewElement(document, L"scaling");
  SetAttribute(scaling, L"x", L"1");
  SetAttribute(scaling, L"y", L"1");
  for (const wchar_t* language : {L"fbd", L"ld", L"sfc"}) {
    CXMLElement element = NewElement(document, language);
    Append(element, scaling.cloneNode(false));
    Append(coordinateInfo, element);
  }
  Append(contentHeader, coordinateInfo);
  Append(project, contentHeader);

  CXMLElement types = NewElement(document, L"types");
  CXMLElement dataTypes = NewElement(document, L"dataTypes");
  CXMLElement pous = NewElement(document, L"pous");
  Append(types, dataTypes);
  Append(types, pous);
  AppendUnits<CPlcProgram>(m_programs, document, pous, errors);
  AppendUnits<CPlcFunctionBlock>(m_functionBlocks, document, pous, errors);
  AppendUnits<CPlcFunction>(m_functions, document, pous, errors);
  AppendTypes<CPlcTypeDef>(m_typedefs, document, dataTypes, errors);
  AppendTypes<CPlcEnum>(m_enums, document, dataTypes, errors);
  AppendTypes<CPlcStruct>(m_structs, document, dataTypes, errors);
  AppendTypes<CPlcSubrange>(m_subranges, document, dataTypes, errors);
  Append(project, types);

  CXMLElement instances = NewElement(document, L"instances");
  CXMLElement configurations = NewElement(document, L"configurations");
  CXMLElement addData = NewElement(document, L"addData");
  if (!m_globalVars.IsEmpty()) Append(configurations, m_globalVars.SaveToPLCopenXML(document, addData));
  for (const CPlcObject* object : m_globalVars) {
    if (object == nullptr) continue;
    ReportHidden(*object, errors);
    // The format has no IO flag for a global variable.
    const CPlcVar* var = object->GetAsVar();
    if (var != nullptr && var->IsVarIO()) WarnNotCarried(errors, *object, L"IO flag");
  }
  Append(instances, configurations);
  Append(project, instances);
  for (CPlcObject* object : m_interfaces) {
    auto* unit = dynamic_cast<CPlcInterface*>(object);
    if (unit == nullptr) continue;
    Append(addData, unit->SaveToPLCopenXML(document));
    ReportPrototypes(*unit, errors);
    ReportHidden(*unit, errors);
  }
  ReportModuleExtras(m_tasks, m_macros, errors);
  Append(project, addData);

  // Written beside the target and renamed over it (see CXMLDocument::save):
  // a failed save leaves the file that was there.
  if (path.GetPath().IsEmpty()) throw CXMLException(E_FAIL, L"PLCopen export without a file path");
  document.save(path.GetPath().GetString());
  return true;
}
