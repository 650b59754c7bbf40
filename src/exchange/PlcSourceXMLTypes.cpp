// The native project XML writers of user types, tasks, macros, global
// variable groups and binary objects.

#include <algorithm>
#include <vector>

#include "build/PlcBinaryBlob.h"
#include "build/PlcMacro.h"
#include "core/PlcObjList.h"
#include "core/PlcTask.h"
#include "exchange/PlcSource.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcEnum.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVarGroup.h"

namespace {

const char kSource[] = "PlcSource";

// The element a type writer appends: to the parent, or as the document
// element when the parent handle is empty.
CXMLElement AppendTo(CXMLDocument& document, CXMLElement& parent, const wchar_t* name) {
  return parent.empty() ? document.appendChild(name) : parent.appendChild(name);
}

// The cast to unsigned makes a negative value print as its 32-bit two's complement: 255 gives
// "0xff" and -1 gives "0xffffffff". There is no padding, so the texts differ in length.
CString Hex(std::int32_t value) {
  CString text;
  text.Format(L"0x%x", static_cast<unsigned int>(value));
  return text;
}

// The text of a subrange bound, rebuilt when its values changed.
CString BoundText(const CPlcInit& bound) {
  // The const is cast away because the refresh works on the bound itself. Writing a subrange can
  // therefore change the type's stored bounds, though its getters hand them out as const.
  CPlcInit& value = const_cast<CPlcInit&>(bound);
  if (value.AreValuesChanged()) value.UpdateValues();
  return value.GetInitString();
}

}  // namespace

// ---------------------------------------------------------------------------
// User types

void CPlcSource::XMLSaveStructs(CPlcObjList* list, CXMLDocument& document, CXMLElement& parent) {
  if (list == nullptr) return;
  // A member of another kind becomes null in the cast, and XMLSaveStruct passes over null without
  // a report, so a mixed list is written as far as it fits.
  for (CPlcObject* object : *list) XMLSaveStruct(dynamic_cast<CPlcStruct*>(object), document, parent);
}

// Writes one struct as an element with its attributes, descriptive parts, members and IEC
// declaration. The same method serves the native and the documentation form; m_bSerializeForDoc
// decides about hidden members and the location.
void CPlcSource::XMLSaveStruct(CPlcStruct* type, CXMLDocument& document, CXMLElement& parent) {
  // Checked before the element is appended, so that a null or unnamed type leaves nothing behind
  // in the parent.
  if (type == nullptr || type->GetName().Get().IsEmpty()) return;
  CXMLElement element = AppendTo(document, parent, L"struct");
  element.setAttribute(L"name", type->GetName().Get());
  // These words are upper case, while the flags of a task are written as "true" and "false". Keep
  // each spelling, as a reader may compare the text exactly.
  element.setAttribute(L"overlap", type->IsOverlapped() ? L"TRUE" : L"FALSE");
  // A struct without a base gets no "extends" attribute at all, rather than an empty one.
  if (!type->GetExtends().Get().IsEmpty()) element.setAttribute(L"extends", type->GetExtends().Get());
  XMLWriteHiddenInfo(type, element);
  XMLWriteTitle(type, element);
  XMLWriteDescription(type, element);
  XMLWriteVersion(type, element);
  // Appended before the members are looked at, so a struct with no writable member still has an
  // empty "vars".
  CXMLElement vars = element.appendChild(L"vars");
  for (CPlcObject* member : type->AccessElemementsList()) {
    if (member == nullptr || member->GetName().Get().IsEmpty()) continue;
    // Hidden members are dropped from the documentation form alone; the native form has to keep
    // them or they would be lost on saving.
    if (m_bSerializeForDoc && member->IsHidden()) continue;
    XMLWriteVarObject(member, document, vars);
  }
  XMLSaveIecVarDeclaration(type->GetIECDeclaration(), element);
  XMLWriteExcludeFrombuild(type, element);
  if (m_bSerializeForDoc) XMLWriteLocation(type, element);
}

void CPlcSource::XMLSaveTypedefs(CPlcObjList* list, CXMLDocument& document, CXMLElement& parent) {
  if (list == nullptr) return;
  for (CPlcObject* object : *list) XMLSaveTypedef(dynamic_cast<CPlcTypeDef*>(object), document, parent);
}

void CPlcSource::XMLSaveTypedef(CPlcTypeDef* type, CXMLDocument& document, CXMLElement& parent) {
  if (type == nullptr || type->GetName().Get().IsEmpty()) return;
  // No element is made here, unlike for structs, subranges and enums. The parent handle goes on as
  // it is, even when it is empty, and XMLWriteVarObject does the writing.
  XMLWriteVarObject(type, document, parent);
}

void CPlcSource::XMLSaveSubranges(CPlcObjList* list, CXMLDocument& document, CXMLElement& parent) {
  if (list == nullptr) return;
  for (CPlcObject* object : *list) XMLSaveSubrange(dynamic_cast<CPlcSubrange*>(object), document, parent);
}

// Writes one subrange: the base type as an attribute, the two bounds as child elements.
// Description comes before title here, the reverse of the struct and enum writers, so sharing code
// between them would change the order of the output.
void CPlcSource::XMLSaveSubrange(CPlcSubrange* type, CXMLDocument& document, CXMLElement& parent) {
  if (type == nullptr || type->GetName().Get().IsEmpty()) return;
  CXMLElement element = AppendTo(document, parent, L"subrange");
  element.setAttribute(L"name", type->GetName().Get());
  XMLWriteDescription(type, element);
  XMLWriteTitle(type, element);
  XMLWriteVersion(type, element);
  XMLWriteHiddenInfo(type, element);
  element.setAttribute(L"type", type->GetBaseType().GetName().Get());
  // Both bounds go through BoundText, so a bound whose values changed since its text was built is
  // written with its current text. The maximum stands before the minimum.
  element.appendChild(L"maxValue").SetText(BoundText(type->GetValMax()).GetString());
  element.appendChild(L"minValue").SetText(BoundText(type->GetValMin()).GetString());
  XMLSaveIecVarDeclaration(type->GetIECDeclaration(), element);
  XMLWriteExcludeFrombuild(type, element);
  if (m_bSerializeForDoc) XMLWriteLocation(type, element);
}

void CPlcSource::XMLSaveEnums(CPlcObjList* list, CXMLDocument& document, CXMLElement& parent) {
  if (list == nullptr) return;
  for (CPlcObject* object : *list) XMLSaveEnum(dynamic_cast<CPlcEnum*>(object), document, parent);
}

void CPlcSource::XMLSaveEnum(CPlcEnum* type, CXMLDocument& document, CXMLElement& parent) {
  if (type == nullptr || type->GetName().Get().IsEmpty()) return;
  CXMLElement element = AppendTo(document, parent, L"enum");
  element.setAttribute(L"name", type->GetName().Get());
  const wchar_t* baseType = CPlcType::GetTypeName(type->GetBaseType());
  // GetTypeName may give null for a base type it has no name for; the attribute is then written
  // empty instead of passing null on.
  element.setAttribute(L"baseType", baseType != nullptr ? baseType : L"");
  XMLWriteHiddenInfo(type, element);
  XMLWriteTitle(type, element);
  XMLWriteDescription(type, element);
  XMLWriteVersion(type, element);
  CXMLElement elements = element.appendChild(L"elements");
  for (CPlcObject* item : type->GetElementsList()) {
    if (item == nullptr || item->GetName().Get().IsEmpty()) continue;
    // As with struct members, a hidden enum element is left out of the documentation form and kept
    // in the native one.
    if (m_bSerializeForDoc && item->IsHidden()) continue;
    XMLWriteVarObject(item, document, elements);
  }
  XMLSaveIecVarDeclaration(type->GetIECDeclaration(), element);
  XMLWriteExcludeFrombuild(type, element);
  if (m_bSerializeForDoc) XMLWriteLocation(type, element);
}

// ---------------------------------------------------------------------------
// Tasks

void CPlcSource::XMLSaveTaks(const CPlcObjList* tasks, CXMLElement& parent) const {
  if (tasks == nullptr) return;
  for (const CPlcObject* object : *tasks) {
    // IsTask is asked as well as the cast, so a null member, an object that does not call itself a
    // task and one of another class all end in the same error report.
    const auto* task = object != nullptr && object->IsTask() ? dynamic_cast<const CPlcTask*>(object) : nullptr;
    if (task == nullptr) {
      // Reported; the remaining tasks are still written.
      ProgramError(kSource, __LINE__, L"a member of the task list is no task");
      continue;
    }
    CXMLElement element = parent.appendChild(L"task");
    element.setAttribute(L"name", task->GetName().Get());
    CString interval;
    // The period is written as a time literal in microseconds without conversion to a larger unit:
    // 10000 becomes "t#10000us".
    interval.Format(L"t#%uus", task->GetPeriod());
    element.setAttribute(L"interval", interval);
    // The "priority" attribute carries the task's ID; the priority of the operating system is the
    // separate "osPriority" below.
    element.setAttribute(L"priority", static_cast<unsigned int>(task->GetID()));
    element.setAttribute(L"osPriority", static_cast<unsigned int>(task->GetOSPriority()));
    element.setAttribute(L"sysEventId", static_cast<unsigned int>(task->GetSystemEventID()));
    // Written whatever the task type is, so a task that is not started by an event has the
    // attribute too.
    element.setAttribute(L"eventVar", task->GetApplicationEventVarName().Get());
    switch (task->GetTaskType()) {
      case TASK_CYCLIC:
        element.setAttribute(L"type", L"cyclic");
        break;
      case TASK_EVENT:
        element.setAttribute(L"type", L"event");
        break;
      case TASK_SYSEVENT:
        element.setAttribute(L"type", L"sysEvent");
        break;
      case TASK_BACKGROUND:
        element.setAttribute(L"type", L"background");
        break;
      default:
        // A task type outside the four above leaves the element without a "type" attribute; the
        // rest of the task is still written.
        break;
    }
    element.setAttribute(L"hidden", task->IsHidden() ? L"true" : L"false");
    element.setAttribute(L"dynamic", task->IsDynamic() ? L"true" : L"false");
    element.setAttribute(L"descr", task->GetDescription());
    // One "program" child for each name, in the order the task holds them.
    for (const CPlcIdent& program : task->GetProgramNames())
      element.appendChild(L"program").SetText(program.Get().GetString());
  }
}

// ---------------------------------------------------------------------------
// Macros

void CPlcSource::XMLSaveMacro(CPlcMacro* macro, CXMLDocument& document, CXMLElement& element) {
  (void)document;
  // A missing macro is reported, whereas the type writers pass over null silently. The element
  // belongs to the caller, and the macro's name is not set on it here.
  if (macro == nullptr) {
    ProgramError(kSource, __LINE__, L"no macro to write");
    return;
  }
  // Descriptions are written as held; the macro is not changed.
  if (!macro->GetDescription().IsEmpty())
    element.appendChild(L"descr").SetText(macro->GetDescription().GetString());
  XMLWriteHiddenInfo(macro, element);
  XMLWriteTitle(macro, element);
  CXMLElement sourceCode = element.appendChild(L"sourceCode");
  // A body of another language keeps its text; only its "type" is unknown.
  if (macro->GetSourceType() == TYSOURCE_IL) sourceCode.setAttribute(L"type", L"IL");
  if (macro->GetSourceType() == TYSOURCE_ST) sourceCode.setAttribute(L"type", L"ST");
  // As CDATA the source text needs no escaping of characters such as "<" and "&", which are common
  // in comparisons and expressions.
  sourceCode.appendCDATA(macro->GetSourceText().GetString());
  CXMLElement parameters = element.appendChild(L"parameters");
  for (const CPlcObject* parameter : macro->GetParameters()) {
    if (parameter == nullptr || parameter->GetName().Get().IsEmpty()) continue;
    CXMLElement item = parameters.appendChild(L"parameter");
    item.setAttribute(L"name", parameter->GetName().Get());
    // The "descr" child is left out when there is no text, as for the macro itself.
    if (!parameter->GetDescription().IsEmpty())
      item.appendChild(L"descr").SetText(parameter->GetDescription().GetString());
  }
  XMLWriteVersion(macro, element);
  XMLWriteExcludeFrombuild(macro, element);
  if (m_bSerializeForDoc) XMLWriteLocation(macro, element);
}

// ---------------------------------------------------------------------------
// Global variables

namespace {

// Looks at the attribute alone, not at names or hidden flags. A group can therefore qualify for a
// section although the member loop then skips each of its variables there.
bool HasVarOfAttribute(const CPlcVarGroup& group, ATTVAR attribute) {
  for (const CPlcObject* object : *group.GetVarList()) {
    const auto* var = dynamic_cast<const CPlcVar*>(object);
    if (var != nullptr && var->GetAttr() == attribute) return true;
  }
  return false;
}

}  // namespace

// Goes through all groups once per section, so a group with mixed variables is split. With one
// plain and two constant variables it appears in "globalVars" with the one and again in
// "constantVars" with the two.
void CPlcSource::XMLSaveGlobalVarGroups(CPlcObjList* groups, CXMLDocument& document, CXMLElement& parent) {
  struct Section {
    const wchar_t* name;
    ATTVAR attribute;
  };
  static const Section kSections[] = {
      {L"globalVars", ATTVAR_NONE}, {L"retainVars", ATTVAR_RETAIN}, {L"constantVars", ATTVAR_CONSTANT}};
  for (const Section& section : kSections) {
    CXMLElement container;
    // A section element already among the parent's direct children is reused, so new groups join
    // it instead of starting a second section of the same name.
    for (CXMLNode node = parent.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
      if (node.nodeType() == XMLNODE_ELEMENT && node.GetNodeName() == section.name) {
        container = CXMLElement(node);
        break;
      }
    }
    // Done before the check for a null list, so all three section elements exist afterwards even
    // when there are no groups.
    if (container.empty()) container = parent.appendChild(section.name);
    if (groups == nullptr) continue;
    for (CPlcObject* object : *groups) {
      auto* group = dynamic_cast<CPlcVarGroup*>(object);
      if (group == nullptr) continue;
      // A group without variables goes to "globalVars", so that its title,
      // description, flags and pictures are kept.
      const bool written = m_bUseNQRVFormatForGlobalVars || HasVarOfAttribute(*group, section.attribute) ||
                           (section.attribute == ATTVAR_NONE && group->IsEmpty());
      // With m_bUseNQRVFormatForGlobalVars set, each group is written in all three sections, with
      // or without matching variables. Otherwise a group of constants alone appears just under
      // "constantVars".
      if (!written) continue;
      CXMLElement element = container.appendChild(L"group");
      element.setAttribute(L"name", group->GetName().Get());
      XMLWriteExcludeFrombuild(group, element);
      XMLWriteTitle(group, element);
      XMLWriteDescription(group, element);
      XMLWriteVersion(group, element);
      XMLWriteHiddenInfo(group, element);
      // The title, flags and pictures are repeated in each section the group appears in, so every
      // copy is complete apart from its variables.
      group->XMLSaveImages(element);
      for (CPlcObject* member : *group->GetVarList()) {
        auto* var = dynamic_cast<CPlcVar*>(member);
        // This test keeps a variable out of the sections it does not belong to. One whose
        // attribute is none of the three in kSections is written in no section.
        if (var == nullptr || var->GetAttr() != section.attribute || var->GetName().Get().IsEmpty()) continue;
        if (m_bSerializeForDoc && var->IsHidden()) continue;
        XMLWriteVarObject(var, document, element);
      }
    }
  }
  // The declarations stand apart from the sections because each belongs to a whole group: a group
  // split over several sections still gets one entry here. This element is appended without
  // looking for an existing one.
  CXMLElement declarations = parent.appendChild(L"iecVarsDeclaration");
  if (groups == nullptr) return;
  for (CPlcObject* object : *groups) {
    auto* group = dynamic_cast<CPlcVarGroup*>(object);
    if (group == nullptr) continue;
    CXMLElement element = declarations.appendChild(L"group");
    element.setAttribute(L"name", group->GetName().Get());
    XMLSaveIecVarDeclaration(group->GetIECDeclaration(), element);
  }
}

// Writes a single group as one element with all its variables together, whatever their attribute,
// and with its IEC declaration inside the same element.
void CPlcSource::XMLSaveGlobalVarGroup(CPlcVarGroup* group, CXMLDocument& document, CXMLElement& parent) {
  if (group == nullptr) return;
  CXMLElement element = AppendTo(document, parent, L"group");
  element.setAttribute(L"name", group->GetName().Get());
  XMLWriteExcludeFrombuild(group, element);
  XMLWriteTitle(group, element);
  XMLWriteDescription(group, element);
  XMLWriteVersion(group, element);
  group->XMLSaveImages(element);
  for (CPlcObject* member : *group->GetVarList()) {
    if (member == nullptr || member->GetName().Get().IsEmpty()) continue;
    if (m_bSerializeForDoc && member->IsHidden()) continue;
    XMLWriteVarObject(member, document, element);
  }
  XMLSaveIecVarDeclaration(group->GetIECDeclaration(), element);
}

// ---------------------------------------------------------------------------
// Binary objects

bool CPlcSource::XMLSaveBinaryBlob(std::shared_ptr<CPlcBinaryBlob> blob, CXMLDocument& document,
                                   CXMLElement& parent) {
  // The result tells the caller whether the object was written completely; a missing object is
  // reported and gives false.
  if (!blob) {
    ProgramError(kSource, __LINE__, L"no binary object to write");
    return false;
  }
  CXMLElement element = AppendTo(document, parent, L"binary");
  element.setAttribute(L"name", blob->GetName());
  element.setAttribute(L"id", blob->GetIdentifier());
  element.setAttribute(L"processor", blob->GetProcessor());

  CXMLElement code = element.appendChild(L"code");
  // Offsets are written in hexadecimal through Hex, sizes as plain numbers. The bss section has
  // just a size here.
  code.setAttribute(L"textOffset", Hex(blob->GetSectionTextOffset()));
  code.setAttribute(L"textSize", blob->GetSectionTextSize());
  code.setAttribute(L"rodataOffset", Hex(blob->GetSectionRodataOffset()));
  code.setAttribute(L"rodataSize", blob->GetSectionRodataSize());
  code.setAttribute(L"dataOffset", Hex(blob->GetSectionDataOffset()));
  code.setAttribute(L"dataSize", blob->GetSectionDataSize());
  code.setAttribute(L"bssSize", blob->GetSectionBssSize());
  const std::vector<unsigned char>& bytes = blob->GetCode();
  // XML text cannot hold arbitrary bytes, so the code goes out as base64.
  code.SetText(encodeBase64(bytes.data(), bytes.size()).GetString());

  const std::vector<CPlcBinaryVariable>& symbols = blob->GetGlobalVars();
  // Without symbols none of the four containers is written; with at least one symbol all four are,
  // including those that stay empty.
  if (!symbols.empty()) {
    // Built apart and attached in the fixed order once every symbol is known.
    CXMLElement containers[4] = {document.createElement(L"constants"), document.createElement(L"initedVars"),
                                 document.createElement(L"vars"), document.createElement(L"codeRefs")};
    for (const CPlcBinaryVariable& symbol : symbols) {
      const int section = static_cast<int>(symbol.GetSection());
      // Sections count from 1, the array from 0: section 3 goes to containers[2], "vars". Any
      // other value ends the writing with false. The containers are then still unattached, but
      // "binary" and its code are already in the tree, so the caller must not take the element as
      // complete.
      if (section < 1 || section > 4) return false;
      CXMLElement sym = containers[section - 1].appendChild(L"sym");
      sym.setAttribute(L"name", symbol.GetName());
      sym.setAttribute(L"size", symbol.GetSize());
      // Unlike the offset of a relocation below, this one is not passed through Hex.
      sym.setAttribute(L"sectionOffset", symbol.GetSectionOffset());
      for (const CPlcBinaryReloc& reloc : symbol.GetBinaryRelocs())
        sym.appendChild(L"reloc").setAttribute(L"offset", Hex(reloc.GetOffset()));
    }
    for (CXMLElement& container : containers) element.appendChild(container);
  }

  const std::map<CString, int>& functions = blob->GetFunctionsOffsets();
  if (!functions.empty()) {
    std::vector<std::pair<CString, int>> ordered(functions.begin(), functions.end());
    // Sorting by the plain string makes the order of the output independent of how CString
    // compares keys inside the map, so the same functions give the same text each time.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first.str() < b.first.str(); });
    CXMLElement list = element.appendChild(L"functions");
    for (const auto& [name, offset] : ordered) {
      CXMLElement function = list.appendChild(L"function");
      function.setAttribute(L"name", name);
      function.setAttribute(L"binaryOffset", Hex(offset));
    }
  }
  return true;
}
