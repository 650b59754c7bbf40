#pragma once
// What a build leaves in the module for the target code generator: the
// order in which the units are built, the order in which data is allocated,
// and the units each program depends on, directly or not.

#include <map>

#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"

class CPlcModuleBuildSet {
 public:
  CPlcModuleBuildSet();
  // Member-wise: the lists of a copy are reference lists over the same objects.
  CPlcModuleBuildSet(const CPlcModuleBuildSet& other);
  CPlcModuleBuildSet(CPlcModuleBuildSet&& other) noexcept;
  CPlcModuleBuildSet& operator=(const CPlcModuleBuildSet& other);
  CPlcModuleBuildSet& operator=(CPlcModuleBuildSet&& other) noexcept;
  ~CPlcModuleBuildSet();

  void SetReady(bool ready) { m_bReady = ready; }
  bool IsReady() const { return m_bReady; }

  const CPlcObjList& GetBuildOrder() const { return m_pouBuildOrder; }
  CPlcObjList& AccessPOUBuildOrder() { return m_pouBuildOrder; }
  const CPlcObjList& GetAllocationOrder() const { return m_dataAllocationOrder; }
  CPlcObjList& AccessDataAllocationOrder() { return m_dataAllocationOrder; }

  // Appends dependency to the program's list, making the list (and the
  // program's name entry, unless that name is taken) on first use.
  void AddProgramDependency(CPlcObject* program, CPlcObject* dependency);
  // The program's dependencies, or null when it has none recorded.
  const CPlcObjList* GetProgramDependencies(const CPlcObject* program) const;
  const CPlcObjList* GetProgramDependencies(const CPlcIdent& name) const;
  const std::map<CPlcObject*, CPlcObjList>& GetProgramDependenciesMap() const { return m_programDependencies; }
  const std::map<CPlcIdent, CPlcObject*>& GetProgramNames() const { return m_programNames; }

  // The other set's orders after (append) or before this set's; then its
  // programs and names that this set does not have yet. The ready flag stays.
  void Merge(const CPlcModuleBuildSet& other, bool append);

 private:
  static CPlcObjList NewReferenceList();

  bool m_bReady;
  CPlcObjList m_pouBuildOrder;
  CPlcObjList m_dataAllocationOrder;
  std::map<CPlcObject*, CPlcObjList> m_programDependencies;
  std::map<CPlcIdent, CPlcObject*> m_programNames;
};
