#pragma once
// The order in which a PLCopen import creates functions and function blocks:
// one record per "pou" element with the blocks its ladder body calls, and a
// sort that puts every block after the blocks it calls.

#include <set>
#include <vector>

#include "core/PlcIdent.h"
#include "platform/XMLDocument.h"

// One block of an import and the names of the blocks it depends on.
class CDependencyInfo {
 public:
  explicit CDependencyInfo(const CPlcIdent& name) : m_name(name) {}
  CDependencyInfo(const CDependencyInfo&) = default;
  CDependencyInfo(CDependencyInfo&&) noexcept = default;
  CDependencyInfo& operator=(const CDependencyInfo&) = default;
  CDependencyInfo& operator=(CDependencyInfo&&) noexcept = default;
  virtual ~CDependencyInfo() = default;

  // Fills the direct dependencies from the block's own data.
  virtual void CollectDependencies() = 0;

  const CPlcIdent& GetName() const { return m_name; }
  const std::set<CPlcIdent>& GetDirectDependencies() const { return m_direct; }
  // True when the block calls the named block itself.
  bool DependsOn(const CPlcIdent& name) const { return m_direct.count(name) != 0; }

 protected:
  CPlcIdent m_name;
  std::set<CPlcIdent> m_direct;
};

// One PLCopen "pou" element: its name and the type names of the blocks of its
// LD body. Blocks of FBD bodies and calls in textual bodies do not count.
class CPlcOpenBlockDependencyInfo : public CDependencyInfo {
 public:
  explicit CPlcOpenBlockDependencyInfo(const CXMLElement& pou);

  void CollectDependencies() override;
  const CXMLElement& GetElement() const { return m_element; }

 private:
  CXMLElement m_element;
};

// Orders the records so that a block comes after every block of the same
// import that it calls (the last record of a name stands for that name).
// Blocks that call each other, directly or round a longer cycle, are placed
// together in name order. Among the blocks (or groups) free to go, the
// smallest name by CPlcIdent order goes first; equal names keep document
// order. Every record is kept, nothing recurses, and the sort takes
// n log n steps plus one per call.
void SortBlockDependencyOrder(std::vector<CPlcOpenBlockDependencyInfo>& records);
