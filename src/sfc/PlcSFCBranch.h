#pragma once
// One node of the graph that the SFC translation builds from a chart: a
// transition branch (its only object is a transition) or a state branch (one
// or more steps, possibly ended by a jump, or a jump alone). A state branch
// becomes one state of the generated code.

#include <cstdint>
#include <vector>

#include "sfc/PlcSFCObjList.h"

class CPlcSFCObject;

class CPlcSFCBranch {
 public:
  CPlcSFCBranch() : m_objects(true) {}
  CPlcSFCBranch(const CPlcSFCBranch&) = delete;
  CPlcSFCBranch& operator=(const CPlcSFCBranch&) = delete;

  // Branches that lead here, in the order the walk linked them, and the ones that follow.
  std::vector<CPlcSFCBranch*> m_predecessors;
  std::vector<CPlcSFCBranch*> m_successors;
  // The chart objects of the branch; the chart owns them.
  CPlcSFCObjList m_objects;
  // For a transition branch: entered through the transition's input pin
  // number m_nPinIndex (true), or leaving through its output pin of that number.
  bool m_bEnteredByInput = false;
  std::int32_t m_nPinIndex = 0;

  CPlcSFCObject* First() const { return m_objects.IsEmpty() ? nullptr : m_objects.GetHead(); }
  CPlcSFCBranch* FirstSuccessor() const { return m_successors.empty() ? nullptr : m_successors.front(); }
  CPlcSFCBranch* FirstPredecessor() const { return m_predecessors.empty() ? nullptr : m_predecessors.front(); }
  CPlcSFCBranch* LastPredecessor() const { return m_predecessors.empty() ? nullptr : m_predecessors.back(); }

  // Links from -> to: to's predecessors get from, from's successors get to.
  static void Link(CPlcSFCBranch* from, CPlcSFCBranch* to) {
    from->m_successors.push_back(to);
    to->m_predecessors.push_back(from);
  }
};
