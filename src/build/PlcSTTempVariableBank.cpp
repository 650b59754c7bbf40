/*
 * Decides which temporaries of a unit can share one variable. Names are registered under the
 * current assignment number and then typed; the final names must be computed after that, since
 * sharing compares the types. A computed choice is cached, so asking again returns the same name.
 */
#include "build/PlcSTTempVariableBank.h"

namespace st {

void CPlcSTTempVariableBank::RegisterTempVariableName(const CString& name) {
  if (IsRegistered(name)) return;
  TempRecord record;
  record.assignNumber = m_assignNumber;
  m_registered.emplace(name, std::move(record));
  m_order.push_back(name);
}

void CPlcSTTempVariableBank::RegisterTempVariableType(const CString& name, const CPlcType& type) {
  auto found = m_registered.find(name);
  if (found == m_registered.end()) return;
  found->second.type = KeyOf(type);
}

const CPlcSTTempVariableBank::TypeKey& CPlcSTTempVariableBank::UndefKey() {
  static const TypeKey key = KeyOf(CPlcType(TYVAR_UNDEF));
  return key;
}

bool CPlcSTTempVariableBank::SameType(const TypeKey& a, const TypeKey& b) {
  return a.type == b.type && a.addressed == b.addressed && a.name == b.name;
}

const CString& CPlcSTTempVariableBank::ComputeRecyclableTempVariableName(const CString& name) {
  auto own = m_registered.find(name);
  if (own == m_registered.end()) return name;
  auto recycled = m_recycled.find(name);
  if (recycled != m_recycled.end()) return recycled->second;

  TempRecord& record = own->second;
  const std::uint32_t assign = record.assignNumber;
  for (const CString& candidateName : m_order) {
    if (candidateName == name) continue;
    auto candidateEntry = m_registered.find(candidateName);
    TempRecord& candidate = candidateEntry->second;
    // An empty set means that no variable has been settled under this name, so there is none to
    // share.
    if (candidate.usedInAssignments.empty()) continue;
    if (!SameType(candidate.type, record.type)) continue;
    if (candidate.assignNumber >= assign) continue;
    if (candidate.usedInAssignments.count(assign) != 0) continue;
    // Say t1 kept its own name in assignment 1, and t5 and t6 of the same type come from
    // assignment 2: t5 takes t1 and marks 2 as used, so t6 finds it taken and keeps its own name.
    candidate.usedInAssignments.insert(assign);
    return m_recycled[name] = candidateEntry->first;
  }
  record.usedInAssignments.insert(assign);
  return m_recycled[name] = name;
}

bool CPlcSTTempVariableBank::IsDisposable(const CString& name) const {
  auto found = m_recycled.find(name);
  return found != m_recycled.end() && found->second != name;
}

void CPlcSTTempVariableBank::Clear() {
  m_registered.clear();
  m_order.clear();
  m_recycled.clear();
}

}  // namespace st
