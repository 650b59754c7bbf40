#include "types/PlcGlobalVars.h"

#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"

namespace {

// The key under which lists index an object.
const CString& NameKey(const CPlcObject& obj) { return obj.GetName().GetEncoding(); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction, copy, destruction

CPlcGlobalVars::CPlcGlobalVars() : CPlcObjList(false, false, nullptr), m_groups(false, false, nullptr) {}

CPlcGlobalVars::CPlcGlobalVars(const CPlcGlobalVars& other)
    : CPlcObjList(other),
      m_pUngrouped(other.m_pUngrouped),
      m_groups(other.m_groups),
      m_bAllowDuplicateGroups(other.m_bAllowDuplicateGroups) {}

CPlcGlobalVars& CPlcGlobalVars::operator=(const CPlcGlobalVars& other) {
  if (this == &other) return *this;
  Reset();
  // What Reset leaves (variables inserted without a group) is destroyed too:
  // once this is a view nothing else would own it.
  CPlcObjList::Reset();
  CPlcObjList::operator=(CPlcObjList(static_cast<const CPlcObjList&>(other)));
  m_groups = CPlcObjList(other.m_groups);
  m_pUngrouped = other.m_pUngrouped;
  m_bAllowDuplicateGroups = other.m_bAllowDuplicateGroups;
  return *this;
}

CPlcGlobalVars::~CPlcGlobalVars() {
  // The groups first: joined groups leave their variables to the flat list.
  m_groups.Reset();
  m_pUngrouped = nullptr;
  CPlcObjList::Reset();
}

// ---------------------------------------------------------------------------
// Groups

plcGlobalVarsErrors CPlcGlobalVars::AddGroup(CPlcVarGroup* group) {
  if (group == nullptr) {
    ProgramError("PlcGlobalVars", __LINE__);
    return GLOBALVARS_CONTAINER_REFUSED;
  }
  if (!m_bAllowDuplicateGroups && m_groups.FindByName(group->GetName()) != nullptr) return GLOBALVARS_DUPLICATE_GROUP;
  if (!group->SetGlobalVarContainer(this)) return GLOBALVARS_CONTAINER_REFUSED;
  m_groups.AddTail(group);
  if (group->GetName() == CPlcIdent(CPlcVarGroup::UNGROUPED_NAME)) {
    if (m_pUngrouped == nullptr) {
      m_pUngrouped = group;
      return GLOBALVARS_OK;
    }
    return GLOBALVARS_SECOND_UNGROUPED;
  }
  return GLOBALVARS_OK;
}

CPlcVarGroup* CPlcGlobalVars::CreateUngroupedVars() {
  if (m_pUngrouped != nullptr) {
    ProgramError("PlcGlobalVars", __LINE__);
    return m_pUngrouped;
  }
  CPlcVarGroup* group = new CPlcVarGroup(CPlcVarGroup::UNGROUPED_NAME);
  group->SetGlobalVarContainer(this);
  m_groups.AddTail(group);
  m_pUngrouped = group;
  return group;
}

bool CPlcGlobalVars::RemoveGroup(CPlcVarGroup* group) {
  if (group == nullptr || !m_groups.FindByObject(group)) return false;
  const bool joined = group->GetGlobalVarContainer() == this;
  group->ResetGlobalVarContainer();
  if (joined && !IsView()) {
    // One walk over the flat list, however many variables the group has.
    const std::unordered_set<const CPlcObject*> vars(group->m_vars.begin(), group->m_vars.end());
    for (const_iterator it = begin(); it != end();) {
      if (vars.count(*it) != 0)
        it = CPlcObjList::Remove(it, false);
      else
        ++it;
    }
  }
  m_groups.Remove(group, false);
  if (m_pUngrouped == group) m_pUngrouped = nullptr;
  return true;
}

void CPlcGlobalVars::KeepUnjoined(CPlcVarGroup* group) { m_groups.AddTail(group); }

CPlcVarGroup* CPlcGlobalVars::GetGroup(unsigned short index) {
  if (index >= m_groups.size()) return nullptr;
  return CPlcObject::GetAsVarGroup(m_groups[index]);
}

const CPlcVarGroup* CPlcGlobalVars::GetGroup(unsigned short index) const {
  if (index >= m_groups.size()) return nullptr;
  return CPlcObject::GetAsVarGroup(static_cast<const CPlcObject*>(m_groups[index]));
}

CPlcVarGroup* CPlcGlobalVars::GetGroup(const wchar_t* name) {
  return CPlcObject::GetAsVarGroup(m_groups.FindByName(name));
}

const CPlcVarGroup* CPlcGlobalVars::GetGroup(const wchar_t* name) const {
  return CPlcObject::GetAsVarGroup(static_cast<const CPlcObject*>(m_groups.FindByName(name)));
}

void CPlcGlobalVars::SetAllowDuplicateGroups(bool allow) {
  // Switching duplicates off does not undo the duplicates already listed.
  if (m_bAllowDuplicateGroups && !allow) ProgramError("PlcGlobalVars", __LINE__);
  m_bAllowDuplicateGroups = allow;
}

// ---------------------------------------------------------------------------
// Variables

bool CPlcGlobalVars::AddTail(CPlcObject* object) {
  if (object != nullptr && object->IsVar()) {
    CPlcVarGroup* group = m_pUngrouped != nullptr ? m_pUngrouped : CreateUngroupedVars();
    if (group == nullptr) return false;
    return group->AddVar(static_cast<CPlcVar*>(object));
  }
  if (object != nullptr && object->IsVarGroup()) {
    CPlcVarGroup* group = static_cast<CPlcVarGroup*>(object);
    if (group->GetGlobalVarContainer() != nullptr) return false;
    if (!m_bAllowDuplicateGroups && GetGroup(group->GetName().GetString()) != nullptr) return false;
    group->SetGlobalVarContainer(this);
    return m_groups.AddTail(group);
  }
  ProgramError("PlcGlobalVars", __LINE__);
  return false;
}

bool CPlcGlobalVars::AddHead(CPlcObject* object) { return AddTail(object); }

bool CPlcGlobalVars::AddVarList(CPlcObjList* list) {
  if (list == nullptr || list->IsEmpty()) return false;
  const std::vector<CPlcObject*> objects(list->begin(), list->end());
  for (CPlcObject* obj : objects)
    if (obj->IsVar()) AddTail(obj);
  return true;
}

bool CPlcGlobalVars::MoveVarList(CPlcObjList* list) {
  if (list == nullptr || list->IsEmpty()) return false;
  // Variables the implicit group refuses (a name it holds already) go back to
  // the list they came from instead of being lost.
  std::vector<CPlcObject*> refused;
  bool ok = true;
  while (!list->IsEmpty()) {
    CPlcObject* obj = list->ExtractHead();
    if (!obj->IsVar()) {
      ProgramError("PlcGlobalVars", __LINE__);
      ok = false;
      // It left the list: it goes back so that it is not lost.
      refused.push_back(obj);
      break;
    }
    if (!AddTail(obj)) refused.push_back(obj);
  }
  for (CPlcObject* obj : refused) list->AddTail(obj);
  return ok && refused.empty();
}

bool CPlcGlobalVars::NotifyInsertVar(CPlcVar* var) { return CPlcObjList::AddTail(var); }

bool CPlcGlobalVars::NotifyRemoveVar(CPlcVar* var) {
  if (var == nullptr || !FindByObject(var)) return false;
  return CPlcObjList::Remove(var, true);
}

bool CPlcGlobalVars::Remove(CPlcObject* object, bool /*destroy*/) {
  if (m_groups.IsEmpty() || object == nullptr) return false;
  const CString key = NameKey(*object);
  CPlcVar* var = object->GetAsVar();
  const std::vector<CPlcObject*> groups(m_groups.begin(), m_groups.end());
  bool result = true;
  for (CPlcObject* obj : groups) {
    CPlcVarGroup* group = obj->GetAsVarGroup();
    if (group == nullptr) continue;
    const auto entry = group->m_vars.GetNameIndex().find(key);
    if (entry == group->m_vars.GetNameIndex().end() || entry->second.empty()) continue;
    // A variable leaving a joined group is destroyed by the flat list.
    if (var == nullptr || !group->RemoveVar(var)) result = false;
  }
  return result;
}

bool CPlcGlobalVars::Rename(CPlcObject* object, const CPlcIdent& name) {
  CPlcVar* var = object != nullptr ? object->GetAsVar() : nullptr;
  if (var == nullptr) {
    ProgramError("PlcGlobalVars", __LINE__);
    return false;
  }
  CPlcVarGroup* group = var->GetParentGroup();
  if (group == nullptr) {
    ProgramError("PlcGlobalVars", __LINE__);
    return false;
  }
  // Out of the group's list and back in at the same place, so that its name
  // index carries the new name.
  CPlcObjList& vars = group->m_vars;
  CPlcObjList::const_iterator it = vars.FindItem(var);
  const bool listed = it != vars.end();
  CPlcObjList::const_iterator next = listed ? vars.Remove(it, false) : vars.end();
  const bool renamed = CPlcObjList::Rename(var, name);
  if (listed) vars.InsertBefore(next, var);
  return renamed;
}

void CPlcGlobalVars::SetAllReadOnly(bool readOnly) {
  for (CPlcObject* obj : *this) obj->SetReadOnly(readOnly);
  if (m_pUngrouped != nullptr) m_pUngrouped->SetReadOnly(readOnly);
  for (CPlcObject* obj : m_groups) obj->SetReadOnly(readOnly);
}

void CPlcGlobalVars::Reset() {
  if (IsView()) {
    // A view's groups and variables are its source's.
    CPlcObjList::Reset();
    m_groups.Reset();
    m_pUngrouped = nullptr;
    return;
  }
  // Every joined group's variables leave the flat list destroyed, in one walk
  // over it; the variables of unjoined groups go with their groups.
  std::unordered_set<const CPlcObject*> joinedVars;
  for (CPlcObject* obj : m_groups) {
    CPlcVarGroup* group = obj->GetAsVarGroup();
    if (group == nullptr) continue;
    if (group->GetGlobalVarContainer() != this) {
      group->Reset();
      continue;
    }
    for (CPlcObject* var : group->m_vars) {
      static_cast<CPlcVar*>(var)->SetParentGroup(static_cast<CPlcVarGroup*>(nullptr));
      joinedVars.insert(var);
    }
    group->m_vars.RemoveAllElements();
    group->m_varErrors.RemoveAllElements();
  }
  for (const_iterator it = begin(); it != end();) {
    if (joinedVars.count(*it) != 0 && (*it)->GetParentList() == this)
      it = CPlcObjList::Remove(it, true);
    else
      ++it;
  }
  m_groups.Reset();
  m_pUngrouped = nullptr;
}

// ---------------------------------------------------------------------------
// Merging and comparing

bool CPlcGlobalVars::MergeGlobalVars(CPlcGlobalVars& other) {
  if (&other == this) return true;
  std::vector<CPlcVarGroup*> snapshot;
  for (CPlcObject* obj : other.m_groups) {
    CPlcVarGroup* group = obj->GetAsVarGroup();
    if (group == nullptr) {
      ProgramError("PlcGlobalVars", __LINE__);
      return false;
    }
    snapshot.push_back(group);
  }
  for (CPlcVarGroup* group : snapshot) {
    other.RemoveGroup(group);
    CPlcVarGroup* existing = m_bAllowDuplicateGroups ? nullptr : GetGroup(group->GetName().GetString());
    if (existing != nullptr) {
      existing->MoveVarList(*group);
      // Variables the existing group refused stay in the incoming group, which
      // then goes back to the other container instead of being discarded.
      if (group->IsEmpty())
        delete group;
      else
        other.KeepUnjoined(group);
      continue;
    }
    // A group refused by the join goes back to the other container, standalone
    // with its variables.
    if (AddGroup(group) != GLOBALVARS_OK && !m_groups.FindByObject(group)) other.KeepUnjoined(group);
  }
  return true;
}

int CPlcGlobalVars::DoCompare(const CPlcGlobalVars& other, enuCompareType type,
                              std::list<CCompareDiffItem>& items) const {
  switch (type) {
    case COMPARE_FLAT: return CompareList(other, COMPARE_FLAT, false, DIFF_OBJECT, items);
    case COMPARE_GROUPED: return m_groups.CompareList(other.m_groups, COMPARE_GROUPED, false, DIFF_OBJECT, items);
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Project XML

bool CPlcGlobalVars::CreateFromXMLNode(const CXMLElement& section, ATTVAR attribute, CStdVector<CString>& duplicates,
                                       const CPlcModule* module) {
  duplicates.clear();
  if (module == nullptr) {
    // The variable reader needs the module (its name, its initial-value files).
    ProgramError("PlcGlobalVars", __LINE__);
    return false;
  }
  const CString moduleName = module->GetName();
  const wchar_t* varTag = attribute == ATTVAR_CONSTANT ? L"const" : L"var";
  auto readVar = [&](const CXMLElement& element) {
    CPlcVar* var = new CPlcVar();
    var->CreateFromXMLNode(element, CLASSVAR_LOCAL, nullptr, attribute, module);
    return var;
  };

  for (const CXMLElement& groupElement : section.selectNodes(L"group")) {
    const CString name = groupElement.getAttribute(L"name");
    CPlcVarGroup* group = GetGroup(name.GetString());
    const bool isNew = group == nullptr;
    if (isNew) {
      group = new CPlcVarGroup(name.GetString());
      group->AccessSourceRef().SetSourceName(moduleName);
    }
    CXMLElementList varElements = groupElement.selectNodes(varTag);
    if (attribute == ATTVAR_CONSTANT && varElements.empty()) {
      CString query;
      query.Format(L"var[@%s='constant']", L"attribute");
      varElements = groupElement.selectNodes(query.GetString());
    }
    for (const CXMLElement& element : varElements) {
      CPlcVar* var = readVar(element);
      if (!group->AddVar(var)) {
        // A second variable of one name in one group: reported, not kept.
        duplicates.push_back(var->GetName().Get());
        delete var;
      }
    }
    if (isNew && groupElement.HasAttribute(L"ro")) group->SetReadOnly(ReadXMLFlag(groupElement.getAttribute(L"ro")));
    unitxml::ReadExcludeFromBuild(groupElement, *group);
    const CXMLElement descr = groupElement.selectSingleNode(L"descr");
    if (!descr.empty()) group->SetDescription(descr.GetText());
    if (groupElement.HasAttribute(L"hidden")) group->SetHidden(ReadXMLFlag(groupElement.getAttribute(L"hidden")));
    const CXMLElement title = groupElement.selectSingleNode(L"title");
    if (!title.empty()) group->SetTitle(title.GetText());
    if (groupElement.HasAttribute(L"version"))
      group->AccessVersion().SetVersion(groupElement.getAttribute(L"version").GetString());
    group->LoadImages(groupElement);
    if (isNew && AddGroup(group) != GLOBALVARS_OK && !m_groups.FindByObject(group)) {
      // Refused by the join: its variables clash with globals read before.
      // The names are reported, and the group is kept standalone with its
      // variables instead of being lost.
      for (CPlcObject* clash : *group->GetVarErrorsList()) duplicates.push_back(clash->GetName().Get());
      KeepUnjoined(group);
    }
  }

  for (const CXMLElement& element : section.selectNodes(varTag)) {
    CPlcVar* var = readVar(element);
    if (FindByName(var->GetName()) != nullptr || !AddTail(var)) {
      duplicates.push_back(var->GetName().Get());
      delete var;
    }
  }
  return duplicates.empty();
}

bool CPlcGlobalVars::CreateDeclarationFromXMLNode(const CXMLElement& section, const wchar_t* sourceName) {
  for (const CXMLElement& groupElement : section.selectNodes(L"group")) {
    const CString name = groupElement.getAttribute(L"name");
    CPlcVarGroup* group = GetGroup(name.GetString());
    if (group != nullptr) {
      group->AccessIECDeclaration().CreateFromXMLNode(groupElement);
      continue;
    }
    group = new CPlcVarGroup(name.GetString());
    group->AccessSourceRef().SetSourceName(sourceName);
    group->AccessIECDeclaration().CreateFromXMLNode(groupElement);
    if (AddGroup(group) != GLOBALVARS_OK && !m_groups.FindByObject(group)) KeepUnjoined(group);
  }
  return true;
}
