#pragma once

#include <cstdint>
// Dependency records of a build: one node per compiled unit or allocated
// type with the objects it depends on, the map that owns the nodes, and the
// matrix that closes the dependencies transitively, finds recursion and
// computes the order in which the objects must be processed.

#include <forward_list>
#include <map>
#include <unordered_set>
#include <vector>

#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "platform/CString.h"

class CStdioFile;
class CPlcModuleBuildSet;

class CPlcDependencyNode {
 public:
  explicit CPlcDependencyNode(const CPlcObject* object);
  CPlcDependencyNode(const CPlcDependencyNode&) = default;
  CPlcDependencyNode& operator=(const CPlcDependencyNode&) = default;

  // Adds the object unless it is already there; refused (internal error)
  // once the node is compacted.
  void AddDependency(CPlcObject* dependency);
  // Drops the duplicate check; no dependency may be added afterwards.
  void Compact();

  void SetIndex(int index) { m_index = index; }
  int GetIndex() const { return m_index; }
  const CPlcObject* GetPlcObject() const { return m_pObject; }
  bool IsCompacted() const { return m_bCompacted; }
  // The most recently added first.
  const std::forward_list<CPlcObject*>& GetDependencies() const { return m_dependencies; }
  bool HasDependencies() const { return !m_dependencies.empty(); }

 private:
  std::forward_list<CPlcObject*> m_dependencies;
  const CPlcObject* m_pObject;
  // The duplicate check: a few dependencies are compared in the list itself,
  // more are looked up in the set (filled once the list grows past the few).
  static constexpr std::size_t kListedOnly = 16;
  std::size_t m_nDependencies = 0;
  std::unordered_set<const CPlcObject*> m_lookup;
  int m_index;
  bool m_bCompacted;
};

class CPlcDependencyMap {
 public:
  using NodeMap = std::map<const CPlcObject*, CPlcDependencyNode*>;

  CPlcDependencyMap() = default;
  // Copies own copies of the nodes, so that each map deletes only its own.
  CPlcDependencyMap(const CPlcDependencyMap& other);
  CPlcDependencyMap& operator=(const CPlcDependencyMap& other);
  ~CPlcDependencyMap();

  // Takes the node and gives it the next index; false (the node stays the
  // caller's) when the map already has a node for that object.
  bool Insert(CPlcDependencyNode* node);
  // Deletes every node; the insertion counter keeps its value.
  void Reset();

  CPlcDependencyNode* Find(const CPlcObject* object) const;
  const NodeMap& GetNodes() const { return m_nodes; }
  int GetCount() const { return static_cast<int>(m_nodes.size()); }
  int GetInsertCounter() const { return m_counter; }

 private:
  void CopyFrom(const CPlcDependencyMap& other);

  NodeMap m_nodes;
  int m_counter = 0;
};

class CPlcDependencyMatrix {
 public:
  // The map and the file are not owned; depsFile may be null.
  CPlcDependencyMatrix(const CPlcDependencyMap& map, CStdioFile* depsFile, const wchar_t* title);
  CPlcDependencyMatrix(const CPlcDependencyMatrix&) = delete;
  CPlcDependencyMatrix& operator=(const CPlcDependencyMatrix&) = delete;
  ~CPlcDependencyMatrix();

  // The direct dependencies, then their transitive closure.
  bool Build();
  // Appends the objects in dependency order to out (a reference list, not
  // emptied first); false when any object is recursive.
  bool ComputeOrder(CPlcObjList& out);
  // Records every object the program depends on in the build set.
  bool AddProgramDependencies(const CPlcObject* program, CPlcModuleBuildSet& buildSet);

  void DumpOrder(const CPlcObjList& order);
  void DumpMatrix(const wchar_t* title);

  int GetSize() const { return m_n; }
  // Whether row depends on column (by node index).
  bool IsSet(int row, int column) const;
  const std::vector<CPlcObject*>& GetRecursiveObjects() const { return m_recursive; }

 private:
  // The matrix holds a bit per cell, each row in whole 64-bit words, so that
  // rows are merged and scanned a word at a time.
  std::uint64_t* Row(int index) { return m_matrix.data() + static_cast<std::size_t>(index) * m_nWords; }
  const std::uint64_t* Row(int index) const { return m_matrix.data() + static_cast<std::size_t>(index) * m_nWords; }
  static bool Cell(const std::uint64_t* row, int column) { return ((row[column >> 6] >> (column & 63)) & 1u) != 0; }
  static void SetCell(std::uint64_t* row, int column) { row[column >> 6] |= std::uint64_t{1} << (column & 63); }
  void CloseTransitively();

  const CPlcDependencyMap& m_map;
  std::vector<std::uint64_t> m_matrix;
  int m_n;
  std::size_t m_nWords;  // words per row
  CStdioFile* m_pDepsFile;
  CString m_title;
  std::vector<CPlcObject*> m_recursive;
  std::map<int, CPlcDependencyNode*> m_byIndex;
};
