/*
 * Keeps two ordered reference lists and two maps that lead from a program, or from its name, to
 * the units it depends on. A lookup by name first finds the program object and then its list, so
 * AddProgramDependency makes both entries together. Merge joins the order lists but only fills
 * gaps in the maps.
 */
#include "build/PlcModuleBuildSet.h"

#include <utility>

CPlcObjList CPlcModuleBuildSet::NewReferenceList() { return CPlcObjList(true, false, nullptr); }

CPlcModuleBuildSet::CPlcModuleBuildSet()
    : m_bReady(false), m_pouBuildOrder(true, false, nullptr), m_dataAllocationOrder(true, false, nullptr) {}

CPlcModuleBuildSet::CPlcModuleBuildSet(const CPlcModuleBuildSet& other)
    : m_bReady(other.m_bReady),
      m_pouBuildOrder(other.m_pouBuildOrder),
      m_dataAllocationOrder(other.m_dataAllocationOrder),
      m_programDependencies(other.m_programDependencies),
      m_programNames(other.m_programNames) {}

CPlcModuleBuildSet::CPlcModuleBuildSet(CPlcModuleBuildSet&& other) noexcept
    : m_bReady(other.m_bReady),
      m_pouBuildOrder(std::move(other.m_pouBuildOrder)),
      m_dataAllocationOrder(std::move(other.m_dataAllocationOrder)),
      m_programDependencies(std::move(other.m_programDependencies)),
      m_programNames(std::move(other.m_programNames)) {}

CPlcModuleBuildSet& CPlcModuleBuildSet::operator=(const CPlcModuleBuildSet& other) {
  if (this == &other) return *this;
  m_bReady = other.m_bReady;
  m_pouBuildOrder = other.m_pouBuildOrder;
  m_dataAllocationOrder = other.m_dataAllocationOrder;
  m_programDependencies = other.m_programDependencies;
  m_programNames = other.m_programNames;
  return *this;
}

// Without the self check each map would be moved onto itself, after which its content is
// unspecified.
CPlcModuleBuildSet& CPlcModuleBuildSet::operator=(CPlcModuleBuildSet&& other) noexcept {
  if (this == &other) return *this;
  m_bReady = other.m_bReady;
  m_pouBuildOrder = std::move(other.m_pouBuildOrder);
  m_dataAllocationOrder = std::move(other.m_dataAllocationOrder);
  m_programDependencies = std::move(other.m_programDependencies);
  m_programNames = std::move(other.m_programNames);
  return *this;
}

CPlcModuleBuildSet::~CPlcModuleBuildSet() = default;

void CPlcModuleBuildSet::AddProgramDependency(CPlcObject* program, CPlcObject* dependency) {
  if (program == nullptr) return;
  auto found = m_programDependencies.find(program);
  if (found != m_programDependencies.end()) {
    // Neither duplicates nor a null dependency are filtered out here.
    found->second.AddTail(dependency);
    return;
  }
  auto inserted = m_programDependencies.emplace(program, NewReferenceList()).first;
  inserted->second.AddTail(dependency);
  // If two programs share a name, the first keeps the entry and the second can be found by object
  // only.
  m_programNames.emplace(program->GetName(), program);
}

// The cast only matches the key type; the object is not changed. The returned list lives in the
// map, so adding other programs leaves the pointer valid.
const CPlcObjList* CPlcModuleBuildSet::GetProgramDependencies(const CPlcObject* program) const {
  const auto found = m_programDependencies.find(const_cast<CPlcObject*>(program));
  return found != m_programDependencies.end() ? &found->second : nullptr;
}

const CPlcObjList* CPlcModuleBuildSet::GetProgramDependencies(const CPlcIdent& name) const {
  const auto named = m_programNames.find(name);
  if (named == m_programNames.end()) return nullptr;
  return GetProgramDependencies(named->second);
}

void CPlcModuleBuildSet::Merge(const CPlcModuleBuildSet& other, bool append) {
  if (this == &other) return;
  if (append) {
    m_pouBuildOrder.AddTail(&other.m_pouBuildOrder);
    m_dataAllocationOrder.AddTail(&other.m_dataAllocationOrder);
  } else {
    m_pouBuildOrder.AddHead(&other.m_pouBuildOrder);
    m_dataAllocationOrder.AddHead(&other.m_dataAllocationOrder);
  }
  // Lists of a program known to both sets are not joined: P with X here and P with Y there stays P
  // with X.
  for (const auto& [program, dependencies] : other.m_programDependencies)
    if (m_programDependencies.find(program) == m_programDependencies.end())
      m_programDependencies.emplace(program, dependencies);
  for (const auto& [name, program] : other.m_programNames) m_programNames.emplace(name, program);
}
