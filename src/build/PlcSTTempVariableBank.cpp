#include "build/PlcSTTempVariableBank.h"

namespace st {

void CPlcSTTempVariableBank::RegisterTempVariableName(const CString& name) {
  if (IsRegistered(name)) return;
  TempRecord record;
  record.name = name;
  record.assignNumber = m_assignNumber;
  m_registered.emplace(name, std::move(record));
  m_order.push_back(name);
}

void CPlcSTTempVariableBank::RegisterTempVariableType(const CString& name, const CPlcType& type) {
  auto found = m_registered.find(name);
  if (found == m_registered.end()) return;
  found->second.type = type;
}

const CPlcType& CPlcSTTempVariableBank::TypeOf(const TempRecord& record) {
  static const CPlcType undetermined{TYVAR_UNDEF};
  return record.type ? *record.type : undetermined;
}

bool CPlcSTTempVariableBank::SameType(const CPlcType& a, const CPlcType& b) {
  return a.GetType() == b.GetType() && a.GetAddressedType() == b.GetAddressedType() && a.GetName() == b.GetName();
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
    TempRecord& candidate = m_registered.find(candidateName)->second;
    if (candidate.usedInAssignments.empty()) continue;
    if (!SameType(TypeOf(candidate), TypeOf(record))) continue;
    if (candidate.assignNumber >= assign) continue;
    if (candidate.usedInAssignments.count(assign) != 0) continue;
    candidate.usedInAssignments.insert(assign);
    return m_recycled[name] = candidate.name;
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
